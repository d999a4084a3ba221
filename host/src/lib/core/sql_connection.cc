#include "sql_connection.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "json_text.h"

namespace fs = std::filesystem;

namespace quenfold {
namespace {

// Owner of a prepared statement.
struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Why `dir` takes no new files ("cannot write in DIR: Read-only file
// system"), or nothing when it does (or is missing, which SQLite reports).
std::optional<std::string> refused_dir(const fs::path& dir) {
  if (::access(dir.c_str(), W_OK) == 0 || errno == ENOENT) return std::nullopt;
  return "cannot write in " + dir.string() + ": " + std::strerror(errno);
}

// SQLite's message, with the system's reason when the disk refused
// ("disk I/O error (No space left on device)"), which SQLite's own text
// does not tell.
std::string message_of(sqlite3* db) {
  std::string message = sqlite3_errmsg(db);
  const int primary = sqlite3_extended_errcode(db) & 0xff;
  const int os = sqlite3_system_errno(db);
  if (os != 0 && (primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN ||
                  primary == SQLITE_READONLY)) {
    const std::string reason = std::strerror(os);
    if (message.find(reason) == std::string::npos) message += " (" + reason + ")";
  }
  return message;
}

Status bind_values(sqlite3_stmt* stmt, const nlohmann::json& bind, size_t& next) {
  const int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= count; ++i, ++next) {
    if (next >= bind.size()) {
      return error("expected a bind value for parameter " + std::to_string(next + 1) + ", got " +
                   std::to_string(bind.size()));
    }
    const nlohmann::json& v = bind[next];
    int rc = SQLITE_OK;
    if (v.is_null()) {
      rc = sqlite3_bind_null(stmt, i);
    } else if (v.is_boolean()) {
      rc = sqlite3_bind_int(stmt, i, v.get<bool>() ? 1 : 0);
    } else if (v.is_number_integer() && !v.is_number_unsigned()) {
      rc = sqlite3_bind_int64(stmt, i, v.get<int64_t>());
    } else if (v.is_number_unsigned()) {
      const uint64_t u = v.get<uint64_t>();
      rc = u <= INT64_MAX ? sqlite3_bind_int64(stmt, i, static_cast<int64_t>(u))
                          : sqlite3_bind_double(stmt, i, static_cast<double>(u));
    } else if (v.is_number_float()) {
      rc = sqlite3_bind_double(stmt, i, v.get<double>());
    } else if (v.is_string()) {
      const auto& s = v.get_ref<const std::string&>();
      rc = sqlite3_bind_text64(stmt, i, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      return error("bind value " + std::to_string(next + 1) +
                   " must be a number, a string or null");
    }
    if (rc != SQLITE_OK) return error(sqlite3_errstr(rc));
  }
  return ok();
}

void append_column(std::string& out, sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      append_json_number(out, static_cast<int64_t>(sqlite3_column_int64(stmt, i)));
      break;
    case SQLITE_FLOAT:
      append_json_number(out, sqlite3_column_double(stmt, i));
      break;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      append_json_string(out, std::string_view(text, sqlite3_column_bytes(stmt, i)));
      break;
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
      const int size = sqlite3_column_bytes(stmt, i);
      out.push_back('[');
      for (int k = 0; k < size; ++k) {
        if (k) out.push_back(',');
        append_json_number(out, static_cast<int64_t>(data[k]));
      }
      out.push_back(']');
      break;
    }
    default:
      out += "null";
  }
}

}  // namespace

