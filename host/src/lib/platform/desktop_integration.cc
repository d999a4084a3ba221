#include "desktop_integration.h"

#include <gio/gdesktopappinfo.h>
#include <glib/gstdio.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace quenfold {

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

Status register_url_scheme(const AppConfig& config, const std::string& scheme) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return error("cannot register the URL scheme " + scheme + ": " + ec.message());
  const fs::path applications = fs::path(g_get_user_data_dir()) / "applications";
  fs::create_directories(applications, ec);
  if (ec) {
    return error("cannot register the URL scheme " + scheme + ": " + applications.string() + ": " +
                 ec.message());
  }
  const fs::path entry = applications / (config.identifier + ".desktop");
  const std::string mime_type = "x-scheme-handler/" + scheme;
  const std::string text =
      "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + config.product_name +
      "\nExec=" + desktop_exec_line(program.string()) + "\nIcon=" + config.identifier +
      "\nTerminal=false\nCategories=Office;Finance;\nMimeType=" + mime_type + ";\n";
  g_autoptr(GError) failure = nullptr;
  if (!g_file_set_contents(entry.c_str(), text.c_str(), static_cast<gssize>(text.size()),
                           &failure)) {
    return error("cannot register the URL scheme " + scheme + ": " + failure->message);
  }
  g_autoptr(GAppInfo) info = G_APP_INFO(g_desktop_app_info_new_from_filename(entry.c_str()));
  if (!info) {
    return error("cannot register the URL scheme " + scheme + ": unreadable desktop entry " +
                 entry.string());
  }
  if (!g_app_info_set_as_default_for_type(info, mime_type.c_str(), &failure)) {
    return error("cannot register the URL scheme " + scheme + ": " + failure->message);
  }
  return ok();
}

}  // namespace quenfold
