// The confirmation dialog behind dialogConfirm: a native GTK message dialog
// with OK and Cancel, modal to the calling window. Under automation it is the
// web view's own confirm() instead, so WebDriver's alert commands answer it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bridge_host.h"

namespace quenfold {

class WebWindow;

void show_confirm_dialog(WebWindow& window, const ConfirmRequest& request, bool automation,
                         std::function<void(bool)> done);

}  // namespace quenfold
