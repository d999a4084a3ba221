// The loopback HTTP server that hands the built-in client to the system
// browser (bank sign-ins that must leave the web view come back here).
// One thread, one request at a time, on 127.0.0.1 and a fixed port.
//
//   LocalServer::start(table);        // returns at once
//   LocalServer::start(table, 0);     // tests: any free port
#pragma once

#include <cstdint>
#include <functional>

#include "asset_table.h"

namespace quenfold {

struct LocalServerOptions {
  uint16_t port = 47629;
  int read_timeout_ms = 5000;  // a silent client cannot hold the server longer
  // Called on the server thread once bound (with the port) or when binding
  // failed (with 0).
  std::function<void(uint16_t)> on_ready;
};

class LocalServer {
 public:
  // Starts the server thread; it lives until the process exits. Throws
  // std::system_error when the thread cannot be created.
  static void start(const AssetTable& assets, LocalServerOptions options = {});
};

}  // namespace quenfold
