/*
 * Makes a uniquely named directory under the system temporary directory and removes it recursively
 * on destruction, ignoring errors.
 */
#include "temp_dir.h"

#include <stdlib.h>

#include <string>

namespace quenfold::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quenfold-test-XXXXXX").string();
  m_path = mkdtemp(pattern.data());
  m_path = std::filesystem::canonical(m_path);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

}  // namespace quenfold::testing
