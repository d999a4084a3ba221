#include "sql_service.h"

#include <atomic>

#include "json_text.h"

namespace fs = std::filesystem;

namespace quenfold {

struct SqlService::Database {
  std::unique_ptr<SqlConnection> connection;  // touched on the worker only
  Worker worker{"sql"};
};

namespace {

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
    if (!slot) slot = std::make_shared<Database>();
    database = slot;
  }
  database->worker.post([dirs = m_dirs, database, url, path = *file, reply = std::move(reply)] {
    if (!database->connection) {
      std::error_code ec;
      fs::create_directories(path.parent_path(), ec);
      if (ec)
        return reply(error("cannot create " + path.parent_path().string() + ": " + ec.message()));
      auto opened = SqlConnection::open(path, dirs);
      if (!opened) return reply(opened.error());
      database->connection = std::move(*opened);
    }
    std::string out;
    append_json_string(out, url);
    reply(out);
  });
}

namespace {

Error not_loaded(const std::string& url) { return error("database " + url + " is not loaded"); }

}  // namespace

void SqlService::select(const std::string& url, std::string sql, nlohmann::json bind, Reply reply) {
  auto database = find(url);
  if (!database) return reply(not_loaded(url));
  database->worker.post(
      [database, url, sql = std::move(sql), bind = std::move(bind), reply = std::move(reply)] {
        if (!database->connection) return reply(not_loaded(url));
        reply(database->connection->select_json(sql, bind));
      });
}

void SqlService::execute(const std::string& url, std::string sql, nlohmann::json bind,
                         Reply reply) {
  auto database = find(url);
  if (!database) return reply(not_loaded(url));
  database->worker.post(
      [database, url, sql = std::move(sql), bind = std::move(bind), reply = std::move(reply)] {
        if (!database->connection) return reply(not_loaded(url));
        auto result = database->connection->execute(sql, bind);
        if (!result) return reply(result.error());
        reply(execute_result_json(*result));
      });
}

void SqlService::execute_batch(const std::string& url, std::vector<BatchStatement> statements,
                               Reply reply) {
  auto database = find(url);
  if (!database) return reply(not_loaded(url));
  database->worker.post(
      [database, url, statements = std::move(statements), reply = std::move(reply)] {
        if (!database->connection) return reply(not_loaded(url));
        auto results = database->connection->execute_batch(statements);
        if (!results) return reply(results.error());
        std::string out = "[";
        for (size_t i = 0; i < results->size(); ++i) {
          if (i) out.push_back(',');
          out += execute_result_json((*results)[i]);
        }
        out.push_back(']');
        reply(out);
      });
}

void SqlService::close_all(Reply reply) {
  std::map<std::string, std::shared_ptr<Database>> closing;
  {
    std::lock_guard lock(m_mutex);
    closing.swap(m_databases);
  }
  if (closing.empty()) return reply(std::string("null"));
  // The last worker to close its connection sends the reply.
  auto remaining = std::make_shared<std::atomic<size_t>>(closing.size());
  auto shared_reply = std::make_shared<Reply>(std::move(reply));
  for (auto& entry : closing) {
    auto database = entry.second;  // a copy the task can own
    database->worker.post([database, remaining, shared_reply] {
      database->connection.reset();
      if (--*remaining == 0) (*shared_reply)(std::string("null"));
    });
  }
}

}  // namespace quenfold
