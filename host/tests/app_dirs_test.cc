/*
 * Checks that AppDirs::confine accepts an absolute path only when it resolves, through '..' and
 * symbolic links, to somewhere inside the data, config, cache or log directory. The fixture roots
 * all three base directories in a temporary home and creates the data directory and a sibling
 * 'outside' directory, so that link targets exist on disk. Each test either compares the resolved
 * path or checks the exact error message.
 */
#include "app_dirs.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace quenfold {
namespace {

class AppDirsTest : public ::testing::Test {
 protected:
  AppDirsTest()
      : dirs(AppDirs::under({home.path() / "data", home.path() / "config", home.path() / "cache"},
                            "com.quenfold.app")) {
    fs::create_directories(dirs.data());
    fs::create_directories(home.path() / "outside");
  }
  // Joins without normalising, so '..' parts reach confine exactly as written.
  std::string data(const std::string& rest) { return (dirs.data() / rest).string(); }

  testing::TempDir home;
  AppDirs dirs;
};

TEST_F(AppDirsTest, AllowsEveryApplicationDirectoryAndWhatLiesBeneath) {
  for (const fs::path& p :
       {dirs.data(), dirs.data() / "quenfold.db", dirs.config() / "x" / "y.json",
        dirs.cache() / "snap.db", dirs.log() / "host.log", dirs.data() / "new" / ".." / "a.db"}) {
    const auto confined = dirs.confine(p.string());
    ASSERT_TRUE(confined) << p;
  }
  // 'new' never exists, yet 'new/../a.db' still resolves to data/a.db, so a missing intermediate
  // directory does not block confinement.
  EXPECT_EQ(*dirs.confine(data("new/../a.db")), dirs.data() / "a.db");
}

TEST_F(AppDirsTest, RefusesPathsThatResolveOutside) {
  fs::create_symlink(home.path() / "outside", dirs.data() / "link-out");
  fs::create_symlink("/etc/passwd", dirs.data() / "passwd");
  // The '-evil' sibling shares the app directory's text prefix, so acceptance must compare whole
  // path components; the list also covers links leading out, a relative path and the empty string.
  const std::string refused[] = {
      data("../../outside/x"),
      data("../com.quenfold.app-evil/x"),  // a sibling sharing the prefix
      (home.path() / "data" / "com.quenfold.app-evil").string(),
      data("link-out/file"),  // a symbolic link leading outside
      data("passwd"),
      "/etc/passwd",
      "/",
      "relative/path",
      "",
  };
  for (const std::string& path : refused) EXPECT_FALSE(dirs.confine(path)) << path;
  // Outside paths and relative paths get different messages; 'a/b' is reported as not absolute,
  // not as outside.
  EXPECT_EQ(dirs.confine("/etc/passwd").error().message,
            "path is outside the application's directories: /etc/passwd");
  EXPECT_EQ(dirs.confine("a/b").error().message, "path must be absolute: a/b");
}

TEST_F(AppDirsTest, FollowsSymbolicLinksThatStayInside) {
  fs::create_directories(dirs.data() / "real");
  fs::create_symlink(dirs.data() / "real", dirs.data() / "alias");
  // The link stays inside, so confine returns its resolved target rather than the path as given.
  EXPECT_EQ(*dirs.confine(data("alias/f.txt")), dirs.data() / "real" / "f.txt");
}

}  // namespace
}  // namespace quenfold
