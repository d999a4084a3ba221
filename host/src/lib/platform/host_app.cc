/*
 * Runs the application: a GtkApplication whose command-line handler sees every launch, one WebKit
 * context shared by all windows, and the windows themselves, keyed by label. The first launch
 * calls start, which keeps its deep link or statement file for the pages to take once, creates
 * every configured window, then starts the local asset server and registers URL schemes and MIME
 * types. Later launches only forward their deep link or file to running pages as events, which
 * emit delivers through each window's bridge world. Bridge handlers reach windows, dialogs and the
 * file chooser by label, so a window closed meanwhile yields an error or nothing.
 */
#include "host_app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <system_error>

#include "confirm_dialog.h"
#include "deep_link.h"
#include "desktop_integration.h"
#include "downloads.h"
#include "json_text.h"
#include "leftovers.h"
#include "local_server.h"
#include "log.h"
#include "main_thread.h"
#include "stall_watch.h"
#include "uri_scheme.h"
#include "web_window.h"

namespace quenfold {
namespace {

// Page-side event that carries deep links to onOpenUrl handlers.
constexpr const char* kDeepLinkEvent = "deep-link://new-url";
// Page-side event that carries a statement file opened from the desktop.
constexpr const char* kStatementFileEvent = "statement://open-file";

// Data, config and cache base directories, in that order.
BaseDirs user_base_dirs() {
  return {g_get_user_data_dir(), g_get_user_config_dir(), g_get_user_cache_dir()};
}

// "X.Y.Z" as WebKit's three numbers.
void set_info_version(WebKitApplicationInfo* info, const std::string& version) {
  // Missing or unparsable parts stay 0: "2.1" gives 2.1.0 and "beta" gives 0.0.0.
  unsigned parts[3] = {0, 0, 0};
  std::sscanf(version.c_str(), "%u.%u.%u", &parts[0], &parts[1], &parts[2]);
  webkit_application_info_set_version(info, parts[0], parts[1], parts[2]);
}

// True when another process already owns `name` on the session bus.
bool bus_name_has_owner(const std::string& name) {
  // Any failure, from no session bus to the call timing out after 5000 ms, reads as no owner, so
  // the service flag is then kept.
  g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, nullptr);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  return owned;
}

}  // namespace

// m_files and m_sql are built from m_dirs, so m_dirs must be initialised before them.
HostApp::HostApp(const AppConfig& config, AssetTable assets, RunOptions options)
    : m_config(config),
      m_assets(assets),
      m_dirs(AppDirs::under(user_base_dirs(), config.identifier)),
      m_grants(config.grants, kBuiltinOrigin),
      m_files(m_dirs),
      m_sql(std::make_unique<SqlService>(m_dirs)),
      m_file_worker(std::make_unique<Worker>("files")),
      m_options(options) {}

HostApp::~HostApp() {
  // The server and windows go first while the context and application still exist; then every
  // handler connected with this as data is removed, so no late signal reaches a destroyed HostApp.
  m_local_server.reset();
  m_windows.clear();
  // Their handlers point at this object.
  if (m_context) g_signal_handlers_disconnect_by_data(m_context.get(), this);
  if (m_app) g_signal_handlers_disconnect_by_data(m_app.get(), this);
}

