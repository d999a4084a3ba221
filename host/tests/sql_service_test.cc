#include "sql_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace quenfold {
namespace {

class SqlServiceTest : public ::testing::Test {
 protected:
  SqlServiceTest()
      : dirs(AppDirs::under({home.path() / "data", home.path() / "config", home.path() / "cache"},
                            "com.quenfold.app")),
        sql(dirs) {}

  // Runs one service call and waits for its reply.
  template <class Start>
  Result<std::string> wait(Start start) {
    auto promise = std::make_shared<std::promise<Result<std::string>>>();
    auto future = promise->get_future();
    start([promise](Result<std::string> r) { promise->set_value(std::move(r)); });
    return future.get();
  }
  Result<std::string> load(const std::string& url) {
    return wait([&](auto reply) { sql.load(url, reply); });
  }
  Result<std::string> select(const std::string& url, const std::string& q,
                             json bind = json::array()) {
    return wait([&](auto reply) { sql.select(url, q, bind, reply); });
  }
  Result<std::string> execute(const std::string& url, const std::string& q,
                              json bind = json::array()) {
    return wait([&](auto reply) { sql.execute(url, q, bind, reply); });
  }
  std::string value(const Result<std::string>& r) { return r ? *r : "error: " + r.error().message; }

  testing::TempDir home;
  AppDirs dirs;
  SqlService sql;
};

constexpr const char* kDb = "sqlite:quenfold.db";

TEST_F(SqlServiceTest, LoadCreatesTheFileAndItsDirectoryInTheDataDirectory) {
  EXPECT_EQ(value(load(kDb)), "\"sqlite:quenfold.db\"");
  EXPECT_TRUE(fs::exists(dirs.data() / "quenfold.db"));
  EXPECT_EQ(value(select(kDb, "PRAGMA foreign_keys")), "[{\"foreign_keys\":0}]");
}

TEST_F(SqlServiceTest, RefusesDatabaseUrlsOutsideTheDataDirectory) {
  for (const char* url : {"sqlite:../escape.db", "sqlite:/tmp/x.db", "sqlite:", "file:x.db"}) {
    EXPECT_FALSE(load(url)) << url;
  }
  EXPECT_FALSE(fs::exists(home.path() / "data" / "escape.db"));
}

TEST_F(SqlServiceTest, ReportsLastInsertIdOfItsOwnStatement) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(load("sqlite:other.db"));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
  ASSERT_TRUE(execute("sqlite:other.db", "CREATE TABLE o (id INTEGER PRIMARY KEY)"));
  ASSERT_TRUE(execute("sqlite:other.db", "INSERT INTO o (id) VALUES (500)"));
  EXPECT_EQ(value(execute(kDb, "INSERT INTO t (v) VALUES (?)", {"a"})),
            "{\"rowsAffected\":1,\"lastInsertId\":1}");
  // An insert on another database does not leak into this one's id.
  ASSERT_TRUE(execute("sqlite:other.db", "INSERT INTO o (id) VALUES (900)"));
  EXPECT_EQ(value(execute(kDb, "UPDATE t SET v = 'b'")), "{\"rowsAffected\":1,\"lastInsertId\":1}");
  EXPECT_EQ(value(execute(kDb, "INSERT INTO t (v) VALUES ('c'), ('d')")),
            "{\"rowsAffected\":2,\"lastInsertId\":3}");
  EXPECT_EQ(value(execute(kDb, "CREATE TABLE later (x)")),
            "{\"rowsAffected\":0,\"lastInsertId\":3}");
  // Asked as a query, the writer answers: a reader never inserted anything.
  EXPECT_EQ(value(select(kDb, "SELECT last_insert_rowid() AS id, changes() AS n")),
            "[{\"id\":3,\"n\":2}]");
}

