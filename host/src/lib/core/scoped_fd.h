// Owner of one file descriptor: closed when the owner goes, unless released.
//
//   ScopedFd fd(::open(path, O_RDONLY | O_CLOEXEC));
//   if (!fd) return errno_error(...);
//   ::read(fd.get(), ...);
//   if (::close(fd.release()) != 0) ...;   // when the close's outcome matters
#pragma once

#include <unistd.h>

#include <utility>

namespace quenfold {

class ScopedFd {
 public:
  ScopedFd() = default;
  explicit ScopedFd(int fd) : m_fd(fd) {}
  ~ScopedFd() { reset(); }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  ScopedFd(ScopedFd&& other) noexcept : m_fd(other.release()) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  int get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(m_fd, -1); }
  void reset(int fd = -1) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
  }

 private:
  int m_fd = -1;
};

}  // namespace quenfold
