#include "host_app.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <system_error>

#include "deep_link.h"
#include "desktop_integration.h"
#include "downloads.h"
#include "json_text.h"
#include "leftovers.h"
#include "local_server.h"
#include "log.h"
#include "stall_watch.h"
#include "uri_scheme.h"
#include "web_window.h"

namespace quenfold {
namespace {

// Page-side event that carries deep links to onOpenUrl handlers.
constexpr const char* kDeepLinkEvent = "deep-link://new-url";

BaseDirs user_base_dirs() {
  return {g_get_user_data_dir(), g_get_user_config_dir(), g_get_user_cache_dir()};
}

// True when another process already owns `name` on the session bus.
bool bus_name_has_owner(const std::string& name) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, nullptr);
  g_object_unref(bus);
  if (!reply) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

}  // namespace

HostApp::HostApp(const AppConfig& config, AssetTable assets)
    : m_config(config),
      m_assets(assets),
      m_dirs(AppDirs::under(user_base_dirs(), config.identifier)),
      m_grants(config.grants, kBuiltinOrigin),
      m_files(m_dirs),
      m_sql(std::make_unique<SqlService>(m_dirs)),
      m_file_worker(std::make_unique<Worker>("files")) {
  const char* automation = g_getenv("QUENFOLD_AUTOMATION");
  m_automation = automation && std::string(automation) == "1";
}

HostApp::~HostApp() {
  m_local_server.reset();
  m_windows.clear();
  if (m_context) g_object_unref(m_context);
  if (m_app) g_object_unref(m_app);
}

int HostApp::run(int argc, char** argv) {
  m_app = gtk_application_new(m_config.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(m_app, "command-line", G_CALLBACK(on_command_line), this);
  // D-Bus activation starts us as a service; with an instance already
  // running that start is an ordinary second launch, which hands over and
  // exits 0 instead of failing to own the name.
  std::vector<char*> args(argv, argv + argc);
  const auto service =
      std::find(args.begin(), args.end(), std::string_view("--gapplication-service"));
  if (service != args.end() && bus_name_has_owner(m_config.identifier)) args.erase(service);
  args.push_back(nullptr);
  const int status =
      g_application_run(G_APPLICATION(m_app), static_cast<int>(args.size() - 1), args.data());
  return m_exit_status ? m_exit_status : status;
}

int HostApp::on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto* self = static_cast<HostApp*>(data);
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  const auto deep_link = deep_link_from_command_line(args, self->m_config.schemes.front());

  if (!self->m_started) {
    self->m_started = true;
    return self->start(deep_link);
  }
  // A second launch: its deep link goes to the running pages, nothing else.
  if (deep_link) {
    std::string payload = "[";
    append_json_string(payload, *deep_link);
    payload += "]";
    self->emit(kDeepLinkEvent, payload);
  }
  return 0;
}

int HostApp::start(std::optional<std::string> deep_link) {
  m_launch_deep_link = std::move(deep_link);
  if (const int removed = remove_leftovers(m_dirs.data()); removed > 0) {
    log::info("[host] removed " + std::to_string(removed) +
              " file(s) left by writes of an earlier run");
  }
  if (const char* level = g_getenv("QUENFOLD_LOG"); level && std::string(level) == "debug") {
    watch_main_loop_stalls();
  }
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
    m_windows.clear();
    g_application_quit(G_APPLICATION(m_app));
    return 1;
  }
  return 0;
}

Status HostApp::setup() {
  try {
    m_local_server = LocalServer::start(m_assets);
  } catch (const std::system_error& e) {
    return error(std::string("cannot start the local asset server: ") + e.what());
  }
  for (const std::string& scheme : m_config.schemes) {
    if (auto registered = register_url_scheme(m_config, scheme); !registered) return registered;
  }
  return ok();
}

void HostApp::setup_web_context() {
  const std::string data_dir = (m_dirs.data() / "webview").string();
  const std::string cache_dir = (m_dirs.cache() / "webview").string();
  WebKitWebsiteDataManager* data = WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                   "base-cache-directory", cache_dir.c_str(), nullptr));
  m_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  register_builtin_scheme(*this);
  watch_downloads(m_context);

  if (m_automation) {
    webkit_web_context_set_automation_allowed(m_context, TRUE);
    g_signal_connect(
        m_context, "automation-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
          auto* self = static_cast<HostApp*>(data);
          WebKitApplicationInfo* info = webkit_application_info_new();
          webkit_application_info_set_name(info, self->m_config.product_name.c_str());
          webkit_application_info_set_version(info, 0, 1, 0);
          webkit_automation_session_set_application_info(session, info);
          webkit_application_info_unref(info);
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
  if (m_windows.count(config.label)) {
    return error("a window labelled \"" + config.label + "\" already exists");
  }
  const auto url = builtin_url(config.url);
  if (!url) return error("a window can only show pages of the built-in client, not " + config.url);
  auto window = std::make_unique<WebWindow>(*this, config);
  WebWindow* created = window.get();
  m_windows.emplace(config.label, std::move(window));
  gtk_application_add_window(m_app, created->gtk_window());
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
  std::string message = "{\"event\":";
  append_json_string(message, event);
  message += ",\"payload\":" + payload_json + "}";
  std::string script = "globalThis.__quenfoldRelay && __quenfoldRelay.deliver(";
  append_json_string(script, message);
  script += ")";
  for (auto& [label, window] : m_windows) {
    if (target && *target != label) continue;
    window->run_in_bridge_world(script);
  }
}

std::optional<std::string> HostApp::take_launch_deep_link() {
  return std::exchange(m_launch_deep_link, std::nullopt);
}

}  // namespace quenfold
