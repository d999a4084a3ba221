// Build-time generator: compresses every file under a directory with Brotli
// and writes a C++ source defining the sorted asset table.
//
//   embed_client CLIENT_DIR OUTPUT.cc
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string compress(const std::string& input) {
  size_t size = BrotliEncoderMaxCompressedSize(input.size());
  if (size == 0) size = input.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             input.size(), reinterpret_cast<const uint8_t*>(input.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

std::string escape_path(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_client CLIENT_DIR OUTPUT.cc\n";
    return 2;
  }
  const fs::path root = argv[1];
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) paths.push_back(fs::relative(entry.path(), root).generic_string());
  }
  std::sort(paths.begin(), paths.end());

  std::ostringstream out;
  out << "// Generated at build time from the staged client. Do not edit.\n"
         "#include \"asset_table.h\"\n\nnamespace quenfold {\nnamespace {\n\n";
  std::vector<std::pair<size_t, size_t>> sizes;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string original = read_file(root / paths[i]);
    const std::string packed = compress(original);
    sizes.emplace_back(packed.size(), original.size());
    out << "alignas(16) const unsigned char kAsset" << i << "[] = {";
    for (size_t k = 0; k < packed.size(); ++k) {
      if (k % 24 == 0) out << "\n";
      out << static_cast<unsigned>(static_cast<unsigned char>(packed[k])) << ',';
    }
    if (packed.empty()) out << "0";
    out << "};\n";
  }
  out << "\nconst AssetEntry kAssets[] = {\n";
  for (size_t i = 0; i < paths.size(); ++i) {
    out << "    {\"" << escape_path(paths[i]) << "\", kAsset" << i << ", " << sizes[i].first << ", "
        << sizes[i].second << "},\n";
  }
  if (paths.empty()) out << "    {\"\", nullptr, 0, 0},\n";
  out << "};\n\n}  // namespace\n\nstd::span<const AssetEntry> builtin_client_assets() {\n"
      << "  return {kAssets, " << paths.size() << "};\n}\n\n}  // namespace quenfold\n";

  const fs::path output = argv[2];
  const fs::path temp = output.string() + ".tmp";
  {
    std::ofstream file(temp, std::ios::binary);
    file << out.str();
    if (!file) {
      std::cerr << "embed_client: cannot write " << temp << "\n";
      return 1;
    }
  }
  fs::rename(temp, output);
  return 0;
}
