// Times pages of bound statements run directly on SQLite, each page in one
// transaction, as the floor of a client benchmark that writes in batches:
// every statement is prepared, bound, stepped and finalized, the way the
// host's SQL service runs one statement of a batch.
//
//   sql_batches DB PAGES.json
//
// PAGES.json is a list of pages, each a list of {"sql", "bind"} with bind
// values that are numbers, texts or null. Prints the total microseconds.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace {

bool bind_value(sqlite3_stmt* stmt, int index, const nlohmann::json& value) {
  int rc = SQLITE_OK;
  if (value.is_null()) {
    rc = sqlite3_bind_null(stmt, index);
  } else if (value.is_number_integer()) {
    rc = sqlite3_bind_int64(stmt, index, value.get<std::int64_t>());
  } else if (value.is_number()) {
    rc = sqlite3_bind_double(stmt, index, value.get<double>());
  } else if (value.is_boolean()) {
    rc = sqlite3_bind_int(stmt, index, value.get<bool>() ? 1 : 0);
  } else {
    const auto& text = value.get_ref<const std::string&>();
    rc = sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  return rc == SQLITE_OK;
}

bool run_statement(sqlite3* db, const nlohmann::json& statement) {
  sqlite3_stmt* stmt = nullptr;
  const auto& sql = statement.at("sql").get_ref<const std::string&>();
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sql_batches: %s\n", sqlite3_errmsg(db));
    return false;
  }
  int index = 1;
  for (const auto& value : statement.value("bind", nlohmann::json::array())) {
    if (!bind_value(stmt, index++, value)) {
      sqlite3_finalize(stmt);
      return false;
    }
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) std::fprintf(stderr, "sql_batches: %s\n", sqlite3_errmsg(db));
  return rc == SQLITE_DONE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sql_batches DB PAGES.json\n");
    return 2;
  }
  std::ifstream in(argv[2]);
  const auto pages = nlohmann::json::parse(in, nullptr, false);
  if (pages.is_discarded() || !pages.is_array()) {
    std::fprintf(stderr, "sql_batches: %s is not a list of pages\n", argv[2]);
    return 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "sql_batches: cannot open %s\n", argv[1]);
    return 1;
  }
  sqlite3_exec(db, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr);
  const auto start = std::chrono::steady_clock::now();
  for (const auto& page : pages) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const auto& statement : page) {
      if (!run_statement(db, statement)) return 1;
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
  }
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  std::printf("%.0f\n", took.count());
  sqlite3_close(db);
  return 0;
}
