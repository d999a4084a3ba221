// The SQL service behind the pages' SqlDatabase: database URLs
// ("sqlite:" + file name) resolve inside the application-data directory;
// every database gets one connection driven by a worker thread of its own,
// so its statements run in order and lastInsertId is the one of the
// statement that ran. Replies are JSON text, delivered on the worker thread.
//
//   SqlService sql(dirs);
//   sql.load("sqlite:quenfold.db", reply);
//   sql.select("sqlite:quenfold.db", "SELECT 1 AS one", json::array(), reply);  // [{"one":1}]
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app_dirs.h"
#include "result.h"
#include "sql_connection.h"
#include "worker.h"

namespace quenfold {

class SqlService {
 public:
  using Reply = std::function<void(Result<std::string>)>;

  explicit SqlService(AppDirs dirs);
  ~SqlService();
  SqlService(const SqlService&) = delete;
  SqlService& operator=(const SqlService&) = delete;

  // Opens (creating file and directory) the database; replies with the URL.
  void load(const std::string& url, Reply reply);
  // Replies with the rows as a JSON array of objects.
  void select(const std::string& url, std::string sql, nlohmann::json bind, Reply reply);
  // Replies with {"rowsAffected":n,"lastInsertId":m}.
  void execute(const std::string& url, std::string sql, nlohmann::json bind, Reply reply);
  // Replies with an array of {"rowsAffected","lastInsertId"}, one per statement.
  void execute_batch(const std::string& url, std::vector<BatchStatement> statements, Reply reply);
  // Closes every connection; replies once all are closed.
  void close_all(Reply reply);

  // The file a database URL names, confined to the application-data directory.
  Result<std::filesystem::path> resolve_url(const std::string& url) const;

 private:
  struct Database;
  std::shared_ptr<Database> find(const std::string& url);

  AppDirs m_dirs;
  std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<Database>> m_databases;
};

}  // namespace quenfold
