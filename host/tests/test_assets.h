// A small asset table built in memory, compressed like the generated one.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "asset_table.h"

namespace quenfold::testing {

class TestAssets {
 public:
  explicit TestAssets(const std::map<std::string, std::string>& files);
  AssetTable table() const { return AssetTable(m_entries); }

 private:
  std::vector<std::string> m_paths;
  std::vector<std::string> m_packed;
  std::vector<AssetEntry> m_entries;
};

}  // namespace quenfold::testing
