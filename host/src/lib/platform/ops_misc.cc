/*
 * Bridge operations for events, the launch deep link, confirmation dialogs, opening URLs in the
 * desktop's default handler and reporting the application's identity. Event names are checked
 * against a fixed character set before anything is sent, and payloads are serialised again to JSON
 * text. The confirm dialog and the URL launch answer later, from GTK callbacks that carry the
 * reply with them; the other operations answer at once.
 */
#include <gio/gio.h>

#include "bridge_ops.h"
#include "confirm_dialog.h"
#include "deep_link.h"
#include "host_app.h"
#include "json_text.h"
#include "log.h"
#include "web_window.h"

namespace quenfold::ops {
namespace {

bool valid_event_name(const std::string& name) {
  // Accepts 1 to 256 characters from letters, digits and - _ / : . only; "app:ready" passes, while
  // "app ready" fails on the space.
  return !name.empty() && name.size() <= 256 && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '/' ||
           c == ':' || c == '.';
  });
}

const std::string* event_arg(Call& call) {
  const std::string* event = string_arg(call, "event");
  if (event && !valid_event_name(*event)) {
    call.reply->reject("invalid event name \"" + *event +
                       "\": use letters, digits and - _ / : . only");
    return nullptr;
  }
  return event;
}

std::string payload_arg(Call& call) {
  const nlohmann::json* payload = optional_arg(call, "payload");
  // The replace handler substitutes invalid UTF-8 in strings instead of throwing; a missing
  // payload is sent as null.
  return payload ? payload->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                 : std::string("null");
}

}  // namespace

void event_listen(Call& call) {
  // Only the event name is validated here; the call then resolves with null.
  if (!event_arg(call)) return;
  call.reply->resolve("null");
}

void event_unlisten(Call& call) {
  if (!event_arg(call)) return;
  call.reply->resolve("null");
}

void event_emit(Call& call) {
  const std::string* event = event_arg(call);
  if (!event) return;
  call.app.emit(*event, payload_arg(call));
  call.reply->resolve("null");
}

void event_emit_to(Call& call) {
  const std::string* target = string_arg(call, "target");
  // The target string is required first, and the event name is checked only once it is present.
  const std::string* event = target ? event_arg(call) : nullptr;
  if (!event) return;
  call.app.emit(*event, payload_arg(call), *target);
  call.reply->resolve("null");
}

void deep_link_get_current(Call& call) {
  const auto url = call.app.take_launch_deep_link();
  if (!url) return call.reply->resolve("null");
  // Answers with the URL wrapped in a one-element JSON array, or with null when
  // take_launch_deep_link yields nothing.
  std::string out = "[";
  append_json_string(out, *url);
  out += "]";
  call.reply->resolve(out);
}

void dialog_confirm(Call& call) {
  const std::string* message = string_arg(call, "message");
  if (!message) return;
  // The title defaults to the product name and the kind to "info"; a title or kind that is not a
  // string is ignored rather than rejected.
  ConfirmRequest request{*message, call.app.config().product_name, "info"};
  if (const nlohmann::json* title = optional_arg(call, "title"); title && title->is_string()) {
    request.title = title->get<std::string>();
  }
  if (const nlohmann::json* kind = optional_arg(call, "kind"); kind && kind->is_string()) {
    request.kind = kind->get<std::string>();
  }
  WebWindow* window = call.app.window(call.window_label);
  if (!window) return call.reply->reject("the calling window is gone");
  show_confirm_dialog(*window, request, call.app.automation(),
                      [reply = call.reply](bool ok) { reply->resolve(ok ? "true" : "false"); });
}

void shell_open(Call& call) {
  const std::string* url = string_arg(call, "url");
  if (!url) return;
  // The length limit is checked before the scheme, so an overlong URL is refused before
  // shell_open_allowed sees it.
  if (url->size() > kMaxShellOpenUrlBytes) {
    return call.reply->reject("refused to open a URL of " + std::to_string(url->size()) +
                              " bytes: at most " + std::to_string(kMaxShellOpenUrlBytes) +
                              " are allowed");
  }
  if (!shell_open_allowed(*url)) {
    return call.reply->reject("refused to open \"" + *url +
                              "\": only mailto:, tel:, http:// and https:// URLs may be opened");
  }
  // Pending carries a reference to the reply through the C callback's user data; it is allocated
  // here and deleted by the unique_ptr inside the callback on both outcomes.
  struct Pending {
    ReplyPtr reply;
  };
  g_app_info_launch_default_for_uri_async(
      url->c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* failure = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &failure)) {
          pending->reply->resolve("null");
        } else {
          // The GError message is copied into the rejection text before the error is freed.
          pending->reply->reject(std::string("could not open the URL: ") + failure->message);
          g_error_free(failure);
        }
      },
      new Pending{call.reply});
}

void app_info(Call& call) {
  const AppConfig& config = call.app.config();
  nlohmann::json info = {{"name", config.product_name},
                         {"version", config.version},
                         {"identifier", config.identifier}};
  call.reply->resolve(info.dump());
}

}  // namespace quenfold::ops
