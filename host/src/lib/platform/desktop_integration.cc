/*
 * Registers the running executable with the desktop as the default handler of each URL scheme, and
 * teaches the user's MIME database the statement types. register_url_scheme first looks in the
 * system data directories for a packaged desktop entry that runs this very executable. If it finds
 * one, that entry becomes the default and any user copy that runs the same program is removed;
 * otherwise an entry is written under the user data directory and made the default. Files are
 * rewritten only when their contents differ, so repeated starts leave them untouched.
 */
#include "desktop_integration.h"

#include <gio/gdesktopappinfo.h>
#include <glib/gstdio.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace quenfold {

// Example: /opt/my$app/run%1 becomes "/opt/my\$app/run%%1" %u. The backslashes escape characters
// that are special inside a quoted Exec argument, the doubled % keeps it from being read as a
// field code, and %u asks for one URL.
std::string desktop_exec_line(const std::string& program) {
  // Quoted argument rules of the desktop entry format, then "%" doubling.
  std::string quoted = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += "\" %u";
  return quoted;
}

std::string desktop_mime_types(const std::string& scheme) {
  return "x-scheme-handler/" + scheme +
         ";application/x-ofx;application/vnd.intu.qfx;application/x-qif;application/x-qw;"
         "text/csv;";
}

namespace {

constexpr const char* kStatementMimePackage = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-ofx">
    <comment>OFX bank statement</comment>
    <sub-class-of type="text/plain"/>
    <glob pattern="*.ofx"/>
    <magic priority="60">
      <match type="string" offset="0:256" value="OFXHEADER"/>
      <match type="string" offset="0:256" value="&lt;?OFX"/>
    </magic>
  </mime-type>
  <mime-type type="application/vnd.intu.qfx">
    <comment>QFX bank statement</comment>
    <sub-class-of type="application/x-ofx"/>
    <glob pattern="*.qfx"/>
  </mime-type>
  <mime-type type="application/x-qif">
    <comment>QIF bank statement</comment>
    <sub-class-of type="text/plain"/>
    <glob pattern="*.qif" weight="60"/>
  </mime-type>
</mime-info>
)";

}  // namespace

// The package on disk is compared byte for byte with the constant first; only a missing or
// different file is rewritten and followed by update-mime-database, which is spawned without
// waiting and with its output discarded.
void install_statement_mime_types(const std::string& identifier) {
  const fs::path mime = fs::path(g_get_user_data_dir()) / "mime";
  const fs::path package = mime / "packages" / (identifier + ".xml");
  gchar* current = nullptr;
  gsize length = 0;
  const bool same = g_file_get_contents(package.c_str(), &current, &length, nullptr) &&
                    std::string(current, length) == kStatementMimePackage;
  g_free(current);
  if (same) return;
  std::error_code ec;
  fs::create_directories(package.parent_path(), ec);
  // A directory or write failure returns quietly and leaves the database as it was.
  if (ec || !g_file_set_contents(package.c_str(), kStatementMimePackage, -1, nullptr)) return;
  const gchar* argv[] = {"update-mime-database", mime.c_str(), nullptr};
  g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr,
                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                         G_SPAWN_STDERR_TO_DEV_NULL),
                nullptr, nullptr, nullptr, nullptr);
}

bool desktop_entry_runs(const fs::path& entry, const fs::path& program) {
  g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(entry.c_str());
  if (!info) return false;
  // The command line's first word, unquoted (GIO's executable keeps quotes).
  const char* command = g_app_info_get_commandline(G_APP_INFO(info));
  g_auto(GStrv) argv = nullptr;
  // Exec is split with shell quoting rules, so a quoted path containing spaces stays one argv[0];
  // an entry with no Exec, an unparsable Exec or an empty one counts as not running the program.
  if (!command || !g_shell_parse_argv(command, nullptr, &argv, nullptr) || !argv[0]) return false;
  g_autofree gchar* found = g_find_program_in_path(argv[0]);
  if (!found) return false;
  std::error_code ec;
  // equivalent compares the files themselves, so symlinks and different spellings of one path
  // still match; any error, such as a missing file, returns false through ec.
  return fs::equivalent(found, program, ec);
}

