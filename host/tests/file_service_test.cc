/*
 * Exercises FileService over a temporary home whose data folder the fixture creates. The tests
 * cover whole-file writes that replace the file whole and keep its permission bits, and piecewise
 * writes that publish only after the last announced byte. They also cover piecewise reads that
 * report the full size, 0600 writes, directory creation and removal, and refusal of paths outside
 * the app folders. join_paths is checked on its own.
 */
#include "file_service.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace quenfold {
namespace {

class FileServiceTest : public ::testing::Test {
 protected:
  FileServiceTest()
      : files(AppDirs::under({home.path() / "data", home.path() / "config", home.path() / "cache"},
                             "com.quenfold.app")) {
    // Tests write straight into the data folder, so it is created here up front.
    fs::create_directories(files.dirs().data());
  }
  // Builds an absolute path inside the data folder, where the service accepts writes.
  std::string at(const std::string& name) { return (files.dirs().data() / name).string(); }
  // Masks to the nine permission bits so comparisons ignore the file-type bits; a failed stat
  // leaves info zeroed and yields 0.
  static unsigned mode_of(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
  }

  // home is declared before files, so the temporary folder exists when files is built and is
  // destroyed after it.
  testing::TempDir home;
  FileService files;
};

TEST_F(FileServiceTest, WritesReadsAndReplacesBytes) {
  // Four bytes with an embedded zero and a high byte show the write is binary-safe; the later
  // writes shrink the file to 5 bytes and then 0.
  const std::string bytes("a\0b\xFF", 4);
  ASSERT_TRUE(files.write_file(at("f.bin"), bytes));
  EXPECT_EQ(*files.read_file(at("f.bin")), bytes);
  ASSERT_TRUE(files.write_file(at("f.bin"), "short"));
  EXPECT_EQ(*files.read_file(at("f.bin")), "short");
  ASSERT_TRUE(files.write_file(at("f.bin"), ""));
  EXPECT_EQ(*files.read_file(at("f.bin")), "");
  EXPECT_TRUE(*files.exists(at("f.bin")));
  EXPECT_FALSE(*files.exists(at("none")));
}

TEST_F(FileServiceTest, ReplacesAFileWholeKeepingItsBitsAndLeavingNoTempFile) {
  ASSERT_TRUE(files.write_file(at("staged.db"), "first"));
  chmod(at("staged.db").c_str(), 0640);
  ASSERT_TRUE(files.write_file(at("staged.db"), "second"));
  EXPECT_EQ(*files.read_file(at("staged.db")), "second");
  // 0640 surviving the second write shows that replacing the content keeps the old file's mode.
  EXPECT_EQ(mode_of(at("staged.db")), 0640u);
  // A directory in the way: the write fails and leaves nothing behind.
  fs::create_directories(files.dirs().data() / "dir");
  EXPECT_FALSE(files.write_file(at("dir"), "bytes"));
  // Listing the folder proves the failed write left no temporary file beside the two real entries.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(files.dirs().data()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"dir", "staged.db"}));
}

TEST_F(FileServiceTest, WritesAFileInPiecesAndPutsItInPlaceOnlyWithTheLastOne) {
  // names skips .tmp entries and temp_files counts only them, so published files and staging files
  // are checked separately.
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(files.dirs().data())) {
      if (entry.path().extension() != ".tmp") found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  };
  const auto temp_files = [&] {
    return std::count_if(fs::directory_iterator(files.dirs().data()), fs::directory_iterator(),
                         [](const auto& e) { return e.path().extension() == ".tmp"; });
  };
  ASSERT_TRUE(files.write_file(at("staged.db"), "old"));

  {  // All the pieces, in order: the new bytes replace the old at the end.
    // 9 is the announced size. The three 3-byte appends below complete it, and only the third one
    // puts the file in place.
    auto writer = files.open_for_writing(at("staged.db"), 9);
    ASSERT_TRUE(writer) << writer.error().message;
    ASSERT_TRUE((*writer)->append("abc"));
    ASSERT_TRUE((*writer)->append(std::string("d\0f", 3)));
    // Until the last piece arrives, readers still see the previous content.
    EXPECT_EQ(*files.read_file(at("staged.db")), "old");
    EXPECT_FALSE((*writer)->done());
    ASSERT_TRUE((*writer)->append("ghi"));
    EXPECT_TRUE((*writer)->done());
    EXPECT_EQ(*files.read_file(at("staged.db")), std::string("abcd\0fghi", 9));
    // Once the writer is done, even one extra byte is refused.
    EXPECT_FALSE((*writer)->append("x"));
  }
  EXPECT_EQ(temp_files(), 0);

  {  // A writer that goes before its last piece changes nothing.
    // Dropping this writer after 5 of 10 bytes removes its one temporary file and leaves staged.db
    // untouched.
    auto writer = files.open_for_writing(at("staged.db"), 10);
    ASSERT_TRUE((*writer)->append("12345"));
    EXPECT_EQ(temp_files(), 1);
  }
  EXPECT_EQ(temp_files(), 0);
  EXPECT_EQ(*files.read_file(at("staged.db")), std::string("abcd\0fghi", 9));

