// Raw bytes sent to the loopback asset server, and the request target alone
// through the shared request -> response function. Whatever arrives, an
// answer with content is one of the built-in files and nothing else.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <future>
#include <map>
#include <string>

#include "asset_response.h"
#include "fuzz_check.h"
#include "http_request.h"
#include "local_server.h"
#include "test_assets.h"

namespace {

// The same contents build the asset table and serve as the reference for is_built_in.
const std::map<std::string, std::string>& files() {
  static const std::map<std::string, std::string> f = {
      {"index.html", "<main>index</main>"},
      {"plaid_link_window.html", "<main>link</main>"},
      {"js/application.js", "import './router.js';"},
      {"assets/app.css", "body{}"},
  };
  return f;
}

// Compares by content only, so a body that matches any built-in file passes, whichever path was
// asked for.
bool is_built_in(const std::string& body) {
  for (const auto& [path, content] : files()) {
    if (body == content) return true;
  }
  return false;
}

const quenfold::AssetTable& table() {
  // Function-local statics build the table once and keep it for every input.
  static const quenfold::testing::TestAssets assets(files());
  static const quenfold::AssetTable t = assets.table();
  return t;
}

uint16_t port() {
  // Port 0 lets the system choose a port, and on_ready reports it. The server is static so it
  // keeps running across inputs, and get() blocks until it is bound.
  static const uint16_t p = [] {
    std::promise<uint16_t> ready;
    static auto server = quenfold::LocalServer::start(
        table(), {.port = 0, .read_timeout_ms = 500, .on_ready = [&](uint16_t bound) {
                    ready.set_value(bound);
                  }});
    return ready.get_future().get();
  }();
  return p;
}

std::string exchange(const std::string& request) {
  // Each input uses a fresh connection; shutting down the write side lets the server see the end
  // of the request.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  FUZZ_CHECK(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
  // The receive timeout keeps a stalled server from hanging the loop, which otherwise reads until
  // the server closes.
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[8192];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
  ::close(fd);
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  // Every target, malformed ones included, must get a 200 with a built-in body from the shared
  // function.
  const auto direct = quenfold::asset_response(table(), quenfold::asset_path_of_target(input));
  FUZZ_CHECK(direct.status == 200 && is_built_in(direct.body));

  const std::string answer = exchange(input);
  const size_t head_end = answer.find("\r\n\r\n");
  const std::string status = answer.substr(0, answer.find("\r\n"));
  // The body is checked only for a 200 answer with a complete head, and it may be empty.
  if (status.ends_with(" 200 OK") && head_end != std::string::npos) {
    const std::string body = answer.substr(head_end + 4);
    FUZZ_CHECK(body.empty() || is_built_in(body));
  }
  return 0;
}
