/*
 * Carries out page file operations after confining each path through the held AppDirs; a path that
 * fails confinement returns its error before any system call. Reads open the file, check it with
 * fstat and loop while retrying EINTR. Writes go through FileWriter, which fills a uniquely named
 * temporary beside the target and renames it over the target when the declared size is reached.
 * write_file is a one-piece use of open_for_writing, and a writer that never finishes removes its
 * temporary in its destructor.
 */
#include "file_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "scoped_fd.h"

namespace fs = std::filesystem;

namespace quenfold {
namespace {

// errno is read when the message is built, so this must be called before any other call that may
// change errno.
Error errno_error(std::string_view what, const fs::path& path) {
  return error(std::string(what) + " " + path.string() + ": " + std::strerror(errno));
}

// "<name>.<16 hex digits>.tmp" beside `target`.
fs::path write_temp_path(const fs::path& target) {
  // One generator per thread, seeded once, so concurrent writers share no state; the 16
  // zero-padded hex digits are the shape is_write_temp_name looks for when leftovers are removed.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
  return target.parent_path() / (target.filename().string() + "." + digits + ".tmp");
}

}  // namespace

Result<bool> FileService::exists(std::string_view path) const {
  auto resolved = m_dirs.confine(path);
  if (!resolved) return resolved.error();
  std::error_code ec;
  // Any filesystem error is swallowed and reads as false.
  return fs::exists(*resolved, ec);
}

Result<std::string> FileService::read_file(std::string_view path) const {
  auto resolved = m_dirs.confine(path);
  if (!resolved) return resolved.error();
  ScopedFd fd(::open(resolved->c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return errno_error("cannot read", *resolved);
  struct stat info {};
  // Opening a directory read-only can succeed, so it is refused here with a clear message instead
  // of failing later on read.
  if (::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return error("cannot read " + resolved->string() + ": it is a directory");
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_error("cannot read", *resolved);
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

Result<FileService::Piece> FileService::read_piece(std::string_view path, uint64_t offset,
                                                   uint64_t length) const {
  auto resolved = m_dirs.confine(path);
  if (!resolved) return resolved.error();
  ScopedFd fd(::open(resolved->c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno_error("cannot read", *resolved);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return errno_error("cannot read", *resolved);
  if (S_ISDIR(info.st_mode)) {
    return error("cannot read " + resolved->string() + ": it is a directory");
  }
  Piece piece;
  piece.size = static_cast<uint64_t>(info.st_size);
  // An offset at or past the end gives empty bytes but still reports the file size.
  if (offset >= piece.size) return piece;
  // Example: size 1000, offset 900, length 500 reserves min(500, 100) = 100 bytes.
  piece.bytes.resize(static_cast<size_t>(std::min(length, piece.size - offset)));
  size_t done = 0;
  while (done < piece.bytes.size()) {
    const ssize_t n = ::pread(fd.get(), piece.bytes.data() + done, piece.bytes.size() - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno_error("cannot read", *resolved);
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<size_t>(n);
  }
  piece.bytes.resize(done);
  return piece;
}

Result<FileService::OpenFile> FileService::open_for_reading(std::string_view path) const {
  auto resolved = m_dirs.confine(path);
  if (!resolved) return resolved.error();
  OpenFile file{ScopedFd(::open(resolved->c_str(), O_RDONLY | O_CLOEXEC)), 0};
  if (!file.fd) return errno_error("cannot read", *resolved);
  struct stat info {};
  if (::fstat(file.fd.get(), &info) != 0) return errno_error("cannot read", *resolved);
  // Directories, pipes and devices are refused so that `size` describes what the descriptor will
  // yield; the descriptor's ownership moves to the caller inside OpenFile.
  if (!S_ISREG(info.st_mode)) {
    return error("cannot read " + resolved->string() + ": it is not a regular file");
  }
  file.size = static_cast<uint64_t>(info.st_size);
  return file;
}

// The bytes go into a temporary file beside the target, which is renamed over
// it once complete: a full or failing disk leaves the file as it was and no
// part of the new one (a start removes a temporary file a kill left behind).
Status FileService::write_file(std::string_view path, std::string_view bytes,
                               std::optional<unsigned> mode) const {
  auto writer = open_for_writing(path, bytes.size(), mode);
  if (!writer) return writer.error();
  // An empty file is in place as soon as it is open.
  if ((*writer)->done()) return ok();
  return (*writer)->append(bytes);
}

Result<std::unique_ptr<FileWriter>> FileService::open_for_writing(
    std::string_view path, uint64_t size, std::optional<unsigned> mode) const {
  auto resolved = m_dirs.confine(path);
  if (!resolved) return resolved.error();
  mode_t create_mode = mode ? static_cast<mode_t>(*mode & 07777) : 0666;
  // Without `mode`, a file that exists keeps its permission bits.
  struct stat existing {};
  const bool keep_bits = !mode && ::stat(resolved->c_str(), &existing) == 0;
  const fs::path temp = write_temp_path(*resolved);
  // O_EXCL makes creation fail rather than reuse a file already at the temporary name.
  ScopedFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, create_mode));
  if (!fd) return errno_error("cannot write", *resolved);
  auto writer = std::make_unique<FileWriter>(*resolved, temp, std::move(fd), size);
  // The umask may have narrowed a new file; the caller asked for exactly `mode`.
  const mode_t bits = mode ? create_mode : existing.st_mode & 07777;
  // Example: mode 0666 under a 022 umask is created 0644 and fchmod restores 0666; with no mode
  // and an existing target of 0600, the new file gets 0600.
  if ((mode || keep_bits) && ::fchmod(writer->m_fd.get(), bits) != 0) {
    return writer->fail("cannot chmod");
  }
  // A zero-size writer completes at once: the empty append reaches m_written == m_size and renames
  // the empty temporary into place.
  if (size == 0) {
    if (auto done = writer->append({}); !done) return done.error();
  }
  return writer;
}

FileWriter::~FileWriter() {
  // A finished writer has already renamed its temporary; otherwise the descriptor is closed before
  // the unlink and the target stays as it was.
  if (m_done) return;
  m_fd.reset();
  ::unlink(m_temp.c_str());
}

Error FileWriter::fail(std::string_view what) {
  // The message is built first so it carries the failing call's errno before close and unlink can
  // change it; afterwards m_fd is empty, so any further append is refused as closed.
  Error failure = errno_error(what, m_target);
  m_fd.reset();
  ::unlink(m_temp.c_str());
  return failure;
}

Status FileWriter::append(std::string_view bytes) {
  if (m_done || !m_fd) return error("cannot write " + m_target.string() + ": the file is closed");
  // Written as a subtraction so it cannot overflow: with size 10 and 6 written, a 5-byte piece
  // exceeds the 4 left and fails with EFBIG, removing the temporary.
  if (bytes.size() > m_size - m_written) {
    errno = EFBIG;
    return fail("cannot write");
  }
  size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::write(m_fd.get(), bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("cannot write");
    at += static_cast<size_t>(n);
  }
  m_written += bytes.size();
  // Reaching the size exactly triggers the rename; a smaller total leaves the temporary pending
  // until the destructor removes it.
  if (m_written == m_size) return finish();
  return ok();
}

Status FileWriter::finish() {
  // release hands the descriptor to close so ScopedFd does not close it a second time; a close
  // error is reported because delayed write errors can surface there.
  if (::close(m_fd.release()) != 0) return fail("cannot write");
  // The temporary sits in the target's directory, so rename replaces the target in a single step.
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return fail("cannot write");
  m_done = true;
  return ok();
}

Status FileService::mkdir(std::string_view path, MkdirMode mode) const {
  auto resolved = m_dirs.confine(path);
  if (!resolved) return resolved.error();
  std::error_code ec;
  if (mode == MkdirMode::Recursive) {
    fs::create_directories(*resolved, ec);
  } else if (!fs::create_directory(*resolved, ec) && !ec) {
    return error("cannot create directory " + resolved->string() + ": it already exists");
  }
  if (ec) return error("cannot create directory " + resolved->string() + ": " + ec.message());
  return ok();
}

Status FileService::remove(std::string_view path) const {
  auto resolved = m_dirs.confine(path);
  if (!resolved) return resolved.error();
  if (::unlink(resolved->c_str()) != 0) {
    // Unlinking a directory fails with EISDIR on Linux and EPERM under POSIX, so either one
    // retries with rmdir, which removes only an empty directory.
    if (errno == EISDIR || errno == EPERM) {
      if (::rmdir(resolved->c_str()) == 0) return ok();
    }
    return errno_error("cannot remove", *resolved);
  }
  return ok();
}

Status FileService::rename(std::string_view from, std::string_view to) const {
  auto source = m_dirs.confine(from);
  if (!source) return source.error();
  auto target = m_dirs.confine(to);
  if (!target) return target.error();
  if (::rename(source->c_str(), target->c_str()) != 0) {
    return error("cannot rename " + source->string() + " to " + target->string() + ": " +
                 std::strerror(errno));
  }
  return ok();
}

// Example: ("/a/b", "../c") gives "/a/c", ("/a", "/x") gives "/x", and ("/a", "b/") gives "/a/b";
// a lone "/" keeps its slash.
std::string join_paths(std::string_view a, std::string_view b) {
  fs::path joined = fs::path(a) / fs::path(b);
  std::string text = joined.lexically_normal().string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace quenfold