int HostApp::run(int argc, char** argv) {
  m_app =
      adopt(gtk_application_new(m_config.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  // With HANDLES_COMMAND_LINE every launch, local or forwarded from a second process, reaches
  // on_command_line in the primary instance.
  g_signal_connect(m_app.get(), "command-line", G_CALLBACK(on_command_line), this);
  // D-Bus activation starts us as a service; with an instance already
  // running that start is an ordinary second launch, which hands over and
  // exits 0 instead of failing to own the name.
  std::vector<char*> args(argv, argv + argc);
  const auto service =
      std::find(args.begin(), args.end(), std::string_view("--gapplication-service"));
  if (service != args.end() && bus_name_has_owner(m_config.identifier)) args.erase(service);
  // g_application_run gets a null-terminated argv, and the count excludes the terminator.
  args.push_back(nullptr);
  const int status =
      g_application_run(G_APPLICATION(m_app.get()), static_cast<int>(args.size() - 1), args.data());
  // A failure recorded by start wins over the main loop's own status.
  return m_exit_status ? m_exit_status : status;
}

int HostApp::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto* self = static_cast<HostApp*>(data);
  int argc = 0;
  g_auto(GStrv) argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  // Deep links are recognised for the first configured scheme only, so the scheme list must not be
  // empty; a file argument is looked for only when no deep link was found, and relative paths
  // resolve against the launching process's directory.
  const auto deep_link = deep_link_from_command_line(args, self->m_config.schemes.front());
  std::optional<PickedFile> statement_file;
  if (!deep_link) {
    const gchar* cwd = g_application_command_line_get_cwd(command_line);
    if (auto path = statement_file_from_command_line(args, cwd ? cwd : "/")) {
      // Registering the path gives the file an id; pages receive the id and name, not the path.
      statement_file = self->m_statement_files.add(*path);
    }
  }

  // Only the first command line starts the application; m_started is set before start, so a failed
  // start is not retried by later launches.
  if (!self->m_started) {
    self->m_started = true;
    return self->start(deep_link, statement_file);
  }
  // A second launch with a file: the running pages show it for import.
  if (statement_file) {
    // Payload example: {"id":"<id>","name":"<name>"}, with both values JSON-escaped.
    std::string payload = "{\"id\":";
    append_json_string(payload, statement_file->id);
    payload += ",\"name\":";
    append_json_string(payload, statement_file->name);
    payload += "}";
    self->emit(kStatementFileEvent, payload, std::nullopt);
    // The first configured window counts as the main one and is raised if it still exists.
    if (WebWindow* main = self->window(self->m_config.windows.front().label)) {
      gtk_window_present(main->gtk_window());
    }
    return 0;
  }
  // A second launch: its deep link goes to the running pages, nothing else.
  if (deep_link) {
    // Deep-link payloads are an array of URLs, here always holding one.
    std::string payload = "[";
    append_json_string(payload, *deep_link);
    payload += "]";
    self->emit(kDeepLinkEvent, payload, std::nullopt);
  }
  return 0;
}

int HostApp::start(std::optional<std::string> deep_link, std::optional<PickedFile> statement_file) {
  m_launch_deep_link = std::move(deep_link);
  m_launch_statement_file = std::move(statement_file);
  // Leftovers of interrupted writes are cleared before any page can touch the data directory.
  if (const int removed = remove_leftovers(m_dirs.data()); removed > 0) {
    log::info("[host] removed " + std::to_string(removed) +
              " file(s) left by writes of an earlier run");
  }
  if (m_options.watches_main_loop()) watch_main_loop_stalls();
  // The context, with the built-in scheme registered, must exist before the first window is
  // created.
  setup_web_context();
  for (const WindowConfig& config : m_config.windows) {
    auto created = create_window(config);
    if (!created) {
      std::cerr << "quenfold: running the application failed: " << created.error().message << "\n";
      m_exit_status = 1;
      return 1;
    }
  }
  if (auto done = setup(); !done) {
    std::cerr << "quenfold: running the application failed: " << done.error().message << "\n";
    m_exit_status = 1;
    // On a setup failure the windows are dropped and the application quits, so run returns 1
    // through m_exit_status.
    m_windows.clear();
    g_application_quit(G_APPLICATION(m_app.get()));
    return 1;
  }
  return 0;
}

Status HostApp::setup() {
  try {
    // LocalServer::start signals failure by throwing std::system_error, which becomes an error
    // status here.
    m_local_server = LocalServer::start(m_assets);
  } catch (const std::system_error& e) {
    return error(std::string("cannot start the local asset server: ") + e.what());
  }
  // Schemes are registered in order and the first failure ends setup; the MIME types after them
  // cannot fail it.
  for (const std::string& scheme : m_config.schemes) {
    if (auto registered = register_url_scheme(m_config, scheme); !registered) return registered;
  }
  install_statement_mime_types(m_config.identifier);
  return ok();
}

void HostApp::setup_web_context() {
  const std::string data_dir = (m_dirs.data() / "webview").string();
  const std::string cache_dir = (m_dirs.cache() / "webview").string();
  // Website data and cache live in a webview folder under the application's own data and cache
  // directories.
  g_autoptr(WebKitWebsiteDataManager) data = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                   "base-cache-directory", cache_dir.c_str(), nullptr));
  m_context = adopt(webkit_web_context_new_with_website_data_manager(data));

  register_builtin_scheme(*this);
  watch_downloads(m_context.get());

  if (m_options.automation) {
    webkit_web_context_set_automation_allowed(m_context.get(), TRUE);
    g_signal_connect(
        m_context.get(), "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
          auto* self = static_cast<HostApp*>(data);
          g_autoptr(WebKitApplicationInfo) info = webkit_application_info_new();
          webkit_application_info_set_name(info, self->m_config.product_name.c_str());
          set_info_version(info, self->m_config.version);
          webkit_automation_session_set_application_info(session, info);
          g_signal_connect(
              session, "create-web-view",
              G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                auto* self = static_cast<HostApp*>(data);
                WebWindow* main = self->window(self->m_config.windows.front().label);
                return main ? main->web_view() : nullptr;
              }),
              self);
        }),
        this);
  }
}

