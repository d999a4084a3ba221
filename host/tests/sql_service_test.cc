#include "sql_service.h"

#include <gtest/gtest.h>

#include <future>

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

TEST_F(SqlServiceTest, AttachAndVacuumIntoStayInsideTheApplicationDirectories) {
  ASSERT_TRUE(load(kDb));
  const std::string outside = (home.path() / "stolen.db").string();
  const std::string inside = (dirs.data() / "snapshot.db").string();
  const std::string cache = (dirs.cache() / "copy.db").string();
  fs::create_directories(dirs.cache());
  for (const std::string& sql_text : std::vector<std::string>{
           "ATTACH DATABASE '" + outside + "' AS x", "VACUUM INTO '" + outside + "'",
           "ATTACH DATABASE 'relative.db' AS r",
           "ATTACH DATABASE '" + dirs.data().string() + "/../../stolen.db' AS y"}) {
    const auto result = execute(kDb, sql_text);
    ASSERT_FALSE(result) << sql_text;
    EXPECT_NE(result.error().message.find("outside the application's directories"),
              std::string::npos);
  }
  EXPECT_FALSE(execute(kDb, "ATTACH DATABASE ? AS p", {outside}));
  EXPECT_FALSE(fs::exists(outside));
  EXPECT_TRUE(execute(kDb, "VACUUM INTO '" + inside + "'"));
  EXPECT_TRUE(execute(kDb, "VACUUM INTO '" + cache + "'"));
  EXPECT_FALSE(execute(kDb, "ATTACH DATABASE ':memory:' AS scratch"));
  EXPECT_FALSE(execute(kDb, "ATTACH DATABASE '" + (dirs.data() / "side.db").string() + "' AS s"));
  EXPECT_FALSE(fs::exists(dirs.data() / "side.db"));
  // A quote in the directory name arrives doubled in the statement.
  fs::create_directories(dirs.data() / "it's");
  EXPECT_TRUE(execute(kDb, "VACUUM INTO '" + dirs.data().string() + "/it''s/backup.db'"));
  EXPECT_TRUE(fs::exists(dirs.data() / "it's" / "backup.db"));
  EXPECT_TRUE(fs::exists(inside));
  EXPECT_FALSE(select(kDb, "SELECT load_extension('libm.so.6')"));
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

}  // namespace
}  // namespace quenfold
