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
  EXPECT_TRUE(execute(kDb, "ATTACH DATABASE ':memory:' AS scratch"));
  // A quote in the directory name arrives doubled in the statement.
  fs::create_directories(dirs.data() / "it's");
  EXPECT_TRUE(execute(kDb, "VACUUM INTO '" + dirs.data().string() + "/it''s/backup.db'"));
  EXPECT_TRUE(fs::exists(dirs.data() / "it's" / "backup.db"));
  EXPECT_TRUE(fs::exists(inside));
  EXPECT_FALSE(select(kDb, "SELECT load_extension('libm.so.6')"));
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
