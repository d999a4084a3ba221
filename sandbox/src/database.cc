/*
 * Wraps one SQLite connection in calls that throw. Database owns the handle, Statement owns one
 * prepared statement made through prepare, and Transaction brackets a unit of writes. Every
 * failure goes through fail, which appends the connection's latest error message. A Statement
 * keeps the raw connection pointer for its errors, so it must not outlive its Database.
 */
#include "database.h"

#include <stdexcept>
#include <utility>

namespace sandbox {

namespace {

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

Statement::Statement(sqlite3* db, std::string_view sql) : m_db(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr) !=
      SQLITE_OK) {
    fail(db, "prepare");
  }
}

Statement::~Statement() { sqlite3_finalize(m_statement); }

// The source's handle becomes null so that its destructor finalizes nothing; sqlite3_finalize
// treats null as a no-op.
Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_statement(std::exchange(other.m_statement, nullptr)) {}

Statement& Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK) fail(m_db, "bind");
  return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the viewed string may end before step runs.
  if (sqlite3_bind_text(m_statement, index, value.data(), static_cast<int>(value.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK) {
    fail(m_db, "bind");
  }
  return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
  if (sqlite3_bind_null(m_statement, index) != SQLITE_OK) fail(m_db, "bind");
  return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& value) {
  return value ? bind(index, std::string_view(*value)) : bind(index, std::nullopt);
}

Statement& Statement::bind(int index, const std::optional<std::int64_t>& value) {
  return value ? bind(index, *value) : bind(index, std::nullopt);
}

bool Statement::step() {
  int rc = sqlite3_step(m_statement);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // fail never returns, so no value follows it. SQLITE_BUSY and every other code besides ROW and
  // DONE throw.
  fail(m_db, "step");
}

void Statement::run() {
  while (step()) {
  }
}

std::int64_t Statement::integer(int column) const {
  return sqlite3_column_int64(m_statement, column);
}

std::string Statement::text(int column) const {
  const auto* text = sqlite3_column_text(m_statement, column);
  // A NULL column yields an empty string, the same as ''. Only is_null tells them apart.
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

Database::Database(const std::string& path) {
  // NOMUTEX drops SQLite's per-connection lock, so one connection must not be used by two threads
  // at once.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
    std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
    // sqlite3_open_v2 can hand back a handle even when it fails, and that handle still has to be
    // closed.
    sqlite3_close(m_db);
    throw std::runtime_error("cannot open the state database: " + message);
  }
  sqlite3_busy_timeout(m_db, 5000);
}

Database::~Database() { sqlite3_close(m_db); }

void Database::exec(std::string_view sql) {
  std::string text(sql);
  char* message = nullptr;
  if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = message ? message : "unknown error";
    sqlite3_free(message);
    throw std::runtime_error("exec: " + error);
  }
}

std::int64_t Database::last_insert_id() const { return sqlite3_last_insert_rowid(m_db); }

int Database::changes() const { return sqlite3_changes(m_db); }

// IMMEDIATE takes the write lock at BEGIN. A second writer is therefore met here, waiting up to
// the busy timeout, rather than at its first write.
Transaction::Transaction(Database& db) : m_db(db) { m_db.exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (!m_done) {
    try {
      m_db.exec("ROLLBACK");
    } catch (...) {
      // Nothing sensible is left to do while unwinding.
    }
  }
}

void Transaction::commit() {
  // m_done is set only after COMMIT succeeds, so a failed commit still gets a ROLLBACK from the
  // destructor.
  m_db.exec("COMMIT");
  m_done = true;
}

}  // namespace sandbox