TEST_F(SqlServiceTest, ErrorsCarrySqlitesMessage) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE u (code TEXT UNIQUE NOT NULL)"));
  ASSERT_TRUE(execute(kDb, "INSERT INTO u VALUES ('a')"));
  const std::pair<Result<std::string>, const char*> cases[] = {
      {select(kDb, "SELECT * FROM nope"), "no such table: nope"},
      {execute(kDb, "INSERT INTO u VALUES ('a')"), "UNIQUE constraint failed: u.code"},
      {execute(kDb, "INSERT INTO u VALUES (NULL)"), "NOT NULL constraint failed: u.code"},
      {execute(kDb, "SELEC 1"), "near \"SELEC\": syntax error"},
      {select(kDb, "SELECT ?", json::array()), "expected a bind value for parameter 1, got 0"},
      {select(kDb, "SELECT 1", {1}), "too many bind values: the statement takes 0, got 1"},
      {select(kDb, "SELECT ?", {json::object()}),
       "bind value 1 must be a number, a string or null"},
      {select("sqlite:never.db", "SELECT 1"), "database sqlite:never.db is not loaded"},
  };
  for (const auto& [result, message] : cases) {
    ASSERT_FALSE(result) << message;
    EXPECT_EQ(result.error().message, message);
  }
}

TEST_F(SqlServiceTest, RowsArriveAsJsonWithEveryColumnType) {
  ASSERT_TRUE(load(kDb));
  EXPECT_EQ(value(select(kDb,
                         "SELECT 1 AS i, 2.5 AS r, 'a\"b\\c\n' AS t, NULL AS n, x'00ff' AS b, "
                         "? AS bound, ? AS big, ? AS flag",
                         {"caf\xC3\xA9", 9007199254740993LL, true})),
            "[{\"i\":1,\"r\":2.5,\"t\":\"a\\\"b\\\\c\\n\",\"n\":null,\"b\":[0,255],"
            "\"bound\":\"caf\xC3\xA9\",\"big\":9007199254740993,\"flag\":1}]");
  EXPECT_EQ(value(select(kDb, "SELECT CAST(x'ff41' AS TEXT) AS bad")),
            "[{\"bad\":\"\xEF\xBF\xBD"
            "A\"}]");
  EXPECT_EQ(value(select(kDb, "SELECT 1 AS x WHERE 0")), "[]");
}

TEST_F(SqlServiceTest, RunsEveryStatementOfAScript) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE a (x); CREATE TABLE b (y); -- done\n"));
  EXPECT_EQ(value(execute(kDb, "INSERT INTO a VALUES (?); INSERT INTO b VALUES (?);", {1, 2})),
            "{\"rowsAffected\":2,\"lastInsertId\":1}");
  EXPECT_EQ(value(select(kDb, "SELECT x FROM a; SELECT y FROM b")), "[{\"x\":1},{\"y\":2}]");
}

TEST_F(SqlServiceTest, BatchesCommitTogetherOrNotAtAll) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE u (id INTEGER PRIMARY KEY, code TEXT UNIQUE)"));
  auto batch = [&](std::vector<BatchStatement> statements) {
    return wait([&](auto reply) { sql.execute_batch(kDb, statements, reply); });
  };
  EXPECT_EQ(value(batch({{"INSERT INTO u (code) VALUES (?)", {"a"}},
                         {"INSERT INTO u (code) VALUES (?)", {"b"}}})),
            "[{\"rowsAffected\":1,\"lastInsertId\":1},{\"rowsAffected\":1,\"lastInsertId\":2}]");
  const auto failed =
      batch({{"INSERT INTO u (code) VALUES ('c')"}, {"INSERT INTO u (code) VALUES ('a')"}});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "UNIQUE constraint failed: u.code");
  EXPECT_EQ(value(select(kDb, "SELECT group_concat(code) AS codes FROM u")),
            "[{\"codes\":\"a,b\"}]");
  // The connection is usable (no transaction left open) after the failure.
  EXPECT_TRUE(execute(kDb, "INSERT INTO u (code) VALUES ('d')"));
}