Result<std::unique_ptr<SqlConnection>> SqlConnection::open(const fs::path& file,
                                                           const AppDirs& dirs, SqlAccess access) {
  // Even reading needs writes beside the file (the write-ahead log and its
  // index): a directory that refuses them is named as the reason, instead of
  // a later "unable to open database file" about a file the user never sees.
  if (auto refused = refused_dir(file.parent_path())) return error(*refused);
  sqlite3* db = nullptr;
  // A reader opens the writer's file, never a new one in its place.
  const int create = access == SqlAccess::read_write ? SQLITE_OPEN_CREATE : 0;
  const int rc = sqlite3_open_v2(file.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | create | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? message_of(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return error(message + ": " + file.string());
  }
  std::unique_ptr<SqlConnection> connection(new SqlConnection(db, dirs));
  // Pages' SQL is less trusted than this program: no writes to the schema
  // table or raw pages, no native pointers through fts3_tokenizer(), no
  // extensions, and functions of the schema run only where they are safe.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_busy_timeout(db, 5000);
  if (access == SqlAccess::read_only) {
    // The authorizer installed below keeps pages from turning this off.
    sqlite3_exec(db, "PRAGMA foreign_keys = OFF; PRAGMA query_only = 1;", nullptr, nullptr,
                 nullptr);
  } else {
    sqlite3_exec(db, "PRAGMA foreign_keys = OFF; PRAGMA journal_mode = WAL;", nullptr, nullptr,
                 nullptr);
  }
  sqlite3_set_authorizer(db, &SqlConnection::authorize, connection.get());
  return connection;
}

SqlConnection::~SqlConnection() { sqlite3_close_v2(m_db); }

namespace {

// Pragmas a statement may give a value (or a table name). Reading any pragma
// is allowed; setting one that changes the file's layout, its journal, its
// durability or the schema's safety is not.
bool pragma_may_take_argument(std::string_view name) {
  static constexpr std::string_view allowed[] = {
      "analysis_limit",    "busy_timeout",     "cache_size",      "defer_foreign_keys",
      "foreign_key_check", "foreign_key_list", "foreign_keys",    "index_info",
      "index_list",        "index_xinfo",      "integrity_check", "optimize",
      "quick_check",       "table_info",       "table_list",      "table_xinfo",
      "temp_store",        "wal_checkpoint",
  };
  for (std::string_view a : allowed) {
    if (a.size() == name.size() && std::equal(a.begin(), a.end(), name.begin(), [](char x, char y) {
          return x == std::tolower(static_cast<unsigned char>(y));
        })) {
      return true;
    }
  }
  return false;
}

bool names_function(const char* name, std::string_view wanted) {
  return name && sqlite3_stricmp(name, std::string(wanted).c_str()) == 0;
}

}  // namespace

int SqlConnection::authorize(void* self, int action, const char* a, const char* b, const char*,
                             const char*) {
  auto* connection = static_cast<SqlConnection*>(self);
  switch (action) {
    case SQLITE_ATTACH:
      return connection->authorize_attach(a);
    case SQLITE_DETACH:
      // Only VACUUM INTO detaches, and it does so while it runs.
      if (connection->m_preparing) {
        connection->m_denied = "DETACH is not available";
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    case SQLITE_PRAGMA:
      if (b && a && !pragma_may_take_argument(a)) {
        connection->m_denied = std::string("PRAGMA ") + a + " cannot be changed";
        return SQLITE_DENY;
      }
      if (a && sqlite3_stricmp(a, "writable_schema") == 0) {
        connection->m_denied = "PRAGMA writable_schema is not available";
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      // b is the function's name.
      if (names_function(b, "load_extension") || names_function(b, "fts3_tokenizer")) {
        connection->m_denied = std::string(b) + "() is not available";
        return SQLITE_DENY;
      }
      return SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

int SqlConnection::authorize_attach(const char* file_name) {
  const std::string file = file_name ? file_name : "";
  if (!file_name) {
    m_denied = "ATTACH needs a literal file name";
    return SQLITE_DENY;
  }
  // VACUUM INTO attaches its target while it runs; statements written by a
  // caller may not attach anything. Files outside the application-data
  // directory (where the database and its snapshots live) are refused either
  // way.
  if (!file.empty() && file != ":memory:") {
    const auto confined = m_dirs.confine(file);
    if (!confined || !is_within(*confined, resolve_path(m_dirs.data()))) {
      m_denied =
          "cannot attach or write a database file outside the application-data directory: " + file;
      return SQLITE_DENY;
    }
  }
  if (m_preparing) {
    m_denied = "ATTACH is not available";
    return SQLITE_DENY;
  }
  // VACUUM INTO a directory that takes no new files: that is the reason to
  // give, not SQLite's "unable to open database" with the errno of its last
  // attempt (ENOENT from opening the missing file read-only).
  if (!file.empty() && file != ":memory:") {
    if (auto refused = refused_dir(fs::path(file).parent_path())) {
      m_denied = *refused;
      return SQLITE_DENY;
    }
  }
  return SQLITE_OK;
}

Error SqlConnection::last_error(int code) const {
  if (code == SQLITE_AUTH && !m_denied.empty()) return error(m_denied);
  return error(message_of(m_db));
}

template <class OnRow>
Status SqlConnection::run(const std::string& sql, const nlohmann::json& bind, OnRow&& on_row) {
  if (!bind.is_array()) return error("bind values must be an array");
  m_denied.clear();
  const char* tail = sql.c_str();
  const char* end = sql.c_str() + sql.size();
  size_t next_bind = 0;
  int index = 0;
  while (tail < end) {
    sqlite3_stmt* raw = nullptr;
    m_preparing = true;
    int rc = sqlite3_prepare_v2(m_db, tail, static_cast<int>(end - tail), &raw, &tail);
    m_preparing = false;
    if (rc != SQLITE_OK) return last_error(rc);
    Statement stmt(raw);
    if (!stmt) continue;  // white space or a comment
    if (auto bound = bind_values(stmt.get(), bind, next_bind); !bound) return bound;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) on_row(stmt.get(), index);
    ++index;
    if (rc != SQLITE_DONE) return last_error(rc);
  }
  if (next_bind < bind.size()) {
    return error("too many bind values: the statement takes " + std::to_string(next_bind) +
                 ", got " + std::to_string(bind.size()));
  }
  return ok();
}

Result<std::string> SqlConnection::select_json(const std::string& sql, const nlohmann::json& bind) {
  std::string out = "[";
  int names_of = -1;
  std::vector<std::string> keys;  // pre-encoded "name": per column
  bool first_row = true;
  auto status = run(sql, bind, [&](sqlite3_stmt* stmt, int index) {
    const int columns = sqlite3_column_count(stmt);
    if (index != names_of) {
      names_of = index;
      keys.clear();
      for (int i = 0; i < columns; ++i) {
        std::string key;
        append_json_string(key, sqlite3_column_name(stmt, i));
        key.push_back(':');
        keys.push_back(std::move(key));
      }
    }
    if (!first_row) out.push_back(',');
    first_row = false;
    out.push_back('{');
    for (int i = 0; i < columns; ++i) {
      if (i) out.push_back(',');
      out += keys[i];
      append_column(out, stmt, i);
    }
    out.push_back('}');
  });
  if (!status) return status.error();
  out.push_back(']');
  return out;
}

Result<ExecuteResult> SqlConnection::execute(const std::string& sql, const nlohmann::json& bind) {
  const int64_t before = sqlite3_total_changes64(m_db);
  auto status = run(sql, bind, [](sqlite3_stmt*, int) {});
  if (!status) return status.error();
  return ExecuteResult{sqlite3_total_changes64(m_db) - before, sqlite3_last_insert_rowid(m_db)};
}

Result<std::vector<ExecuteResult>> SqlConnection::execute_batch(
    const std::vector<BatchStatement>& statements) {
  if (sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return error(message_of(m_db));
  }
  std::vector<ExecuteResult> results;
  results.reserve(statements.size());
  for (const BatchStatement& statement : statements) {
    auto result = execute(statement.sql, statement.bind);
    if (!result) {
      if (!sqlite3_get_autocommit(m_db)) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
      }
      return result.error();
    }
    results.push_back(*result);
  }
  if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    Error failure = error(message_of(m_db));
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return failure;
  }
  return results;
}

}  // namespace quenfold
