/*
 * Bridge operations that open, close and retitle windows. window_create checks the label's
 * characters and the optional sizes, then hands a WindowConfig to HostApp::create_window.
 * window_close and window_set_title act on an existing window, found by its label.
 */
#include <algorithm>
#include <cctype>

#include "bridge_ops.h"
#include "host_app.h"
#include "web_window.h"

namespace quenfold::ops {
namespace {

bool valid_label(const std::string& label) {
  // Accepts 1 to 64 characters from letters, digits and - _ / : only; unlike event names, "." is
  // not allowed.
  return !label.empty() && label.size() <= 64 &&
         std::all_of(label.begin(), label.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '/' ||
                  c == ':';
         });
}

std::optional<int> size_arg(Call& call, const char* name, int fallback) {
  const nlohmann::json* value = optional_arg(call, name);
  if (!value) return fallback;
  // Any JSON number from 1 to 16384 passes, fractions included, and the cast truncates, so 800.7
  // becomes 800; a missing value gives the fallback.
  if (!value->is_number() || value->get<double>() < 1 || value->get<double>() > 16384) {
    call.reply->reject(std::string("argument \"") + name + "\" must be a size in pixels");
    return std::nullopt;
  }
  return static_cast<int>(value->get<double>());
}

}  // namespace

void window_create(Call& call) {
  const std::string* label = string_arg(call, "label");
  const std::string* url = label ? string_arg(call, "url") : nullptr;
  if (!url) return;
  if (!valid_label(*label)) {
    return call.reply->reject("invalid window label \"" + *label +
                              "\": use letters, digits and - _ / : only");
  }
  WindowConfig config;
  config.label = *label;
  config.url = *url;
  // The title defaults to the product name, and the size defaults to 800 by 600.
  config.title = call.app.config().product_name;
  if (const nlohmann::json* title = optional_arg(call, "title")) {
    if (!title->is_string()) return call.reply->reject("argument \"title\" must be a string");
    config.title = title->get<std::string>();
  }
  const auto width = size_arg(call, "width", 800);
  // Height is read only when width passed, so at most one rejection is sent.
  const auto height = width ? size_arg(call, "height", 600) : std::nullopt;
  if (!height) return;
  config.width = *width;
  config.height = *height;
  auto created = call.app.create_window(config);
  // Errors from create_window reach the page as the rejection message.
  if (!created) return call.reply->reject(created.error().message);
  call.reply->resolve("null");
}

void window_close(Call& call) {
  std::string label = call.window_label;
  // Without a "label" argument the calling window closes itself.
  if (const nlohmann::json* target = optional_arg(call, "label")) {
    if (!target->is_string()) return call.reply->reject("argument \"label\" must be a string");
    label = target->get<std::string>();
  }
  WebWindow* window = call.app.window(label);
  if (!window) return call.reply->reject("no window labelled \"" + label + "\"");
  // Answer first: closing the caller's own window takes its page with it.
  call.reply->resolve("null");
  window->close();
}

void window_set_title(Call& call) {
  const std::string* title = string_arg(call, "title");
  if (!title) return;
  // Only the calling window is retitled; if it is gone, the call still resolves with null.
  if (WebWindow* window = call.app.window(call.window_label)) {
    gtk_window_set_title(window->gtk_window(), title->c_str());
  }
  call.reply->resolve("null");
}

}  // namespace quenfold::ops
