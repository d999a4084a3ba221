// Registers the program with the desktop as the handler of its URL scheme:
// a desktop entry under $XDG_DATA_HOME/applications and the default
// application for x-scheme-handler/<scheme>. The same entry lists the
// statement file types, so file managers offer "Open With" for them without
// the program taking them over as their default. An installed package brings
// its own entry; a program that such an entry runs writes none of its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app_config.h"
#include "result.h"

namespace quenfold {

Status register_url_scheme(const AppConfig& config, const std::string& scheme);

// Whether the desktop entry at `entry` runs `program` (its Exec program,
// looked up in PATH when it has no directory, is that very file).
bool desktop_entry_runs(const std::filesystem::path& entry, const std::filesystem::path& program);

// The packaged desktop entry of `identifier` that runs `program`: the first
// "applications/<identifier>.desktop" under `data_dirs` (the system's data
// directories) that does.
std::optional<std::filesystem::path> packaged_desktop_entry(
    const std::vector<std::filesystem::path>& data_dirs, const std::string& identifier,
    const std::filesystem::path& program);

// The Exec value of a desktop entry that runs `program` with one URL.
std::string desktop_exec_line(const std::string& program);

// The MimeType value of the desktop entry: the scheme handler, then the
// statement types (OFX, QFX, QIF, and CSV last as a secondary type).
std::string desktop_mime_types(const std::string& scheme);

// Teaches the user's MIME database the statement types that shared-mime-info
// lacks (OFX and QFX by name and content, QIF by name): a package under
// $XDG_DATA_HOME/mime/packages, and update-mime-database run in the
// background when the package changed. Failures only cost "Open With".
void install_statement_mime_types(const std::string& identifier);

}  // namespace quenfold
