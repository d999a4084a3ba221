// A bridge request as a page sends it: JSON text with "op" and "args". The
// text is parsed as the bridge parses it, the grant is checked for the
// window and page it names, and the arguments reach the services that take
// outside text: SQL on a database of the application, paths confined to the
// application's directories, and path joining.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "app_config.h"
#include "file_service.h"
#include "fuzz_check.h"
#include "fuzz_temp_dir.h"
#include "grants.h"
#include "sql_connection.h"

namespace fs = std::filesystem;

namespace {

struct Fixture {
  FuzzTempDir temp{"bridge"};
  fs::path base;
  quenfold::AppDirs dirs;
  quenfold::FileService files;
  std::unique_ptr<quenfold::SqlConnection> db;
  quenfold::GrantChecker grants;

  Fixture()
      : base(temp.path),
        dirs(quenfold::AppDirs::under({base / "data", base / "config", base / "cache"},
                                      "com.quenfold.app")),
        files(dirs),
        grants(quenfold::builtin_app_config().grants, "quenfold-app://localhost") {
    fs::create_directories(dirs.data());
    db = std::move(*quenfold::SqlConnection::open(dirs.data() / "quenfold.db", dirs));
    (void)db->execute("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, name TEXT)",
                      nlohmann::json::array());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

const std::string* string_member(const nlohmann::json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& f = fixture();
  const auto* text = reinterpret_cast<const char*>(data);
  const nlohmann::json request = nlohmann::json::parse(text, text + size, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return 0;
  const std::string* op = string_member(request, "op");
  if (!op) return 0;
  const auto args_it = request.find("args");
  if (args_it != request.end() && !args_it->is_object() && !args_it->is_null()) return 0;
  const nlohmann::json args =
      args_it == request.end() || args_it->is_null() ? nlohmann::json::object() : *args_it;

  // Who asks: only windows of the grant, on pages of the built-in origin.
  const std::string* window = string_member(request, "window");
  const std::string* page = string_member(request, "page");
  if (window && page) {
    if (f.grants.check(*window, *page, *op)) {
      FUZZ_CHECK(*window == "main" || *window == "plaid-link");
      FUZZ_CHECK(quenfold::origin_of(*page) == "quenfold-app://localhost");
    }
  }

  if (op->starts_with("sql.")) {
    const std::string* sql = string_member(args, "sql");
    const auto bind_it = args.find("bind");
    const nlohmann::json bind = bind_it == args.end() ? nlohmann::json::array() : *bind_it;
    if (sql) {
      auto rows = f.db->select_json(*sql, bind);
      if (rows) FUZZ_CHECK(nlohmann::json::accept(*rows));
      (void)f.db->execute("ROLLBACK", nlohmann::json::array());
    }
  } else if (op->starts_with("fs.")) {
    if (const std::string* path = string_member(args, "path")) {
      const auto confined = f.dirs.confine(*path);
      const auto found = f.files.exists(*path);
      if (found) FUZZ_CHECK(confined);
      (void)f.files.read_file(*path);
    }
  } else if (*op == "path.join") {
    const std::string* a = string_member(args, "a");
    const std::string* b = string_member(args, "b");
    if (a && b) (void)quenfold::join_paths(*a, *b);
  }

  // Nothing may appear beside the application's own directories.
  for (const auto& entry : fs::directory_iterator(f.base)) {
    const std::string name = entry.path().filename().string();
    FUZZ_CHECK(name == "data" || name == "config" || name == "cache");
  }
  return 0;
}
