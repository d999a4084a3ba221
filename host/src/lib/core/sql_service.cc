#include "sql_service.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

#include "json_text.h"

namespace fs = std::filesystem;

namespace quenfold {

// A read-only connection with the worker that drives it; the connection is
// opened by the reader's first query.
struct SqlService::Reader {
  std::unique_ptr<SqlConnection> connection;  // touched on the worker only
  size_t queued = 0;                          // guarded by Database::mutex
  Worker worker{"sql-read"};
};

// Members are destroyed bottom up: the workers finish their queues before
// the connections they drive close.
struct SqlService::Database {
  Database(fs::path file, AppDirs dirs, size_t reader_count)
      : file(std::move(file)), dirs(std::move(dirs)) {
    for (size_t i = 0; i < reader_count; ++i) readers.push_back(std::make_unique<Reader>());
  }

  const fs::path file;
  const AppDirs dirs;
  std::unique_ptr<SqlConnection> connection;  // the writer; touched on `worker` only
  std::atomic<bool> loaded = false;           // the writer's connection is open
  std::mutex mutex;
  size_t writer_queued = 0;  // jobs posted to the writer, not finished; guarded by mutex
  // The writer holds a transaction open that a caller began: queries go to
  // the writer, which sees its uncommitted rows. Guarded by mutex.
  bool writer_in_transaction = false;
  std::vector<std::unique_ptr<Reader>> readers;
  Worker worker{"sql"};
};

namespace {

// Readers per database: as many queries at once as the processor runs, and
// at least three, so that a page's quick reads do not wait behind its list's
// count and page (a page issues at most a handful together). An idle reader
// costs a thread; its connection opens only once it is needed.
size_t reader_count() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 3, 4); }

// Skips white space and comments from `i`; returns the index of the next
// character that is neither.
size_t skip_blank(std::string_view sql, size_t i) {
  while (i < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[i]))) {
      ++i;
    } else if (sql.substr(i, 2) == "--") {
      const size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (sql.substr(i, 2) == "/*") {
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else {
      break;
    }
  }
  return i;
}

std::string execute_result_json(const ExecuteResult& r) {
  std::string out = "{\"rowsAffected\":";
  append_json_number(out, r.rows_affected);
  out += ",\"lastInsertId\":";
  append_json_number(out, r.last_insert_id);
  out += '}';
  return out;
}

}  // namespace

SqlService::SqlService(AppDirs dirs) : m_dirs(std::move(dirs)) {}

SqlService::~SqlService() {
  std::lock_guard lock(m_mutex);
  m_databases.clear();  // each worker finishes its queue, then joins
}

Result<fs::path> SqlService::resolve_url(const std::string& url) const {
  constexpr std::string_view kPrefix = "sqlite:";
  if (!url.starts_with(kPrefix)) {
    return error("invalid database URL \"" + url + "\": it must start with \"sqlite:\"");
  }
  const std::string name = url.substr(kPrefix.size());
  if (name.empty()) return error("invalid database URL \"" + url + "\": no file name");
  auto confined = m_dirs.confine((m_dirs.data() / name).string());
  if (!confined || !is_within(*confined, resolve_path(m_dirs.data()))) {
    return error("the database file of \"" + url +
                 "\" must lie inside the application-data directory");
  }
  return *confined;
}

