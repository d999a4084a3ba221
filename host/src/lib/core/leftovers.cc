/*
 * Recognises the names of files left behind by interrupted writes and deletes them from one
 * directory. remove_leftovers lists the directory's direct entries and removes the regular files
 * that one of the three name tests accepts.
 */
#include "leftovers.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace quenfold {
namespace {

// An empty part never matches, so each field must have at least one character.
bool all_of_class(std::string_view s, int (*test)(int)) {
  return !s.empty() && std::all_of(s.begin(), s.end(),
                                   [&](char c) { return test(static_cast<unsigned char>(c)); });
}

int is_base36_digit(int c) { return std::isdigit(c) || (c >= 'a' && c <= 'z'); }

}  // namespace

bool is_export_snapshot_name(std::string_view name) {
  // At most one companion suffix is stripped: "export-123-ab9.db-wal" is tested as
  // "export-123-ab9.db".
  for (std::string_view suffix : {"-journal", "-wal", "-shm"}) {
    if (name.ends_with(suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  if (!name.starts_with("export-") || !name.ends_with(".db")) return false;
  // Cuts "export-" and ".db"; the rest splits at its first dash into decimal digits and lower-case
  // base-36 characters.
  name = name.substr(7, name.size() - 7 - 3);
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos) return false;
  return all_of_class(name.substr(0, dash), [](int c) -> int { return std::isdigit(c); }) &&
         all_of_class(name.substr(dash + 1), is_base36_digit);
}

bool is_session_temp_name(std::string_view name) {
  if (!name.starts_with("auth.json.") || !name.ends_with(".tmp")) return false;
  name = name.substr(10, name.size() - 10 - 4);
  return all_of_class(name, [](int c) -> int { return std::isxdigit(c); });
}

bool is_write_temp_name(std::string_view name) {
  constexpr size_t kDigits = 16;
  if (!name.ends_with(".tmp")) return false;
  name.remove_suffix(4);
  // Needs a dot and at least one name character before the 16 digits:
  // "notes.txt.0123456789abcdef.tmp" matches.
  if (name.size() < kDigits + 2 || name[name.size() - kDigits - 1] != '.') return false;
  return all_of_class(name.substr(name.size() - kDigits),
                      [](int c) -> int { return std::isdigit(c) || (c >= 'a' && c <= 'f'); });
}

int remove_leftovers(const std::filesystem::path& dir) {
  std::error_code failure;
  std::filesystem::directory_iterator it(dir, failure), end;
  int removed = 0;
  // An error while listing ends the scan; entries already removed still count.
  for (; !failure && it != end; it.increment(failure)) {
    const std::filesystem::path& path = it->path();
    const std::string name = path.filename().string();
    if (!is_export_snapshot_name(name) && !is_session_temp_name(name) &&
        !is_write_temp_name(name)) {
      continue;
    }
    std::error_code kind;
    // Symbolic links and non-regular entries stay even with a matching name, and a failed removal
    // is skipped silently.
    if (!it->is_regular_file(kind) || it->is_symlink(kind)) continue;
    std::error_code gone;
    if (std::filesystem::remove(path, gone)) ++removed;
  }
  return removed;
}

}  // namespace quenfold