std::optional<std::string> HostApp::builtin_url(const std::string& page) const {
  if (!url_scheme(page).empty() || page.starts_with("//")) {
    if (page.starts_with(std::string(kBuiltinOrigin) + "/")) return page;
    return std::nullopt;
  }
  size_t start = 0;
  while (start < page.size() && page[start] == '/') ++start;
  return std::string(kBuiltinOrigin) + "/" + page.substr(start);
}

WebWindow* HostApp::window(const std::string& label) const {
  const auto it = m_windows.find(label);
  return it == m_windows.end() ? nullptr : it->second.get();
}

Result<WebWindow*> HostApp::create_window(const WindowConfig& config) {
  // Labels are unique: a window with a label already in use is refused before anything is built.
  if (m_windows.count(config.label)) {
    return error("a window labelled \"" + config.label + "\" already exists");
  }
  const auto url = builtin_url(config.url);
  if (!url) return error("a window can only show pages of the built-in client, not " + config.url);
  auto window = std::make_unique<WebWindow>(*this, config);
  WebWindow* created = window.get();
  // The window is in the map before it loads, so bridge calls from its page can already find it by
  // label.
  m_windows.emplace(config.label, std::move(window));
  // Adding it to the GtkApplication keeps the application running while the window is open.
  gtk_application_add_window(m_app.get(), created->gtk_window());
  created->load(*url);
  created->show();
  return created;
}

void HostApp::forget_window(const std::string& label) {
  // Keep the object alive until its signal handlers have returned.
  auto it = m_windows.find(label);
  if (it == m_windows.end()) return;
  WebWindow* window = it->second.release();
  m_windows.erase(it);
  g_idle_add(
      [](gpointer data) -> gboolean {
        delete static_cast<WebWindow*>(data);
        return G_SOURCE_REMOVE;
      },
      window);
}

void HostApp::emit(const std::string& event, const std::string& payload_json,
                   const std::optional<std::string>& target) {
  // payload_json is inserted unquoted and must already be valid JSON; the whole message is then
  // quoted as one string for deliver.
  std::string message = "{\"event\":";
  append_json_string(message, event);
  message += ",\"payload\":" + payload_json + "}";
  // The leading check makes the script do nothing in a page whose relay is not loaded.
  std::string script = "globalThis.__quenfoldRelay && __quenfoldRelay.deliver(";
  append_json_string(script, message);
  script += ")";
  for (auto& [label, window] : m_windows) {
    // With no target every window gets the event; otherwise only the window whose label matches.
    if (target && *target != label) continue;
    window->run_in_bridge_world(script);
  }
}

