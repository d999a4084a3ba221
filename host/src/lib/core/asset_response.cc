/*
 * Turns a table lookup into a response: 200 with the asset's type, body and path, or a plain-text
 * 404. The 404 also covers a found entry that lookup failed to decompress.
 */
#include "asset_response.h"

namespace quenfold {

AssetResponse asset_response(const AssetTable& assets, std::string_view request_path) {
  if (auto asset = assets.lookup(request_path)) {
    return {200, std::move(asset->content_type), std::move(asset->body), std::move(asset->path)};
  }
  return {404, "text/plain; charset=UTF-8", "Not found", {}};
}

}  // namespace quenfold
