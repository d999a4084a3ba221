/*
 * Tests for the statement file helpers: turning a command line into a path, remembering picked
 * files by id, and reading a whole file with specific error messages.
 */
#include "statement_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace quenfold {
namespace {

// Relative arguments are resolved against "/work/dir" with dot segments collapsed, and file URLs
// are accepted only with an empty or localhost host and valid escapes. Everything else gives no
// path: other hosts, bad or NUL escapes, other schemes, flags, an empty argument, no argument or
// two arguments.
TEST(StatementFiles, CommandLineNamesAFileOnlyAsItsSingleArgument) {
  struct Case {
    std::vector<std::string> argv;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {{"quenfold", "/home/u/Downloads/march.qfx"}, "/home/u/Downloads/march.qfx"},
      {{"quenfold", "march.ofx"}, "/work/dir/march.ofx"},
      {{"quenfold", "../x/./march.qif"}, "/work/x/march.qif"},
      {{"quenfold", "file:///home/u/My%20Statements/m%C3%A4rz.csv"},
       "/home/u/My Statements/m\xC3\xA4rz.csv"},
      {{"quenfold", "file://localhost/tmp/a.ofx"}, "/tmp/a.ofx"},
      {{"quenfold", "file://otherhost/tmp/a.ofx"}, std::nullopt},
      {{"quenfold", "file:///tmp/bad%zz"}, std::nullopt},
      {{"quenfold", "file:///tmp/nul%00.ofx"}, std::nullopt},
      {{"quenfold", "quenfold://plaid-link-exit"}, std::nullopt},
      {{"quenfold", "https://example.com/a.ofx"}, std::nullopt},
      {{"quenfold", "--help"}, std::nullopt},
      {{"quenfold", ""}, std::nullopt},
      {{"quenfold"}, std::nullopt},
      {{"quenfold", "a.ofx", "b.ofx"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto path = statement_file_from_command_line(c.argv, "/work/dir");
    // The argument is streamed into each failure message so the failing row can be seen, with
    // "(none)" for a command line holding only the program name.
    const std::string shown = c.argv.size() > 1 ? c.argv[1] : "(none)";
    // ASSERT ends the test on a mismatch, so the dereference of c.path below is reached only when
    // both sides hold a value.
    ASSERT_EQ(path.has_value(), c.path.has_value()) << shown;
    if (path) EXPECT_EQ(path->string(), *c.path) << shown;
  }
}

// add normalizes the path, so "/tmp/x/../a.ofx" is stored as "/tmp/a.ofx", and adding that path
// again returns the same id. find looks up ids only, not paths.
TEST(StatementFiles, PickedFilesAreFoundByIdOnlyAndKeepTheirId) {
  StatementFiles picked;
  const PickedFile a = picked.add("/tmp/x/../a.ofx");
  EXPECT_EQ(a.name, "a.ofx");
  EXPECT_EQ(a.path, "/tmp/a.ofx");
  EXPECT_EQ(picked.add("/tmp/a.ofx").id, a.id);
  const PickedFile b = picked.add("/tmp/b.csv");
  EXPECT_NE(b.id, a.id);
  EXPECT_EQ(picked.find(b.id)->path, "/tmp/b.csv");
  EXPECT_FALSE(picked.find("/tmp/a.ofx"));
  EXPECT_FALSE(picked.find("file-99"));
}

// Binary mode keeps the QIF body byte for byte. The empty file, the directory and the missing path
// each get their own error message.
TEST(StatementFiles, ReadsWholeFilesAndRefusesEmptyOnesAndDirectories) {
  testing::TempDir dir;
  std::ofstream(dir.path() / "a.qif", std::ios::binary) << "!Type:Bank\nD1/2/24\nT-3.50\n^\n";
  EXPECT_EQ(*read_statement_file(dir.path() / "a.qif"), "!Type:Bank\nD1/2/24\nT-3.50\n^\n");
  // Opening and closing the stream creates a zero-length file.
  std::ofstream(dir.path() / "empty.csv").close();
  EXPECT_EQ(read_statement_file(dir.path() / "empty.csv").error().message, "the file is empty");
  EXPECT_EQ(read_statement_file(dir.path()).error().message, "this is not a file");
  EXPECT_EQ(read_statement_file(dir.path() / "none").error().message, "the file cannot be found");
}

}  // namespace
}  // namespace quenfold