// Every way SQL alone could name a file: none creates, attaches or writes one
// outside the application-data directory, and none replaces a file in it.
TEST_F(SqlServiceTest, SqlCannotCreateAttachOrWriteFilesOutsideTheDataDirectory) {
  ASSERT_TRUE(load(kDb));
  const fs::path outside_dir = home.path() / "outside";
  fs::create_directories(outside_dir);
  fs::create_directories(dirs.config());
  fs::create_directories(dirs.cache());
  fs::create_symlink(outside_dir, dirs.data() / "link");
  { std::ofstream(dirs.data() / "auth.json") << R"({"tvn_token":"t"})"; }
  const std::string outside = (outside_dir / "stolen.db").string();
  const std::string data = dirs.data().string();
  const auto quoted = [](const std::string& text) { return "'" + text + "'"; };

  const std::string kOutside = "outside the application-data directory";
  struct Case {
    std::string sql;
    json bind;
    std::string answer;  // "ran", or a part of the refusal
  };
  const Case cases[] = {
      {"ATTACH DATABASE " + quoted(outside) + " AS x", json::array(), kOutside},
      {"ATTACH DATABASE 'relative.db' AS r", json::array(), kOutside},
      {"ATTACH DATABASE " + quoted(data + "/../../outside/stolen.db") + " AS y", json::array(),
       kOutside},
      {"ATTACH DATABASE " + quoted("file:" + outside + "?mode=rwc") + " AS u", json::array(),
       kOutside},
      {"ATTACH DATABASE ? AS p", {outside}, "ATTACH needs a literal file name"},
      {"ATTACH DATABASE " + quoted(data + "/side.db") + " AS s", json::array(),
       "ATTACH is not available"},
      {"ATTACH DATABASE ':memory:' AS scratch", json::array(), "ATTACH is not available"},
      {"ATTACH DATABASE '' AS scratch", json::array(), "ATTACH is not available"},
      {"VACUUM INTO " + quoted(outside), json::array(), kOutside},
      {"VACUUM INTO ?", {outside}, kOutside},
      {"VACUUM INTO " + quoted(outside_dir.string()) + " || '/joined.db'", json::array(), kOutside},
      {"VACUUM INTO " + quoted("file:" + outside), json::array(), kOutside},
      {"VACUUM INTO " + quoted(data + "/link/through-link.db"), json::array(), kOutside},
      {"VACUUM INTO " + quoted((dirs.config() / "copy.db").string()), json::array(), kOutside},
      {"VACUUM INTO " + quoted((dirs.cache() / "copy.db").string()), json::array(), kOutside},
      {"VACUUM INTO " + quoted("relative.db"), json::array(), kOutside},
      // Inside: a new file only, never over the live database or the session.
      {"VACUUM INTO " + quoted(data + "/snapshot.db"), json::array(), "ran"},
      {"VACUUM INTO " + quoted(data + "/quenfold.db"), json::array(), "output file already exists"},
      {"VACUUM INTO " + quoted(data + "/auth.json"), json::array(), "file is not a database"},
      // Helpers that read or write files, and code loaded from one.
      {"SELECT load_extension('libm.so.6')", json::array(), "load_extension"},
      {"SELECT writefile(" + quoted(outside) + ", 'x')", json::array(), "no such function"},
      {"SELECT readfile('/etc/passwd')", json::array(), "no such function"},
      {"CREATE VIRTUAL TABLE temp.c USING csv(filename=" + quoted(outside) + ")", json::array(),
       "no such module: csv"},
      {"CREATE VIRTUAL TABLE temp.z USING zipfile(" + quoted(outside) + ")", json::array(),
       "no such module: zipfile"},
      {"SELECT fts3_tokenizer('simple', x'4141414141414141')", json::array(), "fts3_tokenizer"},
      // Full-text tables keep their data inside the database file.
      {"CREATE VIRTUAL TABLE f5 USING fts5(body)", json::array(), "ran"},
      {"CREATE VIRTUAL TABLE temp.f3 USING fts3(a, tokenize=simple)", json::array(), "ran"},
      {"CREATE VIRTUAL TABLE f4 USING fts4(a, tokenize=porter)", json::array(), "ran"},
      // Pragmas that would move temporary files or change the file's own journal.
      {"PRAGMA temp_store_directory = " + quoted(outside_dir.string()), json::array(),
       "PRAGMA temp_store_directory cannot be changed"},
      {"PRAGMA data_store_directory = " + quoted(outside_dir.string()), json::array(),
       "PRAGMA data_store_directory cannot be changed"},
      {"PRAGMA main.journal_mode = DELETE", json::array(), "PRAGMA journal_mode cannot be changed"},
      {"PRAGMA journal_mode = OFF", json::array(), "PRAGMA journal_mode cannot be changed"},
      {"PRAGMA writable_schema = 1", json::array(), "PRAGMA writable_schema"},
      {"PRAGMA wal_checkpoint(TRUNCATE)", json::array(), "ran"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    const auto result = execute(kDb, c.sql, c.bind);
    if (c.answer == "ran") {
      EXPECT_TRUE(result) << result.error().message;
    } else {
      ASSERT_FALSE(result);
      EXPECT_NE(result.error().message.find(c.answer), std::string::npos) << result.error().message;
    }
  }
  // Raw pages stay out of reach where the build has them at all.
  EXPECT_FALSE(execute(kDb, "UPDATE sqlite_dbpage SET data = zeroblob(4096) WHERE pgno = 1"));
  EXPECT_EQ(value(select(kDb, "PRAGMA integrity_check")), "[{\"integrity_check\":\"ok\"}]");

  // Nothing appeared outside the data directory; inside, only the snapshot.
  EXPECT_TRUE(fs::is_empty(outside_dir));
  EXPECT_TRUE(fs::is_empty(dirs.config()));
  EXPECT_TRUE(fs::is_empty(dirs.cache()));
  EXPECT_FALSE(fs::exists(dirs.data() / "side.db"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "relative.db"));
  EXPECT_TRUE(fs::exists(dirs.data() / "snapshot.db"));
  std::ifstream session(dirs.data() / "auth.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(session), {}), R"({"tvn_token":"t"})");
  // A quote in the directory name arrives doubled in the statement.
  fs::create_directories(dirs.data() / "it's");
  EXPECT_TRUE(execute(kDb, "VACUUM INTO '" + data + "/it''s/backup.db'"));
  EXPECT_TRUE(fs::exists(dirs.data() / "it's" / "backup.db"));
}

// What a hostile page could try with SQL alone: plant a native pointer, rewrite
// the schema table, load code, or change how the file is laid out or synced.
TEST_F(SqlServiceTest, RefusesWhatPagesNeverNeed) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE t (x)"));
  const char* refused[] = {
      "SELECT fts3_tokenizer('simple', x'4141414141414141')",
      "SELECT fts3_tokenizer('simple')",
      "SELECT load_extension('libm.so.6')",
      "PRAGMA writable_schema = 1",
      "PRAGMA writable_schema = RESET",
      "PRAGMA journal_mode = OFF",
      "PRAGMA synchronous = OFF",
      "PRAGMA page_size = 512",
      "PRAGMA auto_vacuum = FULL",
      "PRAGMA schema_version = 1",
      "PRAGMA locking_mode = EXCLUSIVE",
      "PRAGMA trusted_schema = 1",
      "PRAGMA temp_store_directory = '/tmp'",
      "DETACH DATABASE main",
  };
  for (const char* sql_text : refused) EXPECT_FALSE(execute(kDb, sql_text)) << sql_text;
  // With the tokenizer function refused, a tokenizer table still works.
  EXPECT_TRUE(execute(kDb, "CREATE VIRTUAL TABLE temp.f USING fts3(a, tokenize=simple)"));
  // Defensive mode: the schema table and raw pages stay read-only.
  EXPECT_FALSE(execute(kDb, "UPDATE sqlite_master SET sql = 'x' WHERE name = 't'"));
  EXPECT_EQ(value(select(kDb, "PRAGMA integrity_check")), "[{\"integrity_check\":\"ok\"}]");

  // What the client's own SQL and its tests use stays available.
  const char* allowed[] = {
      "PRAGMA quick_check",
      "PRAGMA integrity_check",
      "PRAGMA foreign_key_check",
      "PRAGMA table_info(t)",
      "PRAGMA index_list(t)",
      "PRAGMA foreign_key_list(t)",
      "PRAGMA journal_mode",
      "PRAGMA foreign_keys = OFF",
      "SELECT name FROM sqlite_master WHERE type = 'table'",
      "SELECT json_extract('{\"a\":1}', '$.a'), lower('X'), printf('%d', 1)",
      "CREATE TABLE u (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT)",
      "CREATE UNIQUE INDEX u_v ON u (v) WHERE v IS NOT NULL",
      "ALTER TABLE u ADD COLUMN w TEXT",
      "BEGIN; INSERT INTO u (v) VALUES ('a'); COMMIT",
      "DROP INDEX u_v",
  };
  for (const char* sql_text : allowed) EXPECT_TRUE(execute(kDb, sql_text)) << sql_text;
}

TEST_F(SqlServiceTest, CloseAllClosesEveryConnectionUntilLoadedAgain) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE t (x)"));
  EXPECT_EQ(value(wait([&](auto reply) { sql.close_all(reply); })), "null");
  EXPECT_FALSE(select(kDb, "SELECT 1"));
  // The file can be replaced while closed, and a new load sees the new file.
  fs::remove(dirs.data() / "quenfold.db");
  ASSERT_TRUE(load(kDb));
  EXPECT_EQ(value(select(kDb, "SELECT count(*) AS n FROM sqlite_master")), "[{\"n\":0}]");
}

