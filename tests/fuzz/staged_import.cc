// A staged backup file as the import check at start-up opens it: the SQL
// service's connection (defensive, no extensions) and the statements that
// decide whether the file may replace the live database.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "fuzz_temp_dir.h"
#include "sql_connection.h"

namespace fs = std::filesystem;

namespace {

const quenfold::AppDirs& dirs() {
  static const FuzzTempDir temp("import");
  static const quenfold::AppDirs d = [] {
    const fs::path& base = temp.path;
    auto made = quenfold::AppDirs::under({base / "data", base / "config", base / "cache"},
                                         "com.quenfold.app");
    fs::create_directories(made.data());
    return made;
  }();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path staged = dirs().data() / "pending_import.db";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::remove(staged.string() + suffix);
  }
  {
    std::ofstream out(staged, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto connection = quenfold::SqlConnection::open(staged, dirs());
  if (connection) {
    for (const char* sql :
         {"PRAGMA quick_check",
          "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'schema_migrations'",
          "SELECT COUNT(*) AS n FROM schema_migrations",
          "SELECT version FROM schema_migrations ORDER BY version"}) {
      auto rows = (*connection)->select_json(sql, nlohmann::json::array());
      if (rows) FUZZ_CHECK(nlohmann::json::accept(*rows));
    }
  }
  // Nothing but the staged file and its companions may appear.
  for (const auto& entry : fs::directory_iterator(dirs().data())) {
    FUZZ_CHECK(entry.path().filename().string().starts_with("pending_import.db"));
  }
  return 0;
}
