#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http_types.h"

namespace sandbox {

// A small HTTP/1.1 server on 127.0.0.1, built on libsoup, that hands each
// request to one function. It runs on a thread of its own.
//
//   HttpServer server([&](const Request& r) { return router.handle(r); }, {});
//   std::uint16_t port = server.start(0);  // 0 picks a free port
//   ...
//   server.stop();
class HttpServer {
 public:
  using Handler = std::function<Response(const Request&)>;

  struct Options {
    std::size_t max_body_bytes = 1 << 20;
    bool log_requests = false;  // method, path and status to stderr
  };

  HttpServer(Handler handler, Options options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds the port on the loopback interface and starts serving. Returns the
  // bound port; throws std::runtime_error when the port cannot be bound.
  std::uint16_t start(std::uint16_t port);
  // Stops serving and waits for the server thread. Safe to call twice.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace sandbox
