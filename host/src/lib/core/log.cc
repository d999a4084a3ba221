/*
 * Keeps one process-wide sink and level limit behind a mutex; write filters by level and calls the
 * sink while holding the lock, so a sink must not log through this facade itself.
 */
#include "log.h"

#include <cstdio>
#include <mutex>

namespace quenfold::log {
namespace {

std::mutex g_mutex;
Sink g_sink;
Level g_max_level = Level::Debug;

const char* level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warning:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
  }
  return "?";
}

}  // namespace

void set_sink(Sink sink, Level max_level) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
  g_max_level = max_level;
}

void install_stderr_sink(Level max_level) {
  set_sink(
      [](Level l, std::string_view message) {
        std::fprintf(stderr, "%s %.*s\n", level_name(l), static_cast<int>(message.size()),
                     message.data());
      },
      max_level);
}

void write(Level level, std::string_view message) {
  std::lock_guard lock(g_mutex);
  // Lower numbers are more severe: with limit Info (2), a Debug (3) record is dropped.
  if (!g_sink || static_cast<int>(level) > static_cast<int>(g_max_level)) return;
  g_sink(level, message);
}

}  // namespace quenfold::log
