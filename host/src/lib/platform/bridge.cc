/*
 * Validates one request from a page and hands it to the matching bridge operation.
 * dispatch_bridge_request checks that the message is a JSON string within kMaxRequestBytes and
 * parses it into an object with a string op. It then finds the operation by name, checks the
 * window's grant for that operation's permission and builds a Call; every failure rejects the
 * reply. Handlers read their arguments with string_arg and optional_arg.
 */
#include "bridge.h"

#include "host_app.h"
#include "log.h"
#include "web_window.h"

namespace quenfold {

// Rejects the call itself on a missing or non-string argument and returns null, so a handler must
// return at once on null; the pointer refers into call.args.
const std::string* string_arg(Call& call, const char* name) {
  const auto it = call.args.find(name);
  if (it == call.args.end() || !it->is_string()) {
    call.reply->reject(std::string("argument \"") + name + "\" must be a string");
    return nullptr;
  }
  return &it->get_ref<const std::string&>();
}

const nlohmann::json* optional_arg(Call& call, const char* name) {
  const auto it = call.args.find(name);
  // A null argument counts as absent.
  return it == call.args.end() || it->is_null() ? nullptr : &*it;
}

void dispatch_bridge_request(HostApp& app, WebWindow& window, JSCValue* message,
                             WebKitScriptMessageReply* raw_reply) {
  JSCContext* context = jsc_value_get_context(message);
  if (!jsc_value_is_string(message)) {
    PendingReply("bridge", raw_reply, context).reject("a request must be a JSON string");
    return;
  }
  // Measure before copying out the text: huge requests are refused unread.
  GBytes* bytes = jsc_value_to_string_as_bytes(message);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  if (size > kMaxRequestBytes) {
    g_bytes_unref(bytes);
    PendingReply("bridge", raw_reply, context)
        .reject("request of " + std::to_string(size) + " bytes exceeds the limit of " +
                std::to_string(kMaxRequestBytes));
    return;
  }
  // Parses without exceptions, so bad JSON comes back as a discarded value.
  nlohmann::json request = nlohmann::json::parse(data, data + size, nullptr, false);
  g_bytes_unref(bytes);
  if (request.is_discarded() || !request.is_object()) {
    PendingReply("bridge", raw_reply, context).reject("malformed request: not a JSON object");
    return;
  }
  const auto op = request.find("op");
  if (op == request.end() || !op->is_string()) {
    PendingReply("bridge", raw_reply, context).reject("malformed request: \"op\" must be a string");
    return;
  }
  const std::string& name = op->get_ref<const std::string&>();
  const Operation* operation = nullptr;
  for (const Operation& candidate : bridge_operations()) {
    // There is no break, so if two operations share a name, the last one wins.
    if (candidate.name == name) operation = &candidate;
  }
  if (!operation) {
    PendingReply("bridge", raw_reply, context).reject("unknown operation \"" + name + "\"");
    return;
  }
  // Rejections before this point use a temporary reply built without the web view.
  auto reply = std::make_shared<PendingReply>(name, raw_reply, context, window.web_view());
  if (auto allowed = app.grants().check(window.label(), window.page_uri(), operation->permission);
      !allowed) {
    log::warning("[bridge] refused " + name + " from window " + window.label() + ": " +
                 allowed.error().message);
    reply->reject(allowed.error().message);
    return;
  }
  static const nlohmann::json kNoArgs = nlohmann::json::object();
  const auto args = request.find("args");
  if (args != request.end() && !args->is_object() && !args->is_null()) {
    reply->reject("malformed request: \"args\" must be an object");
    return;
  }
  // An absent or null args becomes an empty object, so handlers always see an object.
  Call call{app, window.label(), args == request.end() || args->is_null() ? kNoArgs : *args, reply};
  try {
    operation->handler(call);
  } catch (const std::exception& e) {
    // A handler that met an argument of the wrong shape deep inside.
    reply->reject(e.what());
  }
}

}  // namespace quenfold
