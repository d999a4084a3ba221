// Load on the loopback asset server: many requests over concurrent
// connections, one in ten malformed (bad request lines, huge headers,
// traversal, absolute URIs, half-sent requests). Every answer is checked:
// a well-formed request gets exactly its file's bytes, and nothing answered
// with 200 is anything but a built-in file. The process's resident memory
// must stay flat. Then the rate for one 100 KB asset is measured.
//
//   local_server_load [--requests N] [--connections C] [--rate-requests N]
//
// Exits non-zero when an answer was wrong or memory grew.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "local_server.h"
#include "test_assets.h"

namespace {

using quenfold::LocalServer;

// Builds exactly 100 KiB (102,400 bytes) of script-like lines from a linear congruential
// recurrence with a fixed seed, so every run serves the same bytes. The loop overshoots by up to
// one line, and resize cuts it back, possibly mid-line.
std::string big_asset() {
  // Text that compresses like a real script, not like a run of one byte.
  std::string out;
  unsigned state = 12345;
  while (out.size() < 100 * 1024) {
    state = state * 1103515245 + 12345;
    out += "export const v" + std::to_string(state % 10007) + " = " + std::to_string(state >> 8) +
           ";\n";
  }
  out.resize(100 * 1024);
  return out;
}

// Built once on first call, in main before any client thread starts; keys are paths under the
// server root and values are the exact bodies expected. check() also scans it to tell a built-in
// file from any other 200 body.
const std::map<std::string, std::string>& files() {
  static const std::map<std::string, std::string> f = {
      {"index.html", "<!doctype html><main>main</main>"},
      {"plaid_link_window.html", "<!doctype html><main>link</main>"},
      {"js/application.js", "import './router.js';"},
      {"assets/big.js", big_asset()},
  };
  return f;
}

// Parses a line such as "VmRSS:    52340 kB": stol skips the spaces and stops at the unit, giving
// 52340. Returns 0 when the line is absent, which makes the growth check pass.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Opens a fresh loopback connection per exchange; returns -1 when connect fails, which run_client
// counts as wrong.
int connect_to(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  // When nothing arrives for 20 s, recv fails and read_all returns what it has, so a stalled
  // server shows up as a wrong answer instead of a hang.
  timeval timeout{20, 0};  // a safety net against a hung run
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// One scripted request and what counts as a right answer to it.
struct Exchange {
  std::string request;
  std::string expected_body;  // empty: any non-200, or a 200 with a built-in file
  bool half_sent = false;     // send, then hang up without reading
};

// Twelve requests, each with an empty expected body, so check() only flags a 200 whose body is not
// a built-in file; the two half-sent ones are never read at all.
std::vector<Exchange> malformed() {
  const std::string host = "Host: 127.0.0.1\r\n";
  return {
      {"HELLO\r\n\r\n", ""},
      {"GET /index.html FTP/9.9\r\n\r\n", ""},
      {"GET / HTTP/1.1\r\n" + host + "X: " + std::string(150 * 1024, 'h') + "\r\n\r\n", ""},
      {"GET /../../../etc/passwd HTTP/1.1\r\n" + host + "\r\n", ""},
      {"GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\n" + host + "\r\n", ""},
      {"GET /..%2f..%2f..%2fetc%2fshadow HTTP/1.1\r\n" + host + "\r\n", ""},
      {"GET http://evil.example/../../etc/passwd HTTP/1.1\r\n" + host + "\r\n", ""},
      {"GET /index.html HTTP/1.1\r\nHost: a/b\r\n\r\n", ""},
      {"POST / HTTP/1.1\r\n" + host + "Content-Length: 5x\r\n\r\n", ""},
      {"GET /js/application.js HTTP/1.1\r\n" + host, "", true},
      {"GET /assets/bi", "", true},
      {"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", ""},
  };
}

// Shared by every client thread of one drive() call. A failed connect counts as wrong but not
// done; a half-sent exchange counts as done without a check.
struct Outcome {
  std::atomic<long> done{0}, wrong{0}, leaked{0};
};

// Reads until the server closes (recv returns 0) or errors or times out (-1), so the answer is
// complete only if the server closes after replying.
std::string read_all(int fd) {
  std::string out;
  char buffer[65536];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) out.append(buffer, n);
  return out;
}

// Splits the answer at the first blank line: the status is the first line and the body is
// everything after the blank line.
void check(const Exchange& exchange, const std::string& answer, Outcome& outcome) {
  const size_t head_end = answer.find("\r\n\r\n");
  const std::string status = answer.substr(0, answer.find("\r\n"));
  const std::string body = head_end == std::string::npos ? "" : answer.substr(head_end + 4);
  const bool ok = status.ends_with(" 200 OK");
  // With an expected body, only a 200 carrying exactly those bytes passes.
  if (!exchange.expected_body.empty()) {
    if (!ok || body != exchange.expected_body) ++outcome.wrong;
    return;
  }
  // Without one, any non-200 or empty body passes. For HEAD /index.html, a bodiless 200 passes,
  // and so does a 200 carrying index.html's bytes.
  if (!ok || body.empty()) return;
  bool known = false;
  for (const auto& [path, content] : files()) known = known || body == content;
  if (!known) ++outcome.leaked;
}

// Threads claim indices from one atomic counter, so exactly `total` exchanges run in all with no
// index taken twice, and the plan is cycled by index modulo its size.
void run_client(uint16_t port, const std::vector<Exchange>& plan, std::atomic<long>& next,
                long total, Outcome& outcome) {
  for (long i; (i = next.fetch_add(1)) < total;) {
    const Exchange& exchange = plan[static_cast<size_t>(i) % plan.size()];
    const int fd = connect_to(port);
    if (fd < 0) {
      ++outcome.wrong;
      continue;
    }
    size_t sent = 0;
    // Loops over partial sends. MSG_NOSIGNAL turns a server that hangs up early (as on the 150 KiB
    // header) into an error return instead of SIGPIPE, and the loop stops there and reads whatever
    // reply came.
    while (sent < exchange.request.size()) {
      const ssize_t n =
          ::send(fd, exchange.request.data() + sent, exchange.request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    if (!exchange.half_sent) check(exchange, read_all(fd), outcome);
    ::close(fd);
    ++outcome.done;
  }
}

// Runs `total` exchanges of `plan` over `connections` threads; seconds taken.
double drive(uint16_t port, const std::vector<Exchange>& plan, long total, int connections,
             Outcome& outcome) {
  // The counter is local to each run so every drive() starts at index 0. std::ref and std::cref
  // pass the shared objects by reference, because std::thread copies its arguments.
  std::atomic<long> next{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> clients;
  for (int c = 0; c < connections; ++c) {
    clients.emplace_back(run_client, port, std::cref(plan), std::ref(next), total,
                         std::ref(outcome));
  }
  // Timing ends only after every thread has joined, so the seconds include thread start-up.
  for (auto& t : clients) t.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  long requests = 100000;
  long rate_requests = 0;
  int connections = 64;
  // Flags are read in pairs; an unknown flag is skipped with its value, and a last flag without a
  // value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--requests") requests = std::stol(argv[i + 1]);
    if (flag == "--connections") connections = std::stoi(argv[i + 1]);
    if (flag == "--rate-requests") rate_requests = std::stol(argv[i + 1]);
  }

  // Static storage keeps the assets and table alive until after main's locals, including the
  // server, are destroyed.
  static const quenfold::testing::TestAssets assets(files());
  static const quenfold::AssetTable table = assets.table();
  std::promise<uint16_t> ready;
  auto server = LocalServer::start(
      table,
      {.port = 0, .read_timeout_ms = 2000, .on_ready = [&](uint16_t p) { ready.set_value(p); }});
  // Blocks until on_ready reports the bound port; port 0 in the options lets the system choose
  // one, and a reported 0 ends the run with code 2.
  const uint16_t port = ready.get_future().get();
  if (port == 0) return 2;

  // Nine well-formed requests for every malformed one.
  const auto bad = malformed();
  // Twelve rounds of ten exchanges make a 120-entry plan, so 100,000 requests include 10,000
  // malformed ones. The well-formed ones expect "/" and the unknown "/accounts/7" to serve
  // index.html, a query string and a doubled slash to be ignored, a POST with a body to serve the
  // file, and the link window page to be found without its .html.
  std::vector<Exchange> plan;
  // The tail of each well-formed request after its path: protocol, Host header and the blank line.
  const std::string host = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  for (size_t round = 0; round < bad.size(); ++round) {
    plan.push_back({"GET /assets/big.js" + host, files().at("assets/big.js")});
    plan.push_back({"GET /" + host, files().at("index.html")});
    plan.push_back(
        {"GET /plaid_link_window.html?token=abc" + host, files().at("plaid_link_window.html")});
    plan.push_back({"GET //js/application.js" + host, files().at("js/application.js")});
    plan.push_back({"POST /js/application.js HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello",
                    files().at("js/application.js")});
    plan.push_back({"GET /accounts/7" + host, files().at("index.html")});
    plan.push_back({"HEAD /index.html" + host, ""});
    plan.push_back({"GET /assets/big.js?v=2" + host, files().at("assets/big.js")});
    plan.push_back({"GET /plaid_link_window" + host, files().at("plaid_link_window.html")});
    plan.push_back(bad[round]);
  }

  Outcome warmup;
  // A tenth of the run, at least one request, lets the server's buffers reach steady size before
  // the baseline memory reading; its wrong answers still fail the run.
  drive(port, plan, std::max<long>(requests / 10, 1), connections, warmup);
  const long rss_before = resident_kib();
  Outcome outcome;
  const double seconds = drive(port, plan, requests, connections, outcome);
  const long rss_after = resident_kib();
  const long growth_kib = rss_after - rss_before;

  std::printf(
      "local server: %ld requests over %d connections in %.1f s (%.0f requests/s), "
      "%ld wrong, %ld outside the built-in files, resident memory %+ld KiB\n",
      outcome.done.load(), connections, seconds, outcome.done / seconds, outcome.wrong.load(),
      outcome.leaked.load(), growth_kib);

  // Fails on any wrong or unknown answer in warm-up or the main run, or on growth above 32 MiB,
  // that is 32,768 KiB.
  bool failed = outcome.wrong + warmup.wrong > 0 || outcome.leaked + warmup.leaked > 0 ||
                growth_kib > 32 * 1024;
  if (rate_requests > 0) {
    const std::vector<Exchange> only_big = {
        {"GET /assets/big.js" + host, files().at("assets/big.js")}};
    Outcome big;
    const double taken = drive(port, only_big, rate_requests, connections, big);
    std::printf("local server: 100 KB asset, %.0f requests/s (%.0f MB/s) over %d connections\n",
                big.done / taken, big.done * 100.0 / 1024 / taken, connections);
    failed = failed || big.wrong > 0;
  }
  // Returns 1 on any failure and 0 otherwise.
  return failed ? 1 : 0;
}