// The files a staged import replaces may not stay open anywhere once every
// connection is closed: not by the writer, nor by any reader.
TEST_F(SqlServiceTest, CloseAllLeavesNoConnectionOnTheFile) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE t (x)"));
  // Queries sent together spread over the readers, which open their own.
  std::vector<std::future<Result<std::string>>> queries;
  for (int i = 0; i < 8; ++i) {
    auto promise = std::make_shared<std::promise<Result<std::string>>>();
    queries.push_back(promise->get_future());
    sql.select(kDb, "SELECT count(*) AS n FROM t", json::array(),
               [promise](Result<std::string> r) { promise->set_value(std::move(r)); });
  }
  for (auto& query : queries) ASSERT_TRUE(query.get());
  const auto open_on_database = [&] {
    std::vector<std::string> open;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      const auto target = fs::read_symlink(fd.path(), ec).string();
      if (!ec && target.find("quenfold.db") != std::string::npos) open.push_back(target);
    }
    return open;
  };
  ASSERT_FALSE(open_on_database().empty());
  EXPECT_EQ(value(wait([&](auto reply) { sql.close_all(reply); })), "null");
  EXPECT_EQ(open_on_database(), std::vector<std::string>{});
}

// A reader that cannot open the file leaves the query to the writer, which
// still holds it; it never answers from an empty file of its own.
TEST_F(SqlServiceTest, QueriesAReaderCannotOpenGoToTheWriter) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE t (x); INSERT INTO t VALUES (7)"));
  fs::remove(dirs.data() / "quenfold.db");
  EXPECT_EQ(value(select(kDb, "SELECT x FROM t")), "[{\"x\":7}]");
  EXPECT_FALSE(fs::exists(dirs.data() / "quenfold.db"));
}

