// File operations for pages, confined to the application's directories
// (AppDirs::confine). Synchronous; the bridge runs them on a worker thread.
// Results are JSON text: bytes travel as base64 strings.
//
//   FileService files(dirs);
//   auto text = files.read_file("/home/u/.local/share/com.quenfold.app/auth.json");
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app_dirs.h"
#include "result.h"
#include "scoped_fd.h"

namespace quenfold {

enum class MkdirMode { Single, Recursive };

// A file of a known size written in pieces: the bytes go into a temporary
// file beside the target, which is renamed over it once the last piece is in.
// A writer that fails, or goes before its last piece, removes the temporary
// file and leaves the target as it was.
//
//   auto writer = files.open_for_writing(path, bytes.size());
//   (*writer)->append(first); (*writer)->append(rest);  // renamed after `rest`
class FileWriter {
 public:
  FileWriter(std::filesystem::path target, std::filesystem::path temp, ScopedFd fd, uint64_t size)
      : m_target(std::move(target)), m_temp(std::move(temp)), m_fd(std::move(fd)), m_size(size) {}
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();

  // Adds the next piece; the one that completes the size also puts the file
  // in place. After a failure the writer takes nothing more.
  Status append(std::string_view bytes);

  uint64_t size() const { return m_size; }
  uint64_t written() const { return m_written; }
  bool done() const { return m_done; }

 private:
  friend class FileService;
  Error fail(std::string_view what);
  Status finish();

  std::filesystem::path m_target;
  std::filesystem::path m_temp;
  ScopedFd m_fd;
  uint64_t m_size = 0;
  uint64_t m_written = 0;
  bool m_done = false;
};

class FileService {
 public:
  explicit FileService(AppDirs dirs) : m_dirs(std::move(dirs)) {}

  Result<bool> exists(std::string_view path) const;
  Result<std::string> read_file(std::string_view path) const;  // raw bytes
  // Up to `length` bytes from `offset` (fewer at the end of the file) and the
  // file's whole size, so that a large file can be read piece by piece.
  struct Piece {
    std::string bytes;
    uint64_t size = 0;
  };
  Result<Piece> read_piece(std::string_view path, uint64_t offset, uint64_t length) const;
  // The file opened for reading, with its size, for bytes that go to the page
  // as they are instead of as base64 text.
  struct OpenFile {
    ScopedFd fd;
    uint64_t size = 0;
  };
  Result<OpenFile> open_for_reading(std::string_view path) const;
  // Creates or replaces the file. With `mode`, the file ends up with exactly
  // those permission bits, also when it existed before.
  Status write_file(std::string_view path, std::string_view bytes,
                    std::optional<unsigned> mode = std::nullopt) const;
  // The same, for `size` bytes that arrive in pieces (see FileWriter).
  Result<std::unique_ptr<FileWriter>> open_for_writing(
      std::string_view path, uint64_t size, std::optional<unsigned> mode = std::nullopt) const;
  Status mkdir(std::string_view path, MkdirMode mode) const;
  Status remove(std::string_view path) const;
  Status rename(std::string_view from, std::string_view to) const;

  const AppDirs& dirs() const { return m_dirs; }

 private:
  AppDirs m_dirs;
};

// Joins two path parts the way pages expect: an absolute second part
// replaces the first; "." and ".." are folded.
std::string join_paths(std::string_view a, std::string_view b);

}  // namespace quenfold
