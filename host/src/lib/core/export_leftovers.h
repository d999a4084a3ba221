// Export snapshots ("export-<ms>-<base36>.db") are written into the
// application-data directory and removed once read. A process killed in
// between leaves a full copy of the user's data there; a start removes such
// copies before any page can begin a new export.
//
//   remove_export_leftovers(dirs.data());
#pragma once

#include <filesystem>
#include <string_view>

namespace quenfold {

// True for the names an export snapshot and its journal companions take.
bool is_export_snapshot_name(std::string_view name);

// Removes every export snapshot directly inside `dir`; the number removed.
int remove_export_leftovers(const std::filesystem::path& dir);

}  // namespace quenfold
