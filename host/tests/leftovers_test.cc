/*
 * Tests the name checks and the cleanup. Export snapshot names are export-, digits, a dash, a
 * lower-case base-36 run and .db, optionally followed by -journal or -wal. Session temp names are
 * auth.json plus a hex run plus .tmp. File-service temp names are any non-empty name plus exactly
 * 16 lower-case hex digits plus .tmp. remove_leftovers deletes matching regular files in one
 * folder and returns how many it removed.
 */
#include "leftovers.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace quenfold {
namespace {

TEST(Leftovers, RecognisesOnlyExportSnapshotNames) {
  const std::pair<const char*, bool> cases[] = {
      {"export-1765843200000-4fzyo82mvyr.db", true},
      {"export-1-0.db", true},
      {"export-1765843200000-4fzyo82mvyr.db-journal", true},
      {"export-1765843200000-4fzyo82mvyr.db-wal", true},
      {"quenfold.db", false},
      {"pending_import.db", false},
      {"quenfold.previous.db", false},
      {"export-.db", false},
      {"export-123.db", false},
      {"export-12a-x.db", false},
      {"export-1-X.db", false},  // the random part is lower-case base 36
      {"export-1-x.db.bak", false},
      {"my-export-1-x.db", false},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(is_export_snapshot_name(name), expected) << name;
}

TEST(Leftovers, RecognisesOnlySessionTempNames) {
  const std::pair<const char*, bool> cases[] = {
      {"auth.json.0a1b2c3d4e5f.tmp", true}, {"auth.json.tmp", false},       {"auth.json", false},
      {"auth.json.xyz.tmp", false},         {"other.json.0a1b.tmp", false},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(is_session_temp_name(name), expected) << name;
}

TEST(Leftovers, RecognisesOnlyTheFileServicesTempNames) {
  const std::pair<const char*, bool> cases[] = {
      {"pending_import.db.0123456789abcdef.tmp", true},
      {"auth.json.0a1b2c3d.tmp.fedcba9876543210.tmp", true},
      {".0123456789abcdef.tmp", false},
      {"pending_import.db.0123456789abcde.tmp", false},  // 15 digits
      {"pending_import.db.0123456789ABCDEF.tmp", false},
      {"pending_import.db.0123456789abcdefg.tmp", false},
      {"pending_import.db", false},
      {"0123456789abcdef.tmp", false},
  };
  // A failure prints the name being checked.
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_write_temp_name(name), expected) << name;
}

TEST(Leftovers, RemovesSnapshotsAndSessionCopiesAndKeepsEverythingElse) {
  testing::TempDir home;
  const fs::path dir = home.path() / "app";
  fs::create_directories(dir / "export-5-a.db");  // a directory is not a snapshot
  for (const char* name : {"export-1-abc.db", "export-2-z9.db-journal", "auth.json.00ff.tmp",
                           "pending_import.db.00000000deadbeef.tmp", "quenfold.db",
                           "quenfold.db-wal", "auth.json", "pending_import.db"}) {
    std::ofstream(dir / name) << "data";
  }
  std::ofstream(home.path() / "elsewhere.db") << "keep";
  // A symlink with a snapshot name points outside the folder; its target must survive.
  fs::create_symlink(home.path() / "elsewhere.db", dir / "export-3-q.db");

  // 4 is the two snapshot files, the session copy and the service temp file. The directory and the
  // symlink with snapshot names are not counted.
  EXPECT_EQ(remove_leftovers(dir), 4);
  EXPECT_FALSE(fs::exists(dir / "pending_import.db.00000000deadbeef.tmp"));
  EXPECT_FALSE(fs::exists(dir / "export-1-abc.db"));
  EXPECT_FALSE(fs::exists(dir / "auth.json.00ff.tmp"));
  EXPECT_FALSE(fs::exists(dir / "export-2-z9.db-journal"));
  for (const char* name :
       {"quenfold.db", "quenfold.db-wal", "auth.json", "pending_import.db", "export-5-a.db"}) {
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  }
  EXPECT_TRUE(fs::exists(home.path() / "elsewhere.db"));
  // A missing folder is not an error; nothing is removed and the count is 0.
  EXPECT_EQ(remove_leftovers(home.path() / "missing"), 0);
}

}  // namespace
}  // namespace quenfold
