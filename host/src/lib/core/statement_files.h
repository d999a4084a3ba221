// Statement files the user picked: through the native file chooser or by
// naming them on the command line ("Open With" in a file manager). Pages
// never name a path; they get an id for each picked file and may read only
// those files, and only up to kMaxStatementBytes.
//
//   StatementFiles picked;
//   std::string id = picked.add("/home/u/Downloads/march.qfx");
//   auto bytes = picked.read(id);   // the file's bytes, or why not
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace quenfold {

// Larger files are refused unread: a statement is far smaller.
inline constexpr size_t kMaxStatementBytes = 25 * 1024 * 1024;

struct PickedFile {
  std::string id;
  std::string name;  // the file name without its directory
  std::filesystem::path path;
};

class StatementFiles {
 public:
  // Registers a file the user picked; picking the same path again gives the
  // id it already has.
  PickedFile add(const std::filesystem::path& path);
  std::optional<PickedFile> find(const std::string& id) const;

 private:
  mutable std::mutex m_lock;
  std::map<std::string, PickedFile> m_files;
  unsigned m_next = 1;
};

// The file a command line names, as a file manager's "Open With" passes it:
// exactly one argument after the program name, either a path (a relative one
// is taken from `cwd`) or a file:// URL. Options, URLs of other schemes (deep
// links) and longer command lines name no file.
std::optional<std::filesystem::path> statement_file_from_command_line(
    const std::vector<std::string>& argv, const std::filesystem::path& cwd);

// The whole file, refused when missing, not a regular file, empty or larger
// than kMaxStatementBytes; messages are meant for the user.
Result<std::string> read_statement_file(const std::filesystem::path& path);

}  // namespace quenfold
