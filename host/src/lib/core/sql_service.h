// The SQL service behind the pages' SqlDatabase: database URLs
// ("sqlite:" + file name) resolve inside the application-data directory.
// Every database gets one writing connection driven by a worker thread of its
// own, so writes run in order and lastInsertId is the one of the statement
// that ran; and a few read-only connections, each on a worker of its own, so
// that queries a page issues together run side by side (the file is in WAL
// mode: readers never wait for the writer). A query goes to a reader only
// while the writer has nothing queued or running, so it always sees every
// write asked for before it; otherwise it queues behind those writes on the
// writer. Replies are JSON text, delivered on a worker thread.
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
#include <string_view>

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
  // Replies with the rows as a JSON array of objects. A single SELECT runs on
  // a reader when the writer is idle; anything else runs on the writer.
  void select(const std::string& url, std::string sql, nlohmann::json bind, Reply reply);
  // Replies with {"rowsAffected":n,"lastInsertId":m}.
  void execute(const std::string& url, std::string sql, nlohmann::json bind, Reply reply);
  // Replies with an array of {"rowsAffected","lastInsertId"}, one per statement.
  void execute_batch(const std::string& url, std::vector<BatchStatement> statements, Reply reply);
  // Closes every connection; replies once all are closed.
  void close_all(Reply reply);

  // The file a database URL names, confined to the application-data directory.
  Result<std::filesystem::path> resolve_url(const std::string& url) const;

  // Whether `sql` is one SELECT statement (comments and a final ";" aside),
  // which a read-only connection can answer. Anything else counts as not,
  // also what may well be a query (WITH, PRAGMA), and a SELECT that asks
  // about its own connection (last_insert_rowid(), changes()): the writer
  // answers those.
  static bool is_single_select(std::string_view sql);

 private:
  struct Database;
  struct Reader;
  std::shared_ptr<Database> find(const std::string& url);
  // A writer job does its work and returns what sends its reply.
  using WriterJob = std::function<std::function<void()>()>;
  // Posts a job to the database's writer. It counts as queued until its work
  // is done, and replies after that: a query its caller sends on receiving
  // the reply may go to a reader and sees what the job wrote.
  static void post_to_writer(const std::shared_ptr<Database>& database, WriterJob job);
  static void select_on_writer(const std::shared_ptr<Database>& database, const std::string& url,
                               std::string sql, nlohmann::json bind, Reply reply);

  AppDirs m_dirs;
  std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<Database>> m_databases;
};

}  // namespace quenfold