std::optional<fs::path> packaged_desktop_entry(const std::vector<fs::path>& data_dirs,
                                               const std::string& identifier,
                                               const fs::path& program) {
  for (const fs::path& dir : data_dirs) {
    const fs::path entry = dir / "applications" / (identifier + ".desktop");
    // Directories are tried in the given order and the first entry that runs the program wins; an
    // entry that runs another program is skipped.
    if (desktop_entry_runs(entry, program)) return entry;
  }
  return std::nullopt;
}

namespace {

// Makes `entry` the default for `mime_type` unless an entry of its id already is.
Status make_default(const fs::path& entry, const std::string& id, const std::string& mime_type) {
  // Only the desktop id of the current default is compared, so any entry named
  // <identifier>.desktop that is already the default is left alone.
  g_autoptr(GAppInfo) current = g_app_info_get_default_for_type(mime_type.c_str(), FALSE);
  if (current && g_app_info_get_id(current) && id == g_app_info_get_id(current)) return ok();
  g_autoptr(GAppInfo) info = G_APP_INFO(g_desktop_app_info_new_from_filename(entry.c_str()));
  if (!info) return error("unreadable desktop entry " + entry.string());
  g_autoptr(GError) failure = nullptr;
  if (!g_app_info_set_as_default_for_type(info, mime_type.c_str(), &failure)) {
    return error(failure->message);
  }
  return ok();
}

// The XDG system data directories in their own order, which packaged_desktop_entry then searches.
std::vector<fs::path> system_data_dirs() {
  std::vector<fs::path> dirs;
  for (const gchar* const* dir = g_get_system_data_dirs(); dir && *dir; ++dir) {
    dirs.emplace_back(*dir);
  }
  return dirs;
}

}  // namespace

Status register_url_scheme(const AppConfig& config, const std::string& scheme) {
  const auto failed = [&](const std::string& why) {
    return error("cannot register the URL scheme " + scheme + ": " + why);
  };
  std::error_code ec;
  // /proc/self/exe names the running executable with symlinks resolved, so Exec programs are
  // compared against the real file.
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return failed(ec.message());
  const fs::path applications = fs::path(g_get_user_data_dir()) / "applications";
  const std::string id = config.identifier + ".desktop";
  const fs::path entry = applications / id;
  const std::string mime_type = "x-scheme-handler/" + scheme;

  // Both branches use the id <identifier>.desktop, so make_default treats the packaged entry and
  // the user entry as the same application.
  if (auto packaged = packaged_desktop_entry(system_data_dirs(), config.identifier, program)) {
    // A copy that an earlier start of this same program wrote would hide the
    // package's entry.
    if (desktop_entry_runs(entry, program)) fs::remove(entry, ec);
    if (auto made = make_default(*packaged, id, mime_type); !made)
      return failed(made.error().message);
    return ok();
  }

  // A development build: its own entry, written when missing or when it runs
  // another program (another build).
  const std::string text =
      "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + config.product_name +
      "\nExec=" + desktop_exec_line(program.string()) + "\nIcon=" + config.identifier +
      "\nTerminal=false\nCategories=Office;Finance;\nMimeType=" + desktop_mime_types(scheme) + "\n";
  gchar* current = nullptr;
  gsize length = 0;
  // The entry is rewritten only when its text differs, for example after the executable moved or
  // the product name changed; an unreadable file counts as different.
  const bool same = g_file_get_contents(entry.c_str(), &current, &length, nullptr) &&
                    std::string(current, length) == text;
  g_free(current);
  if (!same) {
    fs::create_directories(applications, ec);
    if (ec) return failed(applications.string() + ": " + ec.message());
    g_autoptr(GError) failure = nullptr;
    if (!g_file_set_contents(entry.c_str(), text.c_str(), static_cast<gssize>(text.size()),
                             &failure)) {
      return failed(failure->message);
    }
  }
  // Reached whether or not the file was written, so a default that another application took over
  // is reclaimed on each start.
  if (auto made = make_default(entry, id, mime_type); !made) return failed(made.error().message);
  return ok();
}

}  // namespace quenfold
