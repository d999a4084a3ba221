// The built-in client: a read-only table of Brotli-compressed files, sorted by
// path, generated at build time. `lookup` applies the path rules shared by
// the web views' URL scheme and the loopback server:
//
//   AssetTable table(builtin_client_assets());
//   if (auto asset = table.lookup("/accounts")) serve(asset->content_type, asset->body);
//
// A lookup drops one trailing "/", percent-decodes, maps "" to "index.html",
// drops one leading "/", then tries the path, path + ".html",
// path + "/index.html" and finally "index.html".
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quenfold {

struct AssetEntry {
  std::string_view path;  // without a leading "/", e.g. "js/router.js"
  const unsigned char* data;
  size_t size;           // compressed size
  size_t original_size;  // size after decompression
};

struct Asset {
  std::string path;  // the table path that was found
  std::string content_type;
  std::string body;
};

class AssetTable {
 public:
  // `entries` must be sorted by path and outlive the table.
  explicit AssetTable(std::span<const AssetEntry> entries) : m_entries(entries) {}

  std::optional<Asset> lookup(std::string_view request_path) const;

  // The decompressed bytes of exactly `path`, no fallbacks.
  std::optional<std::string> read(std::string_view path) const;

 private:
  const AssetEntry* find(std::string_view path) const;

  std::span<const AssetEntry> m_entries;
};

// Sorted candidate paths of a lookup, in the order they are tried.
std::array<std::string, 4> asset_candidates(std::string_view request_path);

// The table compiled into the executable.
std::span<const AssetEntry> builtin_client_assets();

}  // namespace quenfold
