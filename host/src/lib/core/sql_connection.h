// One SQLite connection as the SQL service uses it: foreign keys off,
// defensive mode, extensions and fts3_tokenizer() off, and an authorizer that
// refuses ATTACH, load_extension() and pragmas that change the file, and
// keeps VACUUM INTO inside the application-data directory. Not thread-safe: the service drives
// each connection from its own worker.
//
//   auto db = SqlConnection::open(path, dirs);
//   auto rows = db->select_json("SELECT id FROM t WHERE name = ?", {"x"});  // "[{\"id\":1}]"
//   auto done = db->execute("INSERT INTO t(name) VALUES (?)", {"y"});
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app_dirs.h"
#include "result.h"

namespace quenfold {

struct ExecuteResult {
  int64_t rows_affected = 0;
  int64_t last_insert_id = 0;
};

struct BatchStatement {
  std::string sql;
  nlohmann::json bind = nlohmann::json::array();
};

// What a connection may do: a reader runs queries only (SQLite's query_only),
// and leaves the file's journal mode to the writer.
enum class SqlAccess { read_write, read_only };

class SqlConnection {
 public:
  static Result<std::unique_ptr<SqlConnection>> open(const std::filesystem::path& file,
                                                     const AppDirs& dirs,
                                                     SqlAccess access = SqlAccess::read_write);
  ~SqlConnection();
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;

  // The rows of every statement in `sql` as one JSON array of objects, one
  // property per result column.
  Result<std::string> select_json(const std::string& sql, const nlohmann::json& bind);
  Result<ExecuteResult> execute(const std::string& sql, const nlohmann::json& bind);
  // All statements inside one immediate transaction; rolled back on the
  // first error.
  Result<std::vector<ExecuteResult>> execute_batch(const std::vector<BatchStatement>& statements);
  // Whether a transaction a statement began ("BEGIN") is still open.
  bool in_transaction() const { return !sqlite3_get_autocommit(m_db); }

 private:
  SqlConnection(sqlite3* db, const AppDirs& dirs) : m_db(db), m_dirs(dirs) {}
  static int authorize(void* self, int action, const char* a, const char* b, const char* c,
                       const char* d);
  int authorize_attach(const char* file_name);

  // Runs each statement of `sql`; `on_row` sees the statement of each row.
  template <class OnRow>
  Status run(const std::string& sql, const nlohmann::json& bind, OnRow&& on_row);
  Error last_error(int code) const;

  sqlite3* m_db;
  AppDirs m_dirs;
  std::string m_denied;  // why the authorizer refused the current statement
  // True while a caller's statement is being compiled; SQLite's own
  // statements (VACUUM INTO's ATTACH) are compiled while one runs.
  bool m_preparing = false;
};

}  // namespace quenfold