// Queries run on read-only connections while the writer is idle. Whatever
// connection answers, a query sees every write sent before it: one whose
// reply came back, and one still queued.
TEST_F(SqlServiceTest, QueriesSeeEveryWriteSentBeforeThem) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
  for (int i = 1; i <= 100; ++i) {
    ASSERT_TRUE(execute(kDb, "INSERT INTO t (v) VALUES ('answered')"));
    // Sent without waiting for its reply, right before the query.
    sql.execute(kDb, "UPDATE t SET v = 'queued' WHERE id = ?", {i}, [](Result<std::string>) {});
    ASSERT_EQ(value(select(kDb, "SELECT count(*) AS n, max(v) AS v FROM t WHERE id = ?", {i})),
              "[{\"n\":1,\"v\":\"queued\"}]")
        << "row " << i;
  }
}

// Writes from one thread and queries from another: no write is lost, and a
// query never sees less than the query before it (no reader answers from an
// older snapshot).
TEST_F(SqlServiceTest, ConcurrentReadsNeitherLoseWritesNorGoBackInTime) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE t (id INTEGER PRIMARY KEY)"));
  constexpr int kWrites = 300;
  std::thread writer([&] {
    for (int i = 0; i < kWrites; ++i) ASSERT_TRUE(execute(kDb, "INSERT INTO t DEFAULT VALUES"));
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      int64_t seen = 0;
      for (int i = 0; i < 200; ++i) {
        auto rows = select(kDb, "SELECT count(*) AS n FROM t");
        ASSERT_TRUE(rows) << rows.error().message;
        const int64_t n = json::parse(*rows)[0]["n"].get<int64_t>();
        ASSERT_GE(n, seen);
        seen = n;
      }
    });
  }
  writer.join();
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(value(select(kDb, "SELECT count(*) AS n FROM t")),
            "[{\"n\":" + std::to_string(kWrites) + "}]");
}

