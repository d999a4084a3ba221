/*
 * Serves the Brotli-compressed built-in files. asset_candidates turns a request path into four
 * table paths, and find binary-searches the sorted entries. read decompresses one entry, and
 * lookup returns the first candidate that is present, with its content type.
 */
#include "asset_table.h"

#include <brotli/decode.h>

#include <algorithm>

#include "content_type.h"
#include "utf8.h"

namespace quenfold {

std::array<std::string, 4> asset_candidates(std::string_view request_path) {
  std::string_view raw = request_path;
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  // For example, "/accounts/" gives "accounts", "accounts.html", "accounts/index.html" and
  // "index.html". An empty path gives "index.html" as both the first and the last candidate.
  return {path, path + ".html", path + "/index.html", "index.html"};
}

const AssetEntry* AssetTable::find(std::string_view path) const {
  // The binary search needs m_entries sorted by the same ordering as string_view's operator<.
  const auto it =
      std::lower_bound(m_entries.begin(), m_entries.end(), path,
                       [](const AssetEntry& e, std::string_view p) { return e.path < p; });
  if (it == m_entries.end() || it->path != path) return nullptr;
  return &*it;
}

std::optional<std::string> AssetTable::read(std::string_view path) const {
  const AssetEntry* entry = find(path);
  if (!entry) return std::nullopt;
  // The output is sized from original_size, and a result of any other length is refused, so a
  // mismatched entry yields nullopt.
  std::string body(entry->original_size, '\0');
  size_t decoded = body.size();
  const auto result = BrotliDecoderDecompress(entry->size, entry->data, &decoded,
                                              reinterpret_cast<uint8_t*>(body.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry->original_size) {
    return std::nullopt;
  }
  return body;
}

std::optional<Asset> AssetTable::lookup(std::string_view request_path) const {
  for (const std::string& candidate : asset_candidates(request_path)) {
    // A missing candidate moves on to the next one. A candidate that is found but fails to
    // decompress ends the lookup with nullopt, and no later candidate is tried.
    if (!find(candidate)) continue;
    auto body = read(candidate);
    if (!body) return std::nullopt;
    std::string type = content_type_for(candidate, *body);
    return Asset{candidate, std::move(type), std::move(*body)};
  }
  return std::nullopt;
}

}  // namespace quenfold
