/*
 * Saves page downloads into the user's download directory without overwriting anything. When
 * WebKit asks for a destination, the download is pointed at a hidden ".part" file and the
 * suggested name is stored on the download object. When it finishes, the part file is renamed to
 * the first free name, or deleted if the download failed.
 */
#include "downloads.h"

#include "log.h"

namespace fs = std::filesystem;

namespace quenfold {

fs::path unused_download_path(const fs::path& dir, const std::string& suggested) {
  // Only the last component, and never "." or "..".
  std::string name = fs::path(suggested).filename().string();
  // An empty suggestion, one ending in a slash, or "." and ".." all fall back to "download".
  if (name.empty() || name == "." || name == "..") name = "download";
  const fs::path base(name);
  const std::string stem = base.stem().string();
  const std::string extension = base.extension().string();
  fs::path candidate = dir / name;
  std::error_code ec;
  // symlink_status makes a dangling symlink count as taken. Example: with report.pdf and "report
  // (1).pdf" present the result is "report (2).pdf"; for archive.tar.gz only the last extension is
  // split off, giving "archive.tar (1).gz".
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

constexpr const char* kSuggestedKey = "quenfold-suggested-name";
constexpr const char* kFailedKey = "quenfold-download-failed";

// A download is written under a hidden temporary name and renamed to its
// final one only once complete, so a crash never leaves a torn or empty file
// under the name the user looks for.
gboolean decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
  // The user's XDG download directory, else ~/Downloads; a failure to create it is ignored here.
  const fs::path dir = download_dir();
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string name = suggested ? suggested : "";
  const fs::path target = unused_download_path(dir, name);
  // The target only seeds the temporary name, e.g. ".report.pdf.part"; the final name is chosen
  // again at finish, when other files may have appeared.
  const fs::path temp = unused_download_path(dir, "." + target.filename().string() + ".part");
  g_object_set_data_full(G_OBJECT(download), kSuggestedKey, g_strdup(name.c_str()), g_free);
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, temp.c_str());
  log::info("[downloads] saving to " + temp.string());
  return TRUE;
}

void finish_download(WebKitDownload* download, gpointer) {
  const char* destination = webkit_download_get_destination(download);
  if (!destination) return;
  const fs::path temp(destination);
  std::error_code ec;
  // WebKit emits failed before finished, so the flag set by the failed handler is already present
  // here; a failed part file is deleted instead of renamed.
  if (g_object_get_data(G_OBJECT(download), kFailedKey)) {
    fs::remove(temp, ec);
    return;
  }
  const auto* suggested =
      static_cast<const char*>(g_object_get_data(G_OBJECT(download), kSuggestedKey));
  const fs::path target = unused_download_path(temp.parent_path(), suggested ? suggested : "");
  fs::rename(temp, target, ec);
  // A rename failure leaves the data under its hidden part name and is only logged.
  if (ec) {
    log::warning("[downloads] could not name " + temp.string() + ": " + ec.message());
  } else {
    log::info("[downloads] saved " + target.string());
  }
}

}  // namespace

void watch_downloads(WebKitWebContext* context) {
  g_signal_connect(
      context, "download-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
        g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
        g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, gpointer) {
                           g_object_set_data(G_OBJECT(d), kFailedKey, GINT_TO_POINTER(1));
                         }),
                         nullptr);
        g_signal_connect(download, "finished", G_CALLBACK(finish_download), nullptr);
      }),
      nullptr);
}

}  // namespace quenfold
