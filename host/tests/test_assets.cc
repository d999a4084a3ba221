/*
 * Builds an asset table in memory by Brotli-compressing each body at quality 5, keeping the
 * compressed strings alive beside the entries that point into them.
 */
#include "test_assets.h"

#include <brotli/encode.h>

#include <stdexcept>

namespace quenfold::testing {

TestAssets::TestAssets(const std::map<std::string, std::string>& files) {
  for (const auto& [path, body] : files) {  // std::map keeps them sorted
    size_t size = BrotliEncoderMaxCompressedSize(body.size()) + 16;
    std::string packed(size, '\0');
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, body.size(),
                               reinterpret_cast<const uint8_t*>(body.data()), &size,
                               reinterpret_cast<uint8_t*>(packed.data()))) {
      throw std::runtime_error("brotli");
    }
    packed.resize(size);
    m_paths.push_back(path);
    m_packed.push_back(std::move(packed));
  }
  // Entries are built in a second pass, once both vectors stop growing, because push_back can
  // reallocate and move earlier strings, changing their data pointers. Each entry also records the
  // uncompressed size.
  for (size_t i = 0; i < m_paths.size(); ++i) {
    m_entries.push_back({m_paths[i], reinterpret_cast<const unsigned char*>(m_packed[i].data()),
                         m_packed[i].size(), files.at(m_paths[i]).size()});
  }
}

}  // namespace quenfold::testing