namespace {

// Functions that answer about the connection that runs them (the last row it
// inserted, the rows it changed): only the writer knows.
bool reports_connection_state(std::string_view word) {
  constexpr std::string_view kNames[] = {"last_insert_rowid", "changes", "total_changes"};
  for (const std::string_view name : kNames) {
    if (word.size() == name.size() &&
        std::equal(word.begin(), word.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool SqlService::is_single_select(std::string_view sql) {
  size_t i = skip_blank(sql, 0);
  constexpr std::string_view kSelect = "select";
  if (sql.size() - i < kSelect.size()) return false;
  for (size_t k = 0; k < kSelect.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(sql[i + k])) != kSelect[k]) return false;
  }
  i += kSelect.size();
  // Up to the end of the statement, past quoted names and literals, comments.
  while (i < sql.size()) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const size_t end = sql.find(close, i + 1);
      if (end == std::string_view::npos) return false;
      i = end + 1;  // a doubled quote reads as two literals in a row: same extent
    } else if (c == ';') {
      return skip_blank(sql, i + 1) == sql.size();
    } else if (sql.substr(i, 2) == "--" || sql.substr(i, 2) == "/*") {
      i = skip_blank(sql, i);
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const size_t start = i;
      while (i < sql.size() &&
             (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) {
        ++i;
      }
      if (reports_connection_state(sql.substr(start, i - start))) return false;
    } else {
      ++i;
    }
  }
  return true;
}

std::shared_ptr<SqlService::Database> SqlService::find(const std::string& url) {
  std::lock_guard lock(m_mutex);
  const auto it = m_databases.find(url);
  return it == m_databases.end() ? nullptr : it->second;
}

void SqlService::load(const std::string& url, Reply reply) {
  auto file = resolve_url(url);
  if (!file) return reply(file.error());
  std::shared_ptr<Database> database;
  {
    std::lock_guard lock(m_mutex);
    auto& slot = m_databases[url];
    if (!slot) slot = std::make_shared<Database>(*file, m_dirs, reader_count());
    database = slot;
  }
  post_to_writer(
      database, [database, url, path = *file, reply = std::move(reply)]() -> std::function<void()> {
        if (!database->connection) {
          std::error_code ec;
          fs::create_directories(path.parent_path(), ec);
          if (ec) {
            const std::string message =
                "cannot create " + path.parent_path().string() + ": " + ec.message();
            return [reply, message] { reply(error(message)); };
          }
          auto opened = SqlConnection::open(path, database->dirs);
          if (!opened) return [reply, failure = opened.error()] { reply(failure); };
          database->connection = std::move(*opened);
          database->loaded = true;
        }
        std::string out;
        append_json_string(out, url);
        return [reply, out] { reply(out); };
      });
}

void SqlService::post_to_writer(const std::shared_ptr<Database>& database, WriterJob job) {
  {
    std::lock_guard lock(database->mutex);
    ++database->writer_queued;
  }
  database->worker.post([database, job = std::move(job)] {
    auto send = job();
    {
      std::lock_guard lock(database->mutex);
      --database->writer_queued;
      database->writer_in_transaction =
          database->connection && database->connection->in_transaction();
    }
    send();
  });
}

namespace {

Error not_loaded(const std::string& url) { return error("database " + url + " is not loaded"); }

}  // namespace

void SqlService::select(const std::string& url, std::string sql, nlohmann::json bind, Reply reply) {
  auto database = find(url);
  if (!database) return reply(not_loaded(url));
  Reader* reader = nullptr;
  if (is_single_select(sql)) {
    std::lock_guard lock(database->mutex);
    if (database->writer_queued == 0 && !database->writer_in_transaction) {
      reader = std::min_element(database->readers.begin(), database->readers.end(),
                                [](const auto& a, const auto& b) { return a->queued < b->queued; })
                   ->get();
      ++reader->queued;
    }
  }
  if (!reader) return select_on_writer(database, url, std::move(sql), std::move(bind), reply);
  reader->worker.post([database, reader, url, sql = std::move(sql), bind = std::move(bind),
                       reply = std::move(reply)]() mutable {
    Result<std::string> rows = not_loaded(url);
    bool opened = true;
    if (database->loaded) {
      if (!reader->connection) {
        auto connection = SqlConnection::open(database->file, database->dirs, SqlAccess::read_only);
        if (connection) reader->connection = std::move(*connection);
        opened = static_cast<bool>(connection);
      }
      if (reader->connection) rows = reader->connection->select_json(sql, bind);
    }
    {
      std::lock_guard lock(database->mutex);
      --reader->queued;
    }
    // A reader that cannot open (the directory turned read-only since the
    // writer opened) leaves the query to the writer, which answered every
    // query before there were readers.
    if (!opened) return select_on_writer(database, url, std::move(sql), std::move(bind), reply);
    reply(std::move(rows));
  });
}

void SqlService::select_on_writer(const std::shared_ptr<Database>& database, const std::string& url,
                                  std::string sql, nlohmann::json bind, Reply reply) {
  post_to_writer(database,
                 [database, url, sql = std::move(sql), bind = std::move(bind),
                  reply = std::move(reply)]() -> std::function<void()> {
                   if (!database->connection) return [reply, url] { reply(not_loaded(url)); };
                   return [reply, rows = database->connection->select_json(sql, bind)] {
                     reply(rows);
                   };
                 });
}

void SqlService::execute(const std::string& url, std::string sql, nlohmann::json bind,
                         Reply reply) {
  auto database = find(url);
  if (!database) return reply(not_loaded(url));
  post_to_writer(database,
                 [database, url, sql = std::move(sql), bind = std::move(bind),
                  reply = std::move(reply)]() -> std::function<void()> {
                   if (!database->connection) return [reply, url] { reply(not_loaded(url)); };
                   auto result = database->connection->execute(sql, bind);
                   if (!result) return [reply, failure = result.error()] { reply(failure); };
                   return [reply, out = execute_result_json(*result)] { reply(out); };
                 });
}

void SqlService::execute_batch(const std::string& url, std::vector<BatchStatement> statements,
                               Reply reply) {
  auto database = find(url);
  if (!database) return reply(not_loaded(url));
  post_to_writer(database,
                 [database, url, statements = std::move(statements),
                  reply = std::move(reply)]() -> std::function<void()> {
                   if (!database->connection) return [reply, url] { reply(not_loaded(url)); };
                   auto results = database->connection->execute_batch(statements);
                   if (!results) return [reply, failure = results.error()] { reply(failure); };
                   std::string out = "[";
                   for (size_t i = 0; i < results->size(); ++i) {
                     if (i) out.push_back(',');
                     out += execute_result_json((*results)[i]);
                   }
                   out.push_back(']');
                   return [reply, out] { reply(out); };
                 });
}

void SqlService::close_all(Reply reply) {
  std::map<std::string, std::shared_ptr<Database>> closing;
  {
    std::lock_guard lock(m_mutex);
    closing.swap(m_databases);
  }
  if (closing.empty()) return reply(std::string("null"));
  // Every worker closes its connection after the jobs queued before; the
  // last one to finish sends the reply.
  size_t workers = 0;
  for (const auto& entry : closing) workers += 1 + entry.second->readers.size();
  auto remaining = std::make_shared<std::atomic<size_t>>(workers);
  auto shared_reply = std::make_shared<Reply>(std::move(reply));
  auto closed = [remaining, shared_reply] {
    if (--*remaining == 0) (*shared_reply)(std::string("null"));
  };
  for (auto& entry : closing) {
    auto database = entry.second;  // a copy the tasks can own
    for (auto& owned : database->readers) {
      Reader* reader = owned.get();
      reader->worker.post([database, reader, closed] {
        reader->connection.reset();
        closed();
      });
    }
    database->worker.post([database, closed] {
      database->loaded = false;
      database->connection.reset();
      closed();
    });
  }
}

}  // namespace quenfold
