/*
 * Bridge operations that open, close and retitle windows. window_create checks the label, URL,
 * title and sizes, asks the app to open the window, and resolves null only if that succeeds.
 * window_close falls back to the caller's own window label when none is given, and
 * window_set_title always acts on it.
 */
#include <algorithm>
#include <cctype>

#include "bridge_args.h"
#include "bridge_ops.h"

namespace quenfold::ops {
namespace {

// Accepts 1 to 64 characters drawn from letters, digits and - _ / : only. Unlike event names, '.'
// is not allowed.
bool valid_label(const std::string& label) {
  return !label.empty() && label.size() <= 64 &&
         std::all_of(label.begin(), label.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '/' ||
                  c == ':';
         });
}

// An absent argument gives the fallback. Any JSON number from 1 to 16384 inclusive is accepted and
// truncated toward zero, so 1024.7 gives 1024.
Result<int> size_arg(const Call& call, const char* name, int fallback) {
  const nlohmann::json* value = optional_arg(call, name);
  if (!value) return fallback;
  if (!value->is_number() || value->get<double>() < 1 || value->get<double>() > 16384) {
    return error(std::string("argument \"") + name + "\" must be a size in pixels");
  }
  return static_cast<int>(value->get<double>());
}

}  // namespace

Status window_create(Call& call) {
  auto label = string_arg(call, "label");
  if (!label) return label.error();
  auto url = string_arg(call, "url");
  if (!url) return url.error();
  // The label is validated only after both strings are read, so a missing url is reported before a
  // bad label.
  if (!valid_label(*label)) {
    return error("invalid window label \"" + *label + "\": use letters, digits and - _ / : only");
  }
  WindowConfig config;
  config.label = *label;
  config.url = *url;
  auto title = optional_string_arg(call, "title");
  if (!title) return title.error();
  // An absent title becomes the product name.
  config.title = title->value_or(call.app.config().product_name);
  auto width = size_arg(call, "width", 800);
  if (!width) return width.error();
  auto height = size_arg(call, "height", 600);
  if (!height) return height.error();
  config.width = *width;
  config.height = *height;
  // When open_window fails, its Status is returned and the reply is left unresolved here.
  if (Status opened = call.app.open_window(config); !opened) return opened;
  call.reply->resolve("null");
  return ok();
}

Status window_close(Call& call) {
  auto target = optional_string_arg(call, "label");
  if (!target) return target.error();
  // Without a "label" argument, the caller's own window is the one closed.
  const std::string label = target->value_or(call.window_label);
  if (!call.app.has_window(label)) return error("no window labelled \"" + label + "\"");
  // Answer first: closing the caller's own window takes its page with it.
  call.reply->resolve("null");
  call.app.close_window(label);
  return ok();
}

Status window_set_title(Call& call) {
  auto title = string_arg(call, "title");
  if (!title) return title.error();
  // Only the caller's own window is retitled; the page cannot name another one.
  call.app.set_window_title(call.window_label, *title);
  call.reply->resolve("null");
  return ok();
}

}  // namespace quenfold::ops