  {  // More bytes than announced: refused, and the writer takes nothing more.
    auto writer = files.open_for_writing(at("new.db"), 4);
    // 5 bytes against an announced 4 fail. After that the writer refuses even a fitting 4, so
    // new.db never appears.
    EXPECT_FALSE((*writer)->append("12345"));
    EXPECT_FALSE((*writer)->append("1234"));
    EXPECT_EQ(temp_files(), 0);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"staged.db"}));

  // An empty file is in place at once; outside the app's folders nothing opens.
  auto empty = files.open_for_writing(at("empty.db"), 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE((*empty)->done());
  EXPECT_EQ(*files.read_file(at("empty.db")), "");
  // The home folder itself is outside the app folders, so opening there fails.
  EXPECT_FALSE(files.open_for_writing((home.path() / "elsewhere.db").string(), 1));
}

TEST_F(FileServiceTest, ReadsAFileInPiecesWithItsWholeSize) {
  std::string bytes(100000, '\0');
  // i * 7 truncated to char gives a varied pattern, so a piece placed at the wrong offset would
  // not compare equal.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(files.write_file(at("big.db"), bytes));
  std::string joined;
  // Reads 32768-byte pieces until an empty one. 100000 bytes take four pieces, the fourth of 1696
  // bytes, and a fifth empty piece ends the loop.
  for (uint64_t offset = 0;; offset += 32768) {
    auto piece = files.read_piece(at("big.db"), offset, 32768);
    ASSERT_TRUE(piece) << piece.error().message;
    // Every piece reports the whole file size, not the piece length.
    EXPECT_EQ(piece->size, bytes.size());
    if (piece->bytes.empty()) break;
    joined += piece->bytes;
  }
  EXPECT_EQ(joined, bytes);
  // The last piece is short; a piece past the end is empty.
  EXPECT_EQ(files.read_piece(at("big.db"), 98304, 32768)->bytes.size(), 100000u - 98304u);
  EXPECT_TRUE(files.read_piece(at("big.db"), 1u << 30, 10)->bytes.empty());
  EXPECT_FALSE(files.read_piece(at("missing.db"), 0, 10));
  // A directory fails just as a missing file does, and a system file outside the app folders is
  // refused.
  EXPECT_FALSE(files.read_piece(files.dirs().data().string(), 0, 10));
  EXPECT_FALSE(files.read_piece("/etc/passwd", 0, 10));
}

TEST_F(FileServiceTest, OwnerOnlyModeHoldsForNewAndExistingFilesAndAcrossRename) {
  ASSERT_TRUE(files.write_file(at("old.json"), "{}"));
  chmod(at("old.json").c_str(), 0644);
  // Passing 0600 narrows an existing 0644 file, not only new ones.
  ASSERT_TRUE(files.write_file(at("old.json"), "{\"a\":1}", 0600));
  EXPECT_EQ(mode_of(at("old.json")), 0600u);

  ASSERT_TRUE(files.write_file(at("auth.json.tmp"), "{}", 0600));
  EXPECT_EQ(mode_of(at("auth.json.tmp")), 0600u);
  // The mode set under the staging name carries over through rename, and the staging name is gone
  // afterwards.
  ASSERT_TRUE(files.rename(at("auth.json.tmp"), at("auth.json")));
  EXPECT_EQ(mode_of(at("auth.json")), 0600u);
  EXPECT_FALSE(*files.exists(at("auth.json.tmp")));
}

TEST_F(FileServiceTest, CreatesAndRemovesDirectoriesAndFiles) {
  // Single fails when parents are missing; Recursive creates them and succeeds again when all
  // exist.
  EXPECT_FALSE(files.mkdir(at("a/b/c"), MkdirMode::Single));
  ASSERT_TRUE(files.mkdir(at("a/b/c"), MkdirMode::Recursive));
  ASSERT_TRUE(files.mkdir(at("a/b/c"), MkdirMode::Recursive));  // already there is fine
  ASSERT_TRUE(files.write_file(at("a/b/c/x"), "1"));
  ASSERT_TRUE(files.remove(at("a/b/c/x")));
  EXPECT_FALSE(*files.exists(at("a/b/c/x")));
  const auto missing = files.remove(at("a/b/c/x"));
  ASSERT_FALSE(missing);
  // The error message includes the system's text for a missing file.
  EXPECT_NE(missing.error().message.find("No such file or directory"), std::string::npos);
}

TEST_F(FileServiceTest, NeverTouchesPathsOutside) {
  const std::string outside = (home.path() / "outside.txt").string();
  { std::ofstream(outside) << "keep"; }
  EXPECT_FALSE(files.write_file(outside, "x"));
  EXPECT_FALSE(files.read_file(outside));
  EXPECT_FALSE(files.remove(outside));
  // Renames are refused in both directions across the boundary.
  EXPECT_FALSE(files.rename(outside, at("stolen")));
  ASSERT_TRUE(files.write_file(at("mine"), "m"));
  EXPECT_FALSE(files.rename(at("mine"), outside));
  // A relative escape from inside the data folder is refused too, and the outside file still holds
  // "keep".
  EXPECT_FALSE(files.write_file(at("../../outside.txt"), "x"));
  std::ifstream in(outside);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

TEST(JoinPaths, JoinsAndFolds) {
  EXPECT_EQ(join_paths("/a/b", "c.db"), "/a/b/c.db");
  EXPECT_EQ(join_paths("/a/b/", "c.db"), "/a/b/c.db");
  // Dot-dot segments are folded, and an absolute second part replaces the first; an apostrophe
  // passes through unchanged.
  EXPECT_EQ(join_paths("/a/b", "../c"), "/a/c");
  EXPECT_EQ(join_paths("/a/b", "/etc"), "/etc");
  EXPECT_EQ(join_paths("/a/it's", "x"), "/a/it's/x");
}

}  // namespace
}  // namespace quenfold