// A transaction a caller began stays with the writer: its own queries see
// its rows, and only its end shows the outcome to everyone.
TEST_F(SqlServiceTest, QueriesInsideAnOpenTransactionSeeItsRows) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE t (x)"));
  ASSERT_TRUE(execute(kDb, "BEGIN"));
  ASSERT_TRUE(execute(kDb, "INSERT INTO t VALUES (1)"));
  EXPECT_EQ(value(select(kDb, "SELECT count(*) AS n FROM t")), "[{\"n\":1}]");
  ASSERT_TRUE(execute(kDb, "ROLLBACK"));
  EXPECT_EQ(value(select(kDb, "SELECT count(*) AS n FROM t")), "[{\"n\":0}]");
}

TEST(SqlServiceRouting, TellsASingleSelectFromEverythingElse) {
  const std::pair<const char*, bool> cases[] = {
      {"SELECT 1", true},
      {"  select x FROM t;  ", true},
      {"-- lead\n/* c */ SELECT 1; -- trail", true},
      {"SELECT 'a;b', \"c;d\", [e;f], `g;h` FROM t", true},
      {"SELECT 'it''s; here'", true},
      {"SELECT 1; SELECT 2", false},
      {"SELECT 1; DELETE FROM t", false},
      {"SELECT '; --' ; DELETE FROM t", false},
      {"SELECT 'unterminated; DELETE FROM t", false},
      {"INSERT INTO t VALUES (1)", false},
      {"WITH x AS (SELECT 1) SELECT * FROM x", false},
      {"PRAGMA quick_check", false},
      {"SELECT last_insert_rowid() AS id", false},
      {"select Changes() AS n, total_changes()", false},
      {"SELECT 'last_insert_rowid()', changes_made FROM t", true},
      {"SELEC 1", false},
      {"", false},
  };
  for (const auto& [text, single] : cases) {
    EXPECT_EQ(SqlService::is_single_select(text), single) << text;
  }
}

TEST_F(SqlServiceTest, ReadOnlyConnectionsRefuseWritesAndKeepThatSetting) {
  ASSERT_TRUE(load(kDb));
  ASSERT_TRUE(execute(kDb, "CREATE TABLE t (x)"));
  auto reader = SqlConnection::open(dirs.data() / "quenfold.db", dirs, SqlAccess::read_only);
  ASSERT_TRUE(reader) << reader.error().message;
  EXPECT_FALSE((*reader)->execute("INSERT INTO t VALUES (1)", json::array()));
  const auto unset = (*reader)->execute("PRAGMA query_only = 0", json::array());
  ASSERT_FALSE(unset);
  EXPECT_EQ(unset.error().message, "PRAGMA query_only cannot be changed");
  EXPECT_EQ(value((*reader)->select_json("SELECT count(*) AS n FROM t", json::array())),
            "[{\"n\":0}]");
}

}  // namespace
}  // namespace quenfold
