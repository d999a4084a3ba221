/*
 * Tests two desktop helpers: one chooses a free file name for a download in a given directory, and
 * the launcher-entry code quotes the program path into an Exec line and looks for an installed
 * entry that really starts this program.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <fstream>

#include "desktop_integration.h"
#include "downloads.h"
#include "temp_dir.h"

namespace quenfold {
namespace {

TEST(Downloads, PicksTheSuggestedNameWithoutOverwriting) {
  testing::TempDir dir;
  const auto touch = [&](const char* name) { std::ofstream(dir.path() / name) << "x"; };
  EXPECT_EQ(unused_download_path(dir.path(), "quenfold.sqlite3"), dir.path() / "quenfold.sqlite3");
  touch("quenfold.sqlite3");
  touch("quenfold (1).sqlite3");
  EXPECT_EQ(unused_download_path(dir.path(), "quenfold.sqlite3"),
            dir.path() / "quenfold (2).sqlite3");
  // Only the file name of the suggestion counts.
  EXPECT_EQ(unused_download_path(dir.path(), "../../etc/passwd"), dir.path() / "passwd");
  EXPECT_EQ(unused_download_path(dir.path(), ".."), dir.path() / "download");
  EXPECT_EQ(unused_download_path(dir.path(), ""), dir.path() / "download");
  touch("report");
  // Without an extension, the counter goes at the end of the name.
  EXPECT_EQ(unused_download_path(dir.path(), "report"), dir.path() / "report (1)");
}

// The path is wrapped in double quotes and %u is added. Inside the quotes, % is doubled and $ and
// " each get a backslash, so 50%$x"q becomes 50%%\$x\"q.
TEST(DesktopIntegration, QuotesTheProgramInTheExecLine) {
  EXPECT_EQ(desktop_exec_line("/opt/quenfold/quenfold"), "\"/opt/quenfold/quenfold\" %u");
  EXPECT_EQ(desktop_exec_line("/home/a b/50%$x\"q"), "\"/home/a b/50%%\\$x\\\"q\" %u");
}

TEST(DesktopIntegration, FindsThePackagedEntryOnlyWhenItRunsThisProgram) {
  testing::TempDir dir;
  const auto make = [&](const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  };
  const auto entry = [](const std::string& exec) {
    return "[Desktop Entry]\nType=Application\nName=Quenfold\nExec=" + exec + "\n";
  };
  const auto program = dir.path() / "bin" / "quenfold";
  const auto other = dir.path() / "build" / "quenfold";
  make(program, "#!/bin/sh\n");
  make(other, "#!/bin/sh\n");
  // Gives both scripts execute permission, so each one is a runnable program.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  std::filesystem::permissions(other, std::filesystem::perms::owner_all);
  const auto usr = dir.path() / "usr" / "share";
  const auto local = dir.path() / "usr" / "local" / "share";
  const auto none = dir.path() / "none";
  // Entries are looked up in this order. The checks at the end show that the first matching entry
  // wins, since local is found ahead of usr once both match.
  const std::vector dirs{none, local, usr};
  const auto at = [](const std::filesystem::path& d) {
    return d / "applications" / "com.quenfold.app.desktop";
  };

  EXPECT_EQ(packaged_desktop_entry(dirs, "com.quenfold.app", program), std::nullopt);
  make(at(usr), entry(desktop_exec_line(program.string())));
  EXPECT_EQ(packaged_desktop_entry(dirs, "com.quenfold.app", program), at(usr));
  // Another build finds no entry of its own there: it writes its own.
  EXPECT_EQ(packaged_desktop_entry(dirs, "com.quenfold.app", other), std::nullopt);
  // A program named without a directory is looked up in PATH.
  const std::string path = g_getenv("PATH") ? g_getenv("PATH") : "";
  // PATH holds only the bin directory, so the bare Exec name quenfold resolves to program and not
  // to other.
  g_setenv("PATH", (dir.path() / "bin").c_str(), TRUE);
  make(at(local), entry("quenfold %u"));
  EXPECT_EQ(packaged_desktop_entry(dirs, "com.quenfold.app", program), at(local));
  EXPECT_TRUE(desktop_entry_runs(at(local), program));
  EXPECT_FALSE(desktop_entry_runs(at(local), other));
  g_setenv("PATH", path.c_str(), TRUE);
  make(at(local), "not a desktop entry");
  EXPECT_EQ(packaged_desktop_entry(dirs, "com.quenfold.app", program), at(usr));
}

}  // namespace
}  // namespace quenfold
