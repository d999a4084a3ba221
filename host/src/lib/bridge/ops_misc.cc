/*
 * Bridge operations for page events, the launch deep link, a confirm dialog, opening URLs and the
 * app's identity. Each handler checks its arguments first and, when one is bad, returns an error
 * Status without touching the reply. Otherwise it resolves call.reply with JSON text, either at
 * once or from a callback handed to the app. The helpers in the anonymous namespace check event
 * names and serialise payloads for the four event operations.
 */
#include <algorithm>
#include <cctype>

#include "bridge_args.h"
#include "bridge_ops.h"
#include "deep_link.h"
#include "json_text.h"

namespace quenfold::ops {
namespace {

// Accepts 1 to 256 characters drawn from letters, digits and - _ / : . only. The cast to unsigned
// char keeps isalnum's argument in its defined range for non-ASCII bytes.
bool valid_event_name(const std::string& name) {
  return !name.empty() && name.size() <= 256 && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '/' ||
           c == ':' || c == '.';
  });
}

// An error from string_arg is returned unchanged. Only a name that string_arg yields but
// valid_event_name refuses gets the message below.
Result<std::string> event_arg(const Call& call) {
  auto event = string_arg(call, "event");
  if (event && !valid_event_name(*event)) {
    return error("invalid event name \"" + *event + "\": use letters, digits and - _ / : . only");
  }
  return event;
}

// An absent "payload" becomes the JSON literal null. Otherwise the payload is dumped as compact
// JSON (indent -1), and invalid UTF-8 is replaced rather than thrown on.
std::string payload_arg(const Call& call) {
  const nlohmann::json* payload = optional_arg(call, "payload");
  return payload ? payload->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                 : std::string("null");
}

}  // namespace

// Listening and unlistening only validate the name and resolve null; no subscription state is kept
// in this code.
Status event_listen(Call& call) {
  if (auto event = event_arg(call); !event) return event.error();
  call.reply->resolve("null");
  return ok();
}

Status event_unlisten(Call& call) {
  if (auto event = event_arg(call); !event) return event.error();
  call.reply->resolve("null");
  return ok();
}

Status event_emit(Call& call) {
  auto event = event_arg(call);
  if (!event) return event.error();
  // std::nullopt means no target, unlike event_emit_to below, which passes the page-supplied
  // target.
  call.app.emit(*event, payload_arg(call), std::nullopt);
  call.reply->resolve("null");
  return ok();
}

Status event_emit_to(Call& call) {
  // The target is checked before the event, so a call missing both reports the target error.
  auto target = string_arg(call, "target");
  if (!target) return target.error();
  auto event = event_arg(call);
  if (!event) return event.error();
  call.app.emit(*event, payload_arg(call), *target);
  call.reply->resolve("null");
  return ok();
}

Status deep_link_get_current(Call& call) {
  // Resolves null when the app returns no launch link. Otherwise it resolves a one-element JSON
  // array holding the URL, escaped by append_json_string.
  const auto url = call.app.take_launch_deep_link();
  if (!url) {
    call.reply->resolve("null");
    return ok();
  }
  std::string out = "[";
  append_json_string(out, *url);
  out += "]";
  call.reply->resolve(out);
  return ok();
}

Status dialog_confirm(Call& call) {
  auto message = string_arg(call, "message");
  if (!message) return message.error();
  // The title defaults to the product name and the kind defaults to "info". A title or kind that
  // is present but not a string is ignored rather than refused.
  ConfirmRequest request{*message, call.app.config().product_name, "info"};
  if (const nlohmann::json* title = optional_arg(call, "title"); title && title->is_string()) {
    request.title = title->get<std::string>();
  }
  if (const nlohmann::json* kind = optional_arg(call, "kind"); kind && kind->is_string()) {
    request.kind = kind->get<std::string>();
  }
  // confirm's Status is returned as it is, and the page gets true or false only when the callback
  // runs. The lambda holds the shared ReplyPtr, so the reply lives until then.
  return call.app.confirm(call.window_label, request,
                          [reply = call.reply](bool ok) { reply->resolve(ok ? "true" : "false"); });
}

Status shell_open(Call& call) {
  auto url = string_arg(call, "url");
  if (!url) return url.error();
  // The length check runs first, so an oversized URL is refused before shell_open_allowed sees it
  // and is never echoed into an error text.
  if (url->size() > kMaxShellOpenUrlBytes) {
    return error("refused to open a URL of " + std::to_string(url->size()) + " bytes: at most " +
                 std::to_string(kMaxShellOpenUrlBytes) + " are allowed");
  }
  if (!shell_open_allowed(*url)) {
    return error("refused to open \"" + *url +
                 "\": only mailto:, tel:, http:// and https:// URLs may be opened");
  }
  // This handler returns ok before the open finishes. The callback later resolves null or rejects
  // with the opener's own error message.
  call.app.open_uri(*url, [reply = call.reply](Status opened) {
    if (opened) {
      reply->resolve("null");
    } else {
      reply->reject(opened.error().message);
    }
  });
  return ok();
}

Status app_info(Call& call) {
  const AppConfig& config = call.app.config();
  // dump() is called here with its default error handler, unlike the replace handler used for
  // payloads above.
  nlohmann::json info = {{"name", config.product_name},
                         {"version", config.version},
                         {"identifier", config.identifier}};
  call.reply->resolve(info.dump());
  return ok();
}

}  // namespace quenfold::ops