std::optional<std::string> HostApp::take_launch_deep_link() {
  // Handed out once: the exchange leaves nothing for a second call.
  return std::exchange(m_launch_deep_link, std::nullopt);
}

void HostApp::run_on_main_thread(std::function<void()> job) {
  quenfold::run_on_main_thread(std::move(job));
}

Status HostApp::open_window(const WindowConfig& config) {
  auto created = create_window(config);
  if (!created) return created.error();
  return ok();
}

bool HostApp::has_window(const std::string& label) const { return window(label) != nullptr; }

void HostApp::close_window(const std::string& label) {
  if (WebWindow* found = window(label)) found->close();
}

void HostApp::set_window_title(const std::string& label, const std::string& title) {
  if (WebWindow* found = window(label)) gtk_window_set_title(found->gtk_window(), title.c_str());
}

Status HostApp::confirm(const std::string& window_label, const ConfirmRequest& request,
                        std::function<void(bool)> done) {
  WebWindow* found = window(window_label);
  // When the window is gone, done is never called, so the caller must answer from the returned
  // error.
  if (!found) return error("the calling window is gone");
  show_confirm_dialog(*found, request, m_options.automation, std::move(done));
  return ok();
}

void HostApp::open_uri(const std::string& uri, std::function<void(Status)> done) {
  using Done = std::function<void(Status)>;
  // done moves to the heap for the asynchronous launch; the callback frees it and calls it once,
  // with success or GIO's error message.
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done> done(static_cast<Done*>(data));
        g_autoptr(GError) failure = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &failure)) {
          (*done)(ok());
        } else {
          (*done)(error(std::string("could not open the URL: ") + failure->message));
        }
      },
      new Done(std::move(done)));
}

std::optional<PickedFile> HostApp::take_launch_statement_file() {
  return std::exchange(m_launch_statement_file, std::nullopt);
}

namespace {

void add_pattern_filter(GtkFileChooser* chooser, const char* name,
                        std::initializer_list<const char*> extensions) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, name);
  for (const char* extension : extensions) {
    // Both cases are added, so "ofx" gives the patterns *.ofx and *.OFX.
    std::string lower = std::string("*.") + extension;
    std::string upper = lower;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    gtk_file_filter_add_pattern(filter, lower.c_str());
    gtk_file_filter_add_pattern(filter, upper.c_str());
  }
  gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
}

struct StatementChoice {
  HostApp* app;
  std::function<void(std::optional<PickedFile>)> done;
};

void on_statement_chosen(GtkNativeDialog* dialog, int response, gpointer data) {
  // The callback owns choice and frees it on return; done receives the registered file only on
  // Open, and nothing when the dialog is cancelled or closed.
  std::unique_ptr<StatementChoice> choice(static_cast<StatementChoice*>(data));
  g_autofree gchar* path = response == GTK_RESPONSE_ACCEPT
                               ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                               : nullptr;
  std::optional<PickedFile> picked;
  if (path) picked = choice->app->statement_files().add(path);
  choice->done(std::move(picked));
  // Releases the reference that gtk_file_chooser_native_new handed to choose_statement_file, now
  // that the answer is in.
  g_object_unref(dialog);
}

}  // namespace

Status HostApp::choose_statement_file(const std::string& window_label,
                                      std::function<void(std::optional<PickedFile>)> done) {
  WebWindow* found = window(window_label);
  if (!found) return error("the calling window is gone");
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Import a Statement", found->gtk_window(), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  // Modal to the calling window; the answer arrives later in on_statement_chosen, while this call
  // returns ok at once.
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  add_pattern_filter(GTK_FILE_CHOOSER(chooser), "Statements (OFX, QFX, QIF, CSV)",
                     {"ofx", "qfx", "qif", "csv"});
  add_pattern_filter(GTK_FILE_CHOOSER(chooser), "All files", {"*"});
  auto* choice = new StatementChoice{this, std::move(done)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_statement_chosen), choice);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return ok();
}

}  // namespace quenfold
