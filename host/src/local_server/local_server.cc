#include "local_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "http_request.h"
#include "log.h"

namespace quenfold {
namespace {

constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxDrainedBody = 1024 * 1024;

std::string redirect_address(uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/plaid_link_window.html";
}

class Socket {
 public:
  explicit Socket(int fd) : m_fd(fd) {}
  ~Socket() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

const char* reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 431:
      return "Request Header Fields Too Large";
  }
  return "Error";
}

// Sends the whole answer; an error text on failure.
std::string send_answer(int fd, int status, const std::string& type, const std::string& body) {
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
  out += "Content-Type: " + type + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += body;
  size_t sent = 0;
  while (sent < out.size()) {
    const ssize_t n = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? std::strerror(errno) : "connection closed";
    sent += static_cast<size_t>(n);
  }
  return {};
}

enum class ReadOutcome { Head, TimedOut, Closed, TooLarge };

// Reads until the end of the request head; `head` receives it and `extra`
// whatever followed it in the same reads.
ReadOutcome read_head(int fd, std::string& head, std::string& extra,
                      std::chrono::steady_clock::time_point deadline) {
  std::string buffer;
  char chunk[4096];
  for (;;) {
    const size_t end = buffer.find("\r\n\r\n");
    const size_t lf_end = buffer.find("\n\n");
    if (end != std::string::npos || lf_end != std::string::npos) {
      const size_t cut = end != std::string::npos && (lf_end == std::string::npos || end < lf_end)
                             ? end + 4
                             : lf_end + 2;
      head = buffer.substr(0, cut);
      extra = buffer.substr(cut);
      return ReadOutcome::Head;
    }
    if (buffer.size() > kMaxHeadBytes) return ReadOutcome::TooLarge;
    // Each read has its own timeout; a client that trickles bytes still
    // gets no more than the whole allowance.
    if (std::chrono::steady_clock::now() > deadline) return ReadOutcome::TimedOut;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadOutcome::TimedOut;
    if (n <= 0) return ReadOutcome::Closed;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

// Reads and discards a request body so that closing the connection does not
// reset it before the browser has read the answer.
void drain_body(int fd, size_t remaining) {
  char chunk[4096];
  remaining = std::min(remaining, kMaxDrainedBody);
  while (remaining > 0) {
    const ssize_t n = ::recv(fd, chunk, std::min(sizeof chunk, remaining), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    remaining -= static_cast<size_t>(n);
  }
}

void answer(int fd, const AssetTable& assets, int read_timeout_ms) {
  std::string head, extra;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * read_timeout_ms);
  switch (read_head(fd, head, extra, deadline)) {
    case ReadOutcome::Closed:
      return;
    case ReadOutcome::TimedOut:
      log::warning("[local_server] request timed out");
      send_answer(fd, 408, "text/plain; charset=UTF-8", "Request timeout");
      return;
    case ReadOutcome::TooLarge:
      log::warning("[local_server] request head too large");
      send_answer(fd, 431, "text/plain; charset=UTF-8", "Request header too large");
      return;
    case ReadOutcome::Head:
      break;
  }
  const auto request = parse_request_head(head);
  if (!request) {
    log::warning("[local_server] malformed request");
    send_answer(fd, 400, "text/plain; charset=UTF-8", "Bad request");
    return;
  }
  if (request->content_length > extra.size())
    drain_body(fd, request->content_length - extra.size());

  const std::string asset_path = asset_path_of_target(request->target);
  std::string failure;
  if (auto asset = assets.lookup(asset_path)) {
    failure = send_answer(fd, 200, asset->content_type, asset->body);
  } else {
    log::warning("[local_server] 404: " + asset_path);
    failure = send_answer(fd, 404, "text/plain; charset=UTF-8", "Not found");
  }
  if (!failure.empty()) log::warning("[local_server] failed to respond to request: " + failure);
}

void serve(const AssetTable& assets, const LocalServerOptions& options) {
  Socket listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options.port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int reuse = 1;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  if (listener.get() < 0 ||
      ::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 16) != 0) {
    log::error("[local_server] failed to bind 127.0.0.1:" + std::to_string(options.port) + ": " +
               std::strerror(errno));
    if (options.on_ready) options.on_ready(0);
    return;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&address), &length);
  const uint16_t port = ntohs(address.sin_port);
  log::info("[local_server] serving bundled assets at http://127.0.0.1:" + std::to_string(port) +
            " (Plaid OAuth redirect_uri: " + redirect_address(port) + ")");
  if (options.on_ready) options.on_ready(port);

  for (;;) {
    const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno != EINTR && errno != ECONNABORTED) {
        log::warning(std::string("[local_server] accept failed: ") + std::strerror(errno));
        // Out of descriptors or memory: give the process a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      continue;
    }
    Socket connection(fd);
    timeval timeout{options.read_timeout_ms / 1000, (options.read_timeout_ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    answer(fd, assets, options.read_timeout_ms);
  }
}

}  // namespace

void LocalServer::start(const AssetTable& assets, LocalServerOptions options) {
  std::thread([&assets, options = std::move(options)] { serve(assets, options); }).detach();
}

}  // namespace quenfold
