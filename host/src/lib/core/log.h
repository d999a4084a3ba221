// Levelled log facade. Records go nowhere until a sink is installed, so the
// host is silent by default; main installs the standard-error sink when the
// run-time options ask for a level (run_options.h).
//
//   log::info("[local_server] serving ...");
#pragma once

#include <functional>
#include <string_view>

namespace quenfold::log {

enum class Level { Error = 0, Warning = 1, Info = 2, Debug = 3 };

using Sink = std::function<void(Level, std::string_view)>;

// Replaces the sink (an empty function removes it). Records above
// `max_level` are dropped before they reach the sink.
void set_sink(Sink sink, Level max_level = Level::Debug);
// Writes records up to `max_level` to standard error, one line each.
void install_stderr_sink(Level max_level);

void write(Level level, std::string_view message);
inline void error(std::string_view m) { write(Level::Error, m); }
inline void warning(std::string_view m) { write(Level::Warning, m); }
inline void info(std::string_view m) { write(Level::Info, m); }
inline void debug(std::string_view m) { write(Level::Debug, m); }

}  // namespace quenfold::log
