// The bridge between pages and the host: one declarative table of
// operations, each naming its handler and the permission it needs. A request
// is a JSON object {"op": name, "args": {...}}; it is checked (well-formed,
// known operation, permission granted to the calling window and page) before
// any handler runs, and every refusal is a clear error reply.
#pragma once

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "pending_reply.h"

namespace quenfold {

class HostApp;
class WebWindow;

struct Call {
  HostApp& app;
  std::string window_label;  // the calling window (may close before the reply)
  const nlohmann::json& args;
  ReplyPtr reply;
};

using OperationHandler = void (*)(Call& call);

struct Operation {
  std::string_view name;
  std::string_view permission;
  OperationHandler handler;
};

std::span<const Operation> bridge_operations();

// Requests larger than this are refused unread.
inline constexpr size_t kMaxRequestBytes = 192 * 1024 * 1024;

void dispatch_bridge_request(HostApp& app, WebWindow& window, JSCValue* message,
                             WebKitScriptMessageReply* reply);

// Argument readers: the value, or a rejection of the call naming the
// argument and the expected type (the readers reply themselves).
const std::string* string_arg(Call& call, const char* name);
const nlohmann::json* optional_arg(Call& call, const char* name);

}  // namespace quenfold
