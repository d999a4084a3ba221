// Statement files: the native chooser, the file named on the command line,
// reading a picked file and reading OFX/QFX through libofx. Pages name picked
// files by id only, so nothing here reads a path a page made up.
#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "base64.h"
#include "bridge_ops.h"
#include "host_app.h"
#include "json_text.h"
#include "main_thread.h"
#include "ofx_statement.h"
#include "web_window.h"

namespace quenfold::ops {
namespace {

// Runs `work` (returning Result<std::string> of JSON text) on the file worker
// and replies on the main thread.
template <class Work>
void on_file_worker(Call& call, Work work) {
  // The job runs on the file worker and the reply is settled on the main thread, so the last
  // reference to the reply is never dropped on the worker.
  call.app.file_worker().post([reply = call.reply, work = std::move(work)]() mutable {
    Result<std::string> result = work();
    run_on_main_thread([reply = std::move(reply), result = std::move(result)] {
      if (result) {
        reply->resolve(*result);
      } else {
        reply->reject(result.error().message);
      }
    });
  });
}

std::string picked_json(const PickedFile& file) {
  // Only the id and the display name go to the page; the path stays with the host. The replace
  // handler keeps invalid UTF-8 in a file name from throwing.
  return nlohmann::json({{"id", file.id}, {"name", file.name}})
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The picked file named by the argument "file", or a rejection.
std::optional<PickedFile> picked_arg(Call& call) {
  const std::string* id = string_arg(call, "file");
  if (!id) return std::nullopt;
  // The id must name an entry already in statement_files, such as one added by
  // dialog_open_statement, so an id the page makes up is rejected.
  auto file = call.app.statement_files().find(*id);
  if (!file) call.reply->reject("no file was chosen under the id \"" + *id + "\"");
  return file;
}

void add_pattern_filter(GtkFileChooser* chooser, const char* name,
                        std::initializer_list<const char*> extensions) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name);
  for (const char* extension : extensions) {
    // Each extension is added in lower and upper case, so "ofx" gives the patterns "*.ofx" and
    // "*.OFX".
    std::string lower = std::string("*.") + extension;
    std::string upper = lower;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    gtk_file_filter_add_pattern(filter, lower.c_str());
    gtk_file_filter_add_pattern(filter, upper.c_str());
  }
  gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
}

// Carries the application and the reply through the "response" signal's user data; the handler
// takes ownership of it and deletes it.
struct ChooserRequest {
  HostApp* app;
  ReplyPtr reply;
};

}  // namespace

void dialog_open_statement(Call& call) {
  WebWindow* window = call.app.window(call.window_label);
  // The chooser needs the calling window as its parent, so a window that is already gone is
  // rejected before anything is shown.
  if (!window) return call.reply->reject("the calling window is gone");
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Import a Statement", window->gtk_window(), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  add_pattern_filter(GTK_FILE_CHOOSER(chooser), "Statements (OFX, QFX, QIF, CSV)",
                     {"ofx", "qfx", "qif", "csv"});
  add_pattern_filter(GTK_FILE_CHOOSER(chooser), "All files", {"*"});
  // Heap-allocated because the handler runs after this function returns; the reply stays
  // referenced until the user answers.
  auto* request = new ChooserRequest{&call.app, call.reply};
  g_signal_connect(chooser, "response",
                   G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                     std::unique_ptr<ChooserRequest> request(static_cast<ChooserRequest*>(data));
                     // Only an accepted response reads a filename; cancelling or closing the
                     // chooser resolves with null, not with a rejection.
                     gchar* path = response == GTK_RESPONSE_ACCEPT
                                       ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                                       : nullptr;
                     if (path) {
                       // The path is registered and the page receives only the new id and the
                       // name; g_free runs after add has used the string.
                       const PickedFile file = request->app->statement_files().add(path);
                       g_free(path);
                       request->reply->resolve(picked_json(file));
                     } else {
                       request->reply->resolve("null");
                     }
                     // Drops the reference returned by gtk_file_chooser_native_new, so the chooser
                     // is released after its response.
                     g_object_unref(dialog);
                   }),
                   request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void statement_launch_file(Call& call) {
  const auto file = call.app.take_launch_statement_file();
  // Resolves with null when take_launch_statement_file yields nothing.
  call.reply->resolve(file ? picked_json(*file) : "null");
}

void statement_read(Call& call) {
  auto file = picked_arg(call);
  if (!file) return;
  on_file_worker(call, [file = *file]() -> Result<std::string> {
    auto bytes = read_statement_file(file.path);
    // The error is prefixed with the file's name so the page can tell which file failed.
    if (!bytes) return error(file.name + ": " + bytes.error().message);
    nlohmann::json out = {{"name", file.name}, {"data", base64_encode(*bytes)}};
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  });
}

void statement_parse_ofx(Call& call) {
  // A present "file" argument selects a picked file by id; otherwise the statement bytes arrive as
  // base64 in "data".
  if (optional_arg(call, "file")) {
    auto file = picked_arg(call);
    if (!file) return;
    return on_file_worker(call, [file = *file]() -> Result<std::string> {
      auto statement = read_ofx_statement(file.path);
      if (!statement) return error(file.name + ": " + statement.error().message);
      return ofx_statement_json(*statement);
    });
  }
  const std::string* data = string_arg(call, "data");
  if (!data) return;
  on_file_worker(
      call,
      [data = *data, scratch = call.app.dirs().cache() / "statements"]() -> Result<std::string> {
        auto bytes = base64_decode(data);
        if (!bytes) return error("argument \"data\" is not valid base64");
        auto statement = read_ofx_statement_bytes(*bytes, scratch);
        if (!statement) return statement.error();
        return ofx_statement_json(*statement);
      });
}

}  // namespace quenfold::ops
