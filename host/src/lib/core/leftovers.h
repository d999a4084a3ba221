// Files that a write in progress leaves behind when the process is killed:
// export snapshots ("export-<ms>-<base36>.db", a full copy of the user's
// data, written into the application-data directory and removed once read),
// the session file's temporary copies ("auth.json.<hex>.tmp", which hold
// the tokens until renamed into place) and any file the file service was
// writing ("<name>.<16 hex digits>.tmp"). A start removes them before any page
// can begin a new write of any kind.
//
//   remove_leftovers(dirs.data());
#pragma once

#include <filesystem>
#include <string_view>

namespace quenfold {

// True for the names an export snapshot and its journal companions take.
bool is_export_snapshot_name(std::string_view name);

// True for the session file's temporary copies.
bool is_session_temp_name(std::string_view name);

// True for the temporary files of the file service's writes,
// "<name>.<16 hex digits>.tmp", which are renamed into place once complete.
bool is_write_temp_name(std::string_view name);

// Removes every such file directly inside `dir`; the number removed.
int remove_leftovers(const std::filesystem::path& dir);

}  // namespace quenfold
