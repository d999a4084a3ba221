/*
 * Asks the user an OK/Cancel question for one window and reports the answer through a callback.
 * show_confirm_dialog uses the page's own confirm() when automation is on, and a modal GTK message
 * dialog otherwise. Both paths park the callback in a heap Pending that the asynchronous
 * completion owns and frees.
 */
#include "confirm_dialog.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "json_text.h"
#include "web_window.h"

namespace quenfold {
namespace {

struct Pending {
  std::function<void(bool)> done;
};

// Any kind other than "warning" or "error", including an empty one, gets the question icon.
GtkMessageType message_type(const std::string& kind) {
  if (kind == "warning") return GTK_MESSAGE_WARNING;
  if (kind == "error") return GTK_MESSAGE_ERROR;
  return GTK_MESSAGE_QUESTION;
}

void show_native(WebWindow& window, const ConfirmRequest& request, std::function<void(bool)> done) {
  GtkWidget* dialog = gtk_message_dialog_new(
      window.gtk_window(),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      message_type(request.kind), GTK_BUTTONS_OK_CANCEL, "%s", request.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  g_signal_connect_data(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        // done is taken out of Pending before the dialog is destroyed, because destroying it
        // disconnects this handler and runs the destroy notify, which answers Cancel to any done
        // still left there.
        auto done = std::move(pending->done);
        gtk_widget_destroy(GTK_WIDGET(d));
        if (done) done(response == GTK_RESPONSE_OK);
      }),
      new Pending{std::move(done)},
      [](gpointer data, GClosure*) {
        // A dialog destroyed with its parent counts as Cancel.
        auto* pending = static_cast<Pending*>(data);
        if (pending->done) pending->done(false);
        delete pending;
      },
      G_CONNECT_DEFAULT);
  gtk_widget_show(dialog);
}

void show_in_page(WebWindow& window, const ConfirmRequest& request,
                  std::function<void(bool)> done) {
  // Only the message reaches the page, and title and kind are not used here; the message is quoted
  // as a JSON string literal, so quotes or newlines in it stay inside the argument.
  std::string script = "confirm(";
  append_json_string(script, request.message);
  script += ")";
  webkit_web_view_evaluate_javascript(
      window.web_view(), script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        g_autoptr(JSCValue) value =
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
        // A failed evaluation yields no value and counts as Cancel, the same as confirm()
        // returning false.
        const bool ok = value && jsc_value_to_boolean(value);
        pending->done(ok);
      },
      new Pending{std::move(done)});
}

}  // namespace

void show_confirm_dialog(WebWindow& window, const ConfirmRequest& request, bool automation,
                         std::function<void(bool)> done) {
  if (automation) {
    show_in_page(window, request, std::move(done));
  } else {
    show_native(window, request, std::move(done));
  }
}

}  // namespace quenfold
