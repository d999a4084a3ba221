/*
 * Checks one bridge request in a fixed order: size, then a JSON object, then a string "op" found
 * in the table, then the grant for the calling window and page, then the shape of "args". Only
 * then does it run the handler. Refusals before an operation is found reply as "bridge"; later
 * ones go through a shared Reply named after the operation, which the handler may keep to settle
 * later. Worker results reach the main thread through reply_from_worker.
 */
#include "bridge.h"
#include "log.h"

namespace quenfold {
namespace {

// Linear scan of the table; nullptr when no name matches.
const Operation* find_operation(std::string_view name) {
  for (const Operation& operation : bridge_operations()) {
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

// Refuses a request in which no known operation has been found, on behalf of
// "bridge" rather than an operation.
void refuse(std::unique_ptr<ReplySink> sink, const std::string& message) {
  Reply("bridge", std::move(sink)).reject(message);
}

}  // namespace

std::function<void(Result<std::string>)> Call::reply_from_worker() const {
  // The worker's job holds one reference to the reply and moves it into the main-thread job, so
  // settling and the final release both happen on the main thread.
  return [&host = app, reply = reply](Result<std::string> result) mutable {
    host.run_on_main_thread([reply = std::move(reply), result = std::move(result)]() mutable {
      reply->settle(std::move(result));
    });
  };
}

void dispatch_bridge_request(BridgeHost& app, const Caller& caller, std::string_view text,
                             std::unique_ptr<ReplySink> sink) {
  if (text.size() > kMaxRequestBytes) {
    return refuse(std::move(sink), "request of " + std::to_string(text.size()) +
                                       " bytes exceeds the limit of " +
                                       std::to_string(kMaxRequestBytes));
  }
  // Parses without exceptions; bad JSON comes back as a discarded value.
  const nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    return refuse(std::move(sink), "malformed request: not a JSON object");
  }
  const auto op = request.find("op");
  if (op == request.end() || !op->is_string()) {
    return refuse(std::move(sink), "malformed request: \"op\" must be a string");
  }
  const std::string& name = op->get_ref<const std::string&>();
  const Operation* operation = find_operation(name);
  if (!operation) return refuse(std::move(sink), "unknown operation \"" + name + "\"");

  // The reply is made only once the name is known, so a grant refusal is reported under the
  // operation's name.
  auto reply = std::make_shared<Reply>(name, std::move(sink));
  if (auto allowed = app.grants().check(caller.window_label, caller.page_uri, name); !allowed) {
    log::warning("[bridge] refused " + name + " from window " + std::string(caller.window_label) +
                 ": " + allowed.error().message);
    return reply->reject(allowed.error().message);
  }
  // Static, so the Call can hold a reference to it; absent or null args become this empty object.
  static const nlohmann::json kNoArgs = nlohmann::json::object();
  const auto args = request.find("args");
  if (args != request.end() && !args->is_object() && !args->is_null()) {
    return reply->reject("malformed request: \"args\" must be an object");
  }
  Call call{app, std::string(caller.window_label),
            args == request.end() || args->is_null() ? kNoArgs : *args, reply};
  // A handler's error status, or any exception it throws, rejects the call with that message.
  try {
    if (Status handled = operation->handler(call); !handled) reply->reject(handled.error().message);
  } catch (const std::exception& e) {
    // A handler that met an argument of the wrong shape deep inside.
    reply->reject(e.what());
  }
}

}  // namespace quenfold
