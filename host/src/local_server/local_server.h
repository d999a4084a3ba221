// The loopback HTTP server that hands the built-in client to the system
// browser (bank sign-ins that must leave the web view come back here).
// libsoup's SoupServer answers on 127.0.0.1 and a fixed port, on a thread and
// GMainContext of its own, through the same request -> response function as
// the web views' URL scheme. Slow or silent clients never hold others back:
// every connection is answered as it becomes ready, and one that has not
// sent its whole request in time gets 408 and is closed.
//
//   auto server = LocalServer::start(table);          // returns at once
//   auto test = LocalServer::start(table, {.port = 0, .on_ready = ...});
//   server.reset();  // stops the thread and closes the socket
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "asset_table.h"

namespace quenfold {

struct LocalServerOptions {
  uint16_t port = 47629;
  // A request must have arrived whole within twice this, and its answer must
  // have been taken by then; otherwise the connection is closed.
  int read_timeout_ms = 5000;
  // Connections beyond this many are closed at once.
  size_t max_connections = 256;
  // Called on the server thread once bound (with the port) or when binding
  // failed (with 0).
  std::function<void(uint16_t)> on_ready;
};

class LocalServer {
 public:
  // Starts the server thread. Throws std::system_error when the thread
  // cannot be created. A bind failure is logged and leaves an idle owner.
  [[nodiscard]] static std::unique_ptr<LocalServer> start(const AssetTable& assets,
                                                          LocalServerOptions options = {});
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  struct State;  // everything the server thread owns

 private:
  LocalServer() = default;
  std::unique_ptr<State> m_state;
};

}  // namespace quenfold
