// sandbox-proxy: a local stand-in of the metered proxy service, for
// development and tests. See sandbox/README.md.

#include <csignal>
#include <cstdio>
#include <iostream>

#include "http_server.h"
#include "options.h"
#include "router.h"
#include "service.h"

// Returns 2 on bad options, 0 when help is asked for or after a stop signal, and 1 if setup or
// serving throws.
int main(int argc, char** argv) {
  using namespace sandbox;

  auto parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::cerr << "sandbox-proxy: " << parsed.error << "\n\n" << usage_text();
    return 2;
  }
  const Options& options = *parsed.options;
  if (options.help) {
    std::cout << usage_text();
    return 0;
  }

  // The signals are taken synchronously below; block them before any thread
  // starts so that every thread inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // While they are blocked, SIGINT and SIGTERM stay pending until sigwait takes them, instead of
  // ending the process.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    ServiceConfig config;
    // An empty state_path leaves the config's own default in place.
    if (!options.state_path.empty()) config.state_path = options.state_path;
    config.access_ttl_seconds = options.access_ttl_seconds;
    config.starting_balance_cents = options.starting_balance_cents;
    config.bank_history = {options.history_days, options.daily_purchases};
    config.card_payments = options.card_payments;
    config.beta_mode = options.beta_mode;
    Service service(config);
    Router router(service);
    // Request bodies are limited to 1 << 20 bytes, that is 1 MiB.
    HttpServer server([&router](const Request& request) { return router.handle(request); },
                      {.max_body_bytes = 1 << 20, .log_requests = !options.quiet});
    std::uint16_t port = server.start(options.port);
    std::printf("sandbox-proxy listening on http://127.0.0.1:%u\n", static_cast<unsigned>(port));
    std::fflush(stdout);

    int received = 0;
    // The main thread waits here until SIGINT or SIGTERM arrives. server.stop runs before the try
    // block ends and server, router and service are destroyed in reverse order, so the handler's
    // reference to router stays valid while the server runs.
    sigwait(&stop_signals, &received);
    server.stop();
  } catch (const std::exception& error) {
    std::cerr << "sandbox-proxy: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
