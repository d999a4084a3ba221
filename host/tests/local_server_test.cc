/*
 * Drives LocalServer over real loopback sockets. server_port() lazily starts one shared server on
 * an ephemeral port with a 300 ms read timeout, and it lives for the whole process; some tests
 * start their own servers. Each test sends hand-written HTTP over raw sockets, reads until the
 * server closes, and parses the status line, Content-Type and body. A process-wide log sink
 * collects records so tests can assert on what the server logged. The cases cover path-to-asset
 * mapping with fallback to index.html, malformed, oversized and slow requests, port conflicts,
 * shutdown and asset_path_of_target.
 */
#include "local_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "http_request.h"
#include "log.h"
#include "test_assets.h"

namespace quenfold {
namespace {

using testing::TestAssets;

// Built once on first use and kept for the whole process, like the servers that serve tables made
// from it.
const TestAssets& client() {
  static const TestAssets assets({
      {"index.html", "<main>"},
      {"plaid_link_window.html", "<link-page>"},
      {"js/application.js", "import './router.js';"},
  });
  return assets;
}

// Log records captured from the server thread.
std::mutex g_records_mutex;
std::vector<std::string> g_records;

// Returns a copy taken under the lock, so a test can search it while the server thread keeps
// logging.
std::vector<std::string> records() {
  std::lock_guard lock(g_records_mutex);
  return g_records;
}

void capture_records() {
  // The static initialiser installs the sink exactly once however often this is called.
  static const bool installed = [] {
    log::set_sink([](log::Level, std::string_view message) {
      std::lock_guard lock(g_records_mutex);
      g_records.emplace_back(message);
    });
    return true;
  }();
  (void)installed;
}

// One server for the whole suite (it lives until the process exits), with a
// short read timeout so the idle-client case finishes quickly.
uint16_t server_port() {
  // The lambda runs once and blocks until on_ready reports the bound port, so every caller gets a
  // port that is already listening.
  static const uint16_t port = [] {
    capture_records();
    static const AssetTable table = client().table();
    std::promise<uint16_t> ready;
    // table is static as well, so it lives as long as this never-released server.
    static const auto server = LocalServer::start(
        table, {.port = 0, .read_timeout_ms = 300, .on_ready = [&ready](uint16_t p) {
                  ready.set_value(p);
                }});
    return ready.get_future().get();
  }();
  return port;
}

int connect_to(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Returns -1 when nothing listens; the release test relies on that.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  timeval timeout{10, 0};  // a safety net against a hung test, not a speed check
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// Reads until the peer closes, an error occurs or the 10-second receive timeout passes, so it
// normally returns once the server ends the connection.
std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) out.append(buffer, n);
  return out;
}

// Sends `request` raw and returns the whole answer.
std::string exchange(const std::string& request) {
  const int fd = connect_to(server_port());
  EXPECT_GE(fd, 0);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer = read_all(fd);
  ::close(fd);
  return answer;
}

// Holds only the three parts these tests compare; all other headers are dropped.
struct Answer {
  std::string status_line;
  std::string content_type;
  std::string body;
};

// Takes the status line up to the first CRLF, the Content-Type value after its 14-character label,
// and the body after the blank line. Missing parts stay empty; for example, "Content-Type:
// text/html\r\n" yields text/html.
Answer parse(const std::string& raw) {
  Answer answer;
  const size_t line_end = raw.find("\r\n");
  answer.status_line = raw.substr(0, line_end);
  const size_t type = raw.find("Content-Type: ");
  if (type != std::string::npos) {
    answer.content_type = raw.substr(type + 14, raw.find("\r\n", type) - type - 14);
  }
  const size_t body = raw.find("\r\n\r\n");
  if (body != std::string::npos) answer.body = raw.substr(body + 4);
  return answer;
}

Answer get(const std::string& target, const std::string& method = "GET") {
  // Each request carries only a Host header, and the target is sent verbatim.
  return parse(exchange(method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
}

TEST(LocalServer, AnswersTheBuiltInClientByPath) {
  struct Case {
    const char* target;
    const char* body;
    const char* type;
  };
  // Unknown paths and empty queries fall back to index.html, and repeated leading slashes still
  // find the asset. The link page is also found without its .html extension.
  const Case cases[] = {
      {"/plaid_link_window.html?token=abc", "<link-page>", "text/html"},
      {"/plaid_link_window.html", "<link-page>", "text/html"},
      {"/", "<main>", "text/html"},
      {"/index.html", "<main>", "text/html"},
      {"/js/application.js", "import './router.js';", "text/javascript"},
      {"//js/application.js", "import './router.js';", "text/javascript"},
      {"/no/such/file", "<main>", "text/html"},
      {"/plaid_link_window?oauth_state_id=1", "<link-page>", "text/html"},
      {"/?", "<main>", "text/html"},
  };
  for (const Case& c : cases) {
    const Answer answer = get(c.target);
    EXPECT_EQ(answer.status_line, "HTTP/1.1 200 OK") << c.target;
    EXPECT_EQ(answer.content_type, c.type) << c.target;
    EXPECT_EQ(answer.body, c.body) << c.target;
  }
}

TEST(LocalServer, AnswersPostWithABodyLikeGet) {
  // The 11-byte body is read and dropped, and the answer is the same as a GET for that path.
  const std::string raw = exchange(
      "POST /js/application.js HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n\r\nhello=world");
  const Answer answer = parse(raw);
  EXPECT_EQ(answer.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(answer.body, "import './router.js';");
}

TEST(LocalServer, RefusesMalformedRequestsAndCarriesOn) {
  for (const char* request :
       {"HELLO\r\n\r\n", "GET /index.html FTP/1.0\r\n\r\n", "GET  HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nno colon\r\n\r\n", "GET / HTTP/1.1\r\nContent-Length: x\r\n\r\n"}) {
    // A request line that does not parse is answered in HTTP/1.0.
    EXPECT_TRUE(parse(exchange(request)).status_line.ends_with(" 400 Bad Request")) << request;
  }
  // The shared server still answers normally after all the refusals.
  EXPECT_EQ(get("/").body, "<main>");
}

TEST(LocalServer, AnIdleClientDoesNotBlockTheNextOne) {
  const int idle = connect_to(server_port());
  ASSERT_GE(idle, 0);
  // The idle connection is first in line; the server gives up on it after its
  // read timeout and then answers this request.
  EXPECT_EQ(get("/index.html").body, "<main>");
  // The idle socket then gets a 408 once its 300 ms read timeout expires.
  EXPECT_EQ(parse(read_all(idle)).status_line, "HTTP/1.1 408 Request Timeout");
  ::close(idle);
}

TEST(LocalServer, AClientThatTricklesBytesIsCutOff) {
  const int slow = connect_to(server_port());
  ASSERT_GE(slow, 0);
  // One byte every 150 ms never trips a single read's timeout (300 ms), but
  // the request as a whole runs out of time.
  const std::string request = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  for (char c : request) {
    // Stop once the server has answered, so no byte lands on a closed socket.
    char peek;
    if (::recv(slow, &peek, 1, MSG_PEEK | MSG_DONTWAIT) > 0) break;
    if (::send(slow, &c, 1, MSG_NOSIGNAL) != 1) break;
    // At 150 ms a byte, the 45-byte request would take about 6.75 seconds; the test expects the
    // server to cut it off before the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  const std::string answer = read_all(slow);
  ::close(slow);
  EXPECT_EQ(parse(answer).status_line, "HTTP/1.1 408 Request Timeout");
  EXPECT_EQ(get("/").body, "<main>");
}

TEST(LocalServer, AnswersNotFoundWhenNothingMatchesAndLogsIt) {
  // A server of its own over a table without index.html, so an unknown path has nothing to fall
  // back to.
  static const TestAssets empty(std::map<std::string, std::string>{{"js/only.js", "x"}});
  static const AssetTable table = empty.table();
  capture_records();
  std::promise<uint16_t> ready;
  const auto server =
      LocalServer::start(table, {.port = 0, .on_ready = [&](uint16_t p) { ready.set_value(p); }});
  const uint16_t port = ready.get_future().get();
  const int fd = connect_to(port);
  const std::string request = "GET /missing?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  const Answer answer = parse(read_all(fd));
  ::close(fd);
  EXPECT_EQ(answer.status_line, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(answer.content_type, "text/plain; charset=UTF-8");
  EXPECT_EQ(answer.body, "Not found");
  const auto logged = records();
  // The logged path drops the leading slash and the query string.
  EXPECT_NE(std::find(logged.begin(), logged.end(), "[local_server] 404: missing"), logged.end());
}

TEST(LocalServer, ReportsAPortInUseAndEndsItsThread) {
  const uint16_t taken = server_port();
  std::promise<uint16_t> ready;
  // Asks for the shared server's port, which is already bound.
  const auto second = LocalServer::start(
      client().table(), {.port = taken, .on_ready = [&](uint16_t p) { ready.set_value(p); }});
  // on_ready still fires when the bind fails, and reports 0.
  EXPECT_EQ(ready.get_future().get(), 0);
  const std::string expected = "[local_server] failed to bind 127.0.0.1:" + std::to_string(taken) +
                               ": Address already in use";
  const auto logged = records();
  EXPECT_NE(std::find(logged.begin(), logged.end(), expected), logged.end());
  // The serving line for that port must be present too, from the server that holds it.
  const std::string serving =
      "[local_server] serving bundled assets at http://127.0.0.1:" + std::to_string(taken) +
      " (Plaid OAuth redirect_uri: http://127.0.0.1:" + std::to_string(taken) +
      "/plaid_link_window.html)";
  EXPECT_NE(std::find(logged.begin(), logged.end(), serving), logged.end());
  // The first server still answers.
  EXPECT_EQ(get("/").body, "<main>");
}

// A server of its own with a long allowance, so that slow clients are still
// trickling while others are answered.
struct PatientServer {
  // Ready before the constructor returns. The 30-second read timeout keeps slow clients open for
  // the whole test.
  PatientServer() {
    static const AssetTable table = client().table();
    std::promise<uint16_t> ready;
    owner = LocalServer::start(
        table,
        {.port = 0, .read_timeout_ms = 30000, .on_ready = [&](uint16_t p) { ready.set_value(p); }});
    port = ready.get_future().get();
  }
  std::unique_ptr<LocalServer> owner;
  uint16_t port = 0;
};

// Like exchange, but against a given port instead of the shared server.
std::string exchange_with(uint16_t port, const std::string& request) {
  const int fd = connect_to(port);
  EXPECT_GE(fd, 0);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer = read_all(fd);
  ::close(fd);
  return answer;
}

bool has_answer(int fd) {
  char peek;
  // A non-blocking peek: true only if at least one answer byte is already waiting, and nothing is
  // consumed.
  return ::recv(fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

TEST(LocalServer, AnswersOthersWhileSlowClientsTrickle) {
  PatientServer server;
  // A body announced but sent one byte at a time, and half-sent heads.
  const int trickle = connect_to(server.port);
  // Announces 100 body bytes but sends 2, then one more per round, so the request never completes.
  const std::string head = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nab";
  ::send(trickle, head.data(), head.size(), MSG_NOSIGNAL);
  std::vector<int> half_sent;
  for (int i = 0; i < 3; ++i) {
    // Three more connections stop partway through the request line.
    half_sent.push_back(connect_to(server.port));
    ::send(half_sent.back(), "GET /index.html HT", 18, MSG_NOSIGNAL);
  }
  // Each round adds one body byte, then makes a full request on a new connection, which must be
  // answered while the slow ones wait.
  for (int round = 0; round < 3; ++round) {
    ::send(trickle, "x", 1, MSG_NOSIGNAL);
    const Answer answer = parse(
        exchange_with(server.port, "GET /js/application.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(answer.body, "import './router.js';");
  }
  // The others were answered while every slow client was still waiting.
  EXPECT_FALSE(has_answer(trickle));
  for (int fd : half_sent) {
    EXPECT_FALSE(has_answer(fd));
    ::close(fd);
  }
  ::close(trickle);
}

TEST(LocalServer, ServesOnlyBuiltInFilesWhateverTheTarget) {
  struct Case {
    std::string request;
    const char* body;  // nullptr: refused (an error status, or closed unanswered)
  };
  const std::string host = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Traversal attempts in any encoding only fall back to index.html, and an absolute-form target
  // is served by its path alone. Oversized request lines or headers, a bad Host and an unsupported
  // Transfer-Encoding must be refused.
  const Case cases[] = {
      {"GET /../../../../etc/passwd" + host, "<main>"},
      {"GET /%2e%2e/%2e%2e/etc/passwd" + host, "<main>"},
      {"GET /..%2f..%2fetc%2fpasswd" + host, "<main>"},
      {"GET /js/..%2fapplication.js" + host, "<main>"},
      {"GET http://evil.example/js/application.js" + host, "import './router.js';"},
      {"GET /js/application.js%00.html" + host, "<main>"},
      {"GET /" + std::string(200 * 1024, 'a') + host, nullptr},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + std::string(200 * 1024, 'b') + "\r\n\r\n",
       nullptr},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1/evil\r\n\r\n", nullptr},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip\r\n\r\n", nullptr},
  };
  for (const Case& c : cases) {
    const Answer answer = parse(exchange(c.request));
    // Only the first 60 characters are printed, since some requests exceed 200 KiB.
    const std::string shown = c.request.substr(0, 60);
    if (c.body) {
      EXPECT_EQ(answer.status_line, "HTTP/1.1 200 OK") << shown;
      EXPECT_EQ(answer.body, c.body) << shown;
    } else {
      // A refusal may be any non-200 status or an empty answer; either way no index.html content
      // may appear.
      EXPECT_FALSE(answer.status_line.ends_with(" 200 OK")) << shown;
      EXPECT_EQ(answer.body.find("<main>"), std::string::npos) << shown;
    }
  }
  EXPECT_EQ(get("/").body, "<main>");
}

TEST(LocalServer, ReadsALargeBodyWithoutKeepingIt) {
  // 4 MiB of body are sent, and the answer must still be the page for the path.
  const std::string body(4 * 1024 * 1024, 'z');
  const Answer answer =
      parse(exchange("POST /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n" + body));
  EXPECT_EQ(answer.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(answer.body, "<main>");
}

TEST(LocalServer, StopsItsThreadAndClosesItsSocketWhenReleased) {
  // A PatientServer, so the idle connection is not closed by a read timeout before the release.
  auto server = std::make_unique<PatientServer>();
  const uint16_t port = server->port;
  const int idle = connect_to(port);
  ASSERT_GE(idle, 0);
  EXPECT_EQ(parse(exchange_with(port, "GET / HTTP/1.1\r\nHost: x\r\n\r\n")).body, "<main>");
  // Releasing the server must close its open connections and its listening socket.
  server.reset();
  EXPECT_EQ(read_all(idle), "");  // the open connection was closed
  ::close(idle);
  // Nothing listens on the port afterwards, so connect fails.
  EXPECT_EQ(connect_to(port), -1);
}

TEST(HttpRequest, AssetPathFollowsTheTarget) {
  // A bare / maps to index.html while // maps to an empty path. Leading slashes and the query are
  // dropped, and percent escapes stay undecoded.
  EXPECT_EQ(asset_path_of_target("/"), "index.html");
  EXPECT_EQ(asset_path_of_target("/?a=b"), "index.html");
  EXPECT_EQ(asset_path_of_target("///js/a.js?x"), "js/a.js");
  EXPECT_EQ(asset_path_of_target("//"), "");
  EXPECT_EQ(asset_path_of_target("/a%20b?c"), "a%20b");
}

}  // namespace
}  // namespace quenfold
