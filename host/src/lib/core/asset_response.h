// The one request -> response function for built-in files, shared by the web
// views' URL scheme and the loopback server so that the two never disagree.
//
//   AssetResponse r = asset_response(table, "/js/router.js");
//   // r.status 200, r.content_type "text/javascript", r.body the file
#pragma once

#include <string>
#include <string_view>

#include "asset_table.h"

namespace quenfold {

struct AssetResponse {
  int status = 200;  // 200, or 404 when the lookup finds nothing at all
  std::string content_type;
  std::string body;
  std::string path;  // the table path served; empty for a 404
};

AssetResponse asset_response(const AssetTable& assets, std::string_view request_path);

}  // namespace quenfold
