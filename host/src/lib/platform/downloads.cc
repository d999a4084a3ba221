#include "downloads.h"

#include "log.h"

namespace fs = std::filesystem;

namespace quenfold {

fs::path unused_download_path(const fs::path& dir, const std::string& suggested) {
  // Only the last component, and never "." or "..".
  std::string name = fs::path(suggested).filename().string();
  if (name.empty() || name == "." || name == "..") name = "download";
  const fs::path base(name);
  const std::string stem = base.stem().string();
  const std::string extension = base.extension().string();
  fs::path candidate = dir / name;
  std::error_code ec;
  for (int n = 1; fs::exists(fs::symlink_status(candidate, ec)); ++n) {
    candidate = dir / (stem + " (" + std::to_string(n) + ")" + extension);
  }
  return candidate;
}

namespace {

fs::path download_dir() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir && *dir) return dir;
  return fs::path(g_get_home_dir()) / "Downloads";
}

gboolean decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  const fs::path dir = download_dir();
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path target = unused_download_path(dir, suggested ? suggested : "");
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, target.c_str());
  log::info("[downloads] saving to " + target.string());
  return TRUE;
}

}  // namespace

void watch_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     g_signal_connect(download, "decide-destination",
                                      G_CALLBACK(decide_destination), nullptr);
                   }),
                   nullptr);
}

}  // namespace quenfold
