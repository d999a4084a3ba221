// Registers the program with the desktop as the handler of its URL scheme:
// a desktop entry under $XDG_DATA_HOME/applications and the default
// application for x-scheme-handler/<scheme>.
#pragma once

#include <string>

#include "app_config.h"
#include "result.h"

namespace quenfold {

Status register_url_scheme(const AppConfig& config, const std::string& scheme);

// The Exec value of a desktop entry that runs `program` with one URL.
std::string desktop_exec_line(const std::string& program);

}  // namespace quenfold
