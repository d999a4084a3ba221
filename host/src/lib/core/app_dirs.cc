/*
 * Builds the per-application directories and checks page-supplied absolute paths against them. A
 * path is resolved first and then compared, whole component by whole component, with the resolved
 * form of each directory.
 */
#include "app_dirs.h"

namespace fs = std::filesystem;

namespace quenfold {

fs::path resolve_path(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  // If weakly_canonical fails, the path is only normalised lexically, so no symbolic links are
  // followed.
  if (ec) return path.lexically_normal();
  return resolved.lexically_normal();
}

bool is_within(const fs::path& path, const fs::path& dir) {
  auto p = path.begin();
  // Walks both paths in step, so "/a/bc" is not within "/a/b": "bc" and "b" differ as whole
  // components.
  for (auto d = dir.begin(); d != dir.end(); ++d, ++p) {
    if (d->empty()) continue;  // trailing separator of the directory
    if (p == path.end() || *p != *d) return false;
  }
  return true;
}

AppDirs AppDirs::under(const BaseDirs& base, std::string_view identifier) {
  AppDirs dirs;
  dirs.m_data = base.data / identifier;
  dirs.m_config = base.config / identifier;
  dirs.m_cache = base.cache / identifier;
  dirs.m_log = dirs.m_data / "logs";
  return dirs;
}

Result<fs::path> AppDirs::confine(std::string_view text) const {
  if (text.empty()) return error("empty path");
  // A NUL would end the path early once it is passed on as a C string.
  if (text.find('\0') != std::string_view::npos) return error("path contains a NUL character");
  const fs::path path(text);
  if (!path.is_absolute()) return error("path must be absolute: " + std::string(text));
  const fs::path resolved = resolve_path(path);
  for (const fs::path* dir : {&m_data, &m_config, &m_cache, &m_log}) {
    // Each directory is resolved at check time too, so a directory reached through a symbolic link
    // still matches the resolved path.
    if (is_within(resolved, resolve_path(*dir))) return resolved;
  }
  return error("path is outside the application's directories: " + std::string(text));
}

}  // namespace quenfold
