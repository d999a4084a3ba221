// A statement file's bytes, as a page hands them over after reading a file
// dropped on it: libofx through its scratch file, the host's own reading of
// posted days and its slicing of long transaction lists, then the JSON the
// page receives. Also the same bytes as the one argument of a command line
// that names a statement file.
#include "ofx_statement.h"

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "fuzz_temp_dir.h"
#include "statement_files.h"

namespace fs = std::filesystem;

namespace {

const fs::path& scratch() {
  static const FuzzTempDir temp("statement");
  return temp.path;
}

bool is_day(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quenfold;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const auto statement = read_ofx_statement_bytes(bytes, scratch());
  if (statement) {
    FUZZ_CHECK(!statement->accounts.empty() || !statement->transactions.empty());
    for (const OfxTransaction& t : statement->transactions) FUZZ_CHECK(is_day(t.date));
    const auto sent = nlohmann::json::parse(ofx_statement_json(*statement), nullptr, false);
    FUZZ_CHECK(sent.is_object() && sent["accounts"].size() == statement->accounts.size() &&
               sent["transactions"].size() == statement->transactions.size());
  } else {
    FUZZ_CHECK(!statement.error().message.empty());
  }
  // Nothing of the file stays behind in the scratch directory.
  FUZZ_CHECK(fs::is_empty(scratch()));

  const auto named = statement_file_from_command_line({"quenfold", std::string(bytes)}, scratch());
  if (named) FUZZ_CHECK(named->is_absolute());
  return 0;
}
