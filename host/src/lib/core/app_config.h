// The host's declarative configuration (identity, windows, grants, URL
// schemes), read from config/app.json, which is compiled into the executable.
// The version is the project's, set in the top-level CMakeLists.txt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quenfold {

struct WindowConfig {
  std::string label;
  std::string url;
  std::string title;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
};

struct GrantConfig {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;  // names of bridge operations
};

struct AppConfig {
  std::string identifier;
  std::string product_name;
  std::string version;  // not in app.json: the project's version
  std::vector<std::string> schemes;
  std::vector<std::string> icons;  // built-in files; the PNG ones are the windows' icons
  std::vector<WindowConfig> windows;
  std::vector<GrantConfig> grants;
};

Result<AppConfig> parse_app_config(std::string_view json_text);

// The configuration compiled into the executable.
const AppConfig& builtin_app_config();

}  // namespace quenfold
