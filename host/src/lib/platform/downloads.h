// Files that pages download are saved in the user's download directory under
// the suggested name, never over an existing file.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace quenfold {

void watch_downloads(WebKitWebContext* context);

// The first of "name.ext", "name (1).ext", "name (2).ext", ... that does not
// exist in `dir`; `suggested` is reduced to a plain file name first.
std::filesystem::path unused_download_path(const std::filesystem::path& dir,
                                           const std::string& suggested);

}  // namespace quenfold
