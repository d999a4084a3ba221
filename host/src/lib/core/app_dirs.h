// The application's own per-user directories and the confinement of page
// supplied paths to them. Paths are resolved first (".." and symbolic links
// of the existing part), then compared by whole components.
//
//   AppDirs dirs = AppDirs::under({.data = "/home/u/.local/share", ...}, "com.quenfold.app");
//   auto path = dirs.confine("/home/u/.local/share/com.quenfold.app/auth.json");
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace quenfold {

struct BaseDirs {
  std::filesystem::path data;    // XDG_DATA_HOME
  std::filesystem::path config;  // XDG_CONFIG_HOME
  std::filesystem::path cache;   // XDG_CACHE_HOME
};

class AppDirs {
 public:
  static AppDirs under(const BaseDirs& base, std::string_view identifier);

  const std::filesystem::path& data() const { return m_data; }
  const std::filesystem::path& config() const { return m_config; }
  const std::filesystem::path& cache() const { return m_cache; }
  const std::filesystem::path& log() const { return m_log; }

  // The resolved form of `path` when it lies inside one of the directories
  // (or is one of them); an error naming the path otherwise. Relative paths
  // are refused.
  Result<std::filesystem::path> confine(std::string_view path) const;

 private:
  std::filesystem::path m_data, m_config, m_cache, m_log;
};

// ".." and "." removed, symbolic links of every existing leading part
// resolved; the part that does not exist yet is kept as written.
std::filesystem::path resolve_path(const std::filesystem::path& path);

// True when `path` equals `dir` or lies beneath it (both resolved).
bool is_within(const std::filesystem::path& path, const std::filesystem::path& dir);

}  // namespace quenfold
