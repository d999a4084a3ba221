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
  EXPECT_EQ(unused_download_path(dir.path(), "report"), dir.path() / "report (1)");
}

TEST(DesktopIntegration, QuotesTheProgramInTheExecLine) {
  EXPECT_EQ(desktop_exec_line("/opt/quenfold/quenfold"), "\"/opt/quenfold/quenfold\" %u");
  EXPECT_EQ(desktop_exec_line("/home/a b/50%$x\"q"), "\"/home/a b/50%%\\$x\\\"q\" %u");
}

}  // namespace
}  // namespace quenfold
