/*
 * Runs a real HttpServer on a loopback port and talks to it over raw sockets. The tests cover the
 * wire format, the CORS and cache headers, the body-size limits and how the server recovers from
 * malformed input. The fixture builds Service, Router and HttpServer in that order, and the
 * server's handler forwards each Request to the router. send_raw uses one connection per request:
 * it sends everything, half-closes and reads until the server closes. status_of and body_json then
 * take the status code and the JSON body out of that raw reply.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "router.h"
#include "test_proxy.h"

namespace sandbox::testing {
namespace {

// Sends raw bytes on a fresh connection and reads until the server closes it.
std::string send_raw(std::uint16_t port, const std::string& bytes) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return {};
  }
  // The ten-second receive timeout bounds each recv, so a server that never closes makes the read
  // loop end and the test fail on the reply instead of hanging.
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a write to a connection the server already closed return an error instead
    // of raising SIGPIPE, which would kill the test process.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may answer and close before reading everything
    sent += static_cast<std::size_t>(n);
  }
  shutdown(fd, SHUT_WR);  // an incomplete request then ends instead of waiting for more
  std::string reply;
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
  close(fd);
  return reply;
}

// Every request asks for Connection: close and always carries Content-Length, even 0, so
// send_raw's read-until-close ends after one response.
std::string http_request(const std::string& method, const std::string& path,
                         const std::string& headers, const std::string& body) {
  return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

int status_of(const std::string& reply) {
  // In "HTTP/1.1 201 Created" the code sits at offsets 9 to 11. A reply of 12 bytes or fewer, such
  // as the empty reply from a failed connect, gives 0.
  return reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0;
}

Json body_json(const std::string& reply) {
  // The body starts after the first blank line. Exceptions are off, so a missing or non-JSON body
  // parses to an invalid value instead of throwing.
  auto start = reply.find("\r\n\r\n");
  return Json::parse(start == std::string::npos ? "" : reply.substr(start + 4), nullptr, false);
}

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crypto::initialize();
    ServiceConfig config;
    config.password_cost = crypto::PasswordCost::minimal();
    m_service = std::make_unique<Service>(config);
    m_router = std::make_unique<Router>(*m_service);
    // The handler reaches the router through m_router, so the router has to exist before the
    // server starts taking connections.
    m_server = std::make_unique<HttpServer>(
        [this](const Request& request) { return m_router->handle(request); },
        HttpServer::Options{.max_body_bytes = 64 * 1024});
    // Port 0 lets the system choose. The port that start returns is the one every request in the
    // tests uses.
    m_port = m_server->start(0);
  }

  // Members are destroyed in reverse declaration order, so the server goes first and its handler
  // never runs after the router is gone.
  std::unique_ptr<Service> m_service;
  std::unique_ptr<Router> m_router;
  std::unique_ptr<HttpServer> m_server;
  std::uint16_t m_port = 0;
};

TEST_F(HttpServerTest, ServesTheApiOverLoopbackHttp) {
  std::string registered = send_raw(
      m_port, http_request("POST", "/api/auth/register",
                           "Content-Type: application/json\r\nOrigin: http://127.0.0.1:47629\r\n",
                           R"({"email":"ada@example.com","password":"correct horse",)"
                           R"("password_confirmation":"correct horse"})"));
  ASSERT_EQ(status_of(registered), 201) << registered;
  EXPECT_NE(registered.find("Access-Control-Allow-Origin: http://127.0.0.1:47629\r\n"),
            std::string::npos);
  EXPECT_NE(registered.find("Cache-Control: no-store\r\n"), std::string::npos);
  std::string token = body_json(registered)["token"];

  std::string quote =
      send_raw(m_port, http_request("GET", "/api/capability/quote?capability=sync%5Ftransactions",
                                    "Authorization: Bearer " + token + "\r\n", ""));
  ASSERT_EQ(status_of(quote), 200) << quote;
  EXPECT_EQ(body_json(quote)["total_charged_cents"], 1.5);

  // The preflight carries no token and is still answered with 204 and the allowed methods.
  std::string preflight = send_raw(
      m_port, http_request(
                  "OPTIONS", "/api/capability",
                  "Origin: http://127.0.0.1:47629\r\nAccess-Control-Request-Method: POST\r\n", ""));
  EXPECT_EQ(status_of(preflight), 204);
  EXPECT_NE(preflight.find("Access-Control-Allow-Methods: GET, POST, OPTIONS"), std::string::npos);
}

TEST_F(HttpServerTest, RefusesOversizedBodiesAndSurvivesGarbage) {
  // A 100 KiB value is well over the 64 KiB limit, and Content-Length announces that size up
  // front.
  const std::string big(100 * 1024, 'x');
  std::string announced =
      send_raw(m_port, http_request("POST", "/api/auth/login", "", R"({"email":")" + big + "\"}"));
  EXPECT_EQ(status_of(announced), 413) << announced.substr(0, 200);
  EXPECT_EQ(body_json(announced)["code"], "payload_too_large");

  std::string chunked_request =
      "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
      "Transfer-Encoding: chunked\r\n\r\n";
  // Four chunks of 0x8000 bytes come to 131072 bytes, twice the limit, with no Content-Length, so
  // the limit has to hold while the chunks are decoded.
  for (int i = 0; i < 4; ++i) chunked_request += "8000\r\n" + std::string(0x8000, 'y') + "\r\n";
  chunked_request += "0\r\n\r\n";
  std::string chunked = send_raw(m_port, chunked_request);
  EXPECT_EQ(status_of(chunked), 413) << chunked.substr(0, 200);

  // Eleven non-HTTP bytes, a negative Content-Length and a 70000-byte header line. The replies are
  // ignored; only whether the server keeps running is checked.
  for (const std::string& garbage :
       {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
        std::string("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: -5\r\n\r\n"),
        std::string("POST /api/auth/login HTTP/1.1\r\n") + std::string(70000, 'H') + "\r\n\r\n"}) {
    send_raw(m_port, garbage);
  }

  // A normal request after the garbage must still be answered.
  std::string health = send_raw(m_port, http_request("GET", "/health", "", ""));
  EXPECT_EQ(status_of(health), 200) << health;
}

}  // namespace
}  // namespace sandbox::testing
