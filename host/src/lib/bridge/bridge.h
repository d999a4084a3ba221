// The bridge between pages and the host: one declarative table of
// operations (bridge_table.cc), and one dispatch function that checks a
// request before any handler runs: its size, that it is a JSON object naming
// a known operation, and that the grant gives that operation to the calling
// window and page. Every refusal is a clear error reply. Nothing here needs a
// display: the web view's message handler is a thin adapter in WebWindow.
//
//   dispatch_bridge_request(app, {"main", "quenfold-app://localhost/index.html"},
//                           R"({"op":"fs.exists","args":{"path":"/x"}})", std::move(sink));
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "bridge_host.h"
#include "reply.h"

namespace quenfold {

struct Call {
  BridgeHost& app;
  std::string window_label;  // the calling window (may close before the reply)
  const nlohmann::json& args;
  ReplyPtr reply;

  // For services that answer on a worker thread: hands the result to the
  // main thread and settles the reply there. The reply's last reference
  // (and the web view behind it) is never dropped on a worker.
  std::function<void(Result<std::string>)> reply_from_worker() const;
};

// A handler replies through call.reply, at once or later on the main
// thread, and returns ok(); an error it returns instead rejects the call with
// that message.
using OperationHandler = Status (*)(Call& call);

// A page may call an operation where a grant lists its name for the
// calling window.
struct Operation {
  std::string_view name;
  OperationHandler handler;
};

std::span<const Operation> bridge_operations();

// For handlers: runs `work` (returning Result<std::string> of JSON text) on
// the file worker; its result settles the call on the main thread.
template <class Work>
Status on_file_worker(Call& call, Work work) {
  call.app.file_worker().post(
      [answer = call.reply_from_worker(), work = std::move(work)]() mutable { answer(work()); });
  return ok();
}

// Who sent a request: the label of the window and the address of the page
// it showed when the request arrived.
struct Caller {
  std::string_view window_label;
  std::string_view page_uri;
};

// Requests larger than this are refused unread.
inline constexpr size_t kMaxRequestBytes = 192 * 1024 * 1024;

// Checks and runs one request {"op": name, "args": {...}}; the answer goes to
// `sink`, now or later.
void dispatch_bridge_request(BridgeHost& app, const Caller& caller, std::string_view request,
                             std::unique_ptr<ReplySink> sink);

}  // namespace quenfold
