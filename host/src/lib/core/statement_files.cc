#include "statement_files.h"

#include <fstream>
#include <system_error>

#include "deep_link.h"

namespace fs = std::filesystem;

namespace quenfold {

PickedFile StatementFiles::add(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  // When the absolute form cannot be found, the path is kept as given but is still normalized
  // below, so equal paths still compare equal.
  if (ec) absolute = path;
  absolute = absolute.lexically_normal();
  std::lock_guard guard(m_lock);
  // A linear scan, because the map is keyed by id and not by path; adding /a/./b.qfx after
  // /a/b.qfx returns the first entry and its id.
  for (const auto& [id, file] : m_files) {
    if (file.path == absolute) return file;
  }
  // Ids count up from file-1; the name is the last path component.
  PickedFile file{"file-" + std::to_string(m_next++), absolute.filename().string(), absolute};
  m_files.emplace(file.id, file);
  return file;
}

std::optional<PickedFile> StatementFiles::find(const std::string& id) const {
  std::lock_guard guard(m_lock);
  const auto it = m_files.find(id);
  if (it == m_files.end()) return std::nullopt;
  return it->second;
}

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a local file:// URL; nothing for another host or a bad escape.
std::optional<std::string> file_url_path(std::string_view url) {
  std::string_view rest = url.substr(7);  // after "file://"
  if (rest.starts_with("localhost/")) rest.remove_prefix(9);
  if (!rest.starts_with("/")) return std::nullopt;
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '?' || rest[i] == '#') break;
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hex_value(rest[i + 1]), low = hex_value(rest[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

}  // namespace

std::optional<fs::path> statement_file_from_command_line(const std::vector<std::string>& argv,
                                                         const fs::path& cwd) {
  if (argv.size() != 2) return std::nullopt;
  const std::string& arg = argv[1];
  if (arg.empty() || arg.starts_with("-")) return std::nullopt;
  // Only a file scheme followed by "://" is decoded as a URL here; other text falls through to the
  // URL check below.
  if (arg.size() > 7 && url_scheme(arg) == "file" && arg.compare(4, 3, "://") == 0) {
    auto path = file_url_path(arg);
    if (!path) return std::nullopt;
    return fs::path(*path).lexically_normal();
  }
  if (parses_as_url(arg)) return std::nullopt;
  const fs::path path(arg);
  return (path.is_absolute() ? path : cwd / path).lexically_normal();
}

Result<std::string> read_statement_file(const fs::path& path) {
  std::error_code ec;
  const auto status = fs::status(path, ec);
  // An error from status, such as a parent directory that cannot be searched, is also reported as
  // not found.
  if (ec || !fs::exists(status)) return error("the file cannot be found");
  if (!fs::is_regular_file(status)) return error("this is not a file");
  const auto size = fs::file_size(path, ec);
  if (ec) return error("the file cannot be read: " + ec.message());
  if (size == 0) return error("the file is empty");
  if (size > kMaxStatementBytes) {
    return error("the file is larger than " + std::to_string(kMaxStatementBytes / (1024 * 1024)) +
                 " MB; a statement is much smaller, so this is probably not one");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return error("the file cannot be opened");
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  // Compares the bytes read with the size measured earlier, so a file that shrank in between is
  // refused.
  if (static_cast<size_t>(in.gcount()) != size) return error("the file could not be read whole");
  return bytes;
}

}  // namespace quenfold
