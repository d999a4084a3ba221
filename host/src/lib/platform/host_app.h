// The desktop host: a single-instance GTK application that owns the windows,
// the shared web context (one origin, persistent Web Storage), the bridge's
// services and the launch deep link.
//
//   HostApp app(builtin_app_config(), AssetTable(builtin_client_assets()));
//   return app.run(argc, argv);
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_config.h"
#include "app_dirs.h"
#include "asset_table.h"
#include "file_service.h"
#include "grants.h"
#include "result.h"
#include "sql_service.h"
#include "worker.h"

namespace quenfold {

class LocalServer;
class WebWindow;

// The URL scheme that serves the built-in client to the web views.
inline constexpr const char* kBuiltinScheme = "quenfold-app";
inline constexpr const char* kBuiltinOrigin = "quenfold-app://localhost";

class HostApp {
 public:
  HostApp(const AppConfig& config, AssetTable assets);
  ~HostApp();
  HostApp(const HostApp&) = delete;
  HostApp& operator=(const HostApp&) = delete;

  // Runs until the last window closes; the process exit status.
  int run(int argc, char** argv);

  const AppConfig& config() const { return m_config; }
  const AssetTable& assets() const { return m_assets; }
  const AppDirs& dirs() const { return m_dirs; }
  const GrantChecker& grants() const { return m_grants; }
  SqlService& sql() { return *m_sql; }
  FileService& files() { return m_files; }
  Worker& file_worker() { return *m_file_worker; }
  WebKitWebContext* web_context() const { return m_context; }
  bool automation() const { return m_automation; }

  // "quenfold-app://localhost/" + path of a built-in page; nothing when
  // `page` names another origin.
  std::optional<std::string> builtin_url(const std::string& page) const;

  WebWindow* window(const std::string& label) const;
  Result<WebWindow*> create_window(const WindowConfig& config);
  // Called by a window whose GTK window is being destroyed.
  void forget_window(const std::string& label);

  // Delivers an event to the listeners of every window, or of `target` only.
  void emit(const std::string& event, const std::string& payload_json,
            const std::optional<std::string>& target = std::nullopt);

  // The launch deep link, handed out once.
  std::optional<std::string> take_launch_deep_link();

 private:
  static int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self);
  int start(std::optional<std::string> deep_link);
  Status setup();
  void setup_web_context();

  AppConfig m_config;
  AssetTable m_assets;
  AppDirs m_dirs;
  GrantChecker m_grants;
  FileService m_files;
  std::unique_ptr<SqlService> m_sql;
  std::unique_ptr<Worker> m_file_worker;
  std::unique_ptr<LocalServer> m_local_server;  // stopped before the windows go
  GtkApplication* m_app = nullptr;
  WebKitWebContext* m_context = nullptr;
  bool m_automation = false;
  bool m_started = false;
  int m_exit_status = 0;
  std::optional<std::string> m_launch_deep_link;
  std::map<std::string, std::unique_ptr<WebWindow>> m_windows;
};

}  // namespace quenfold
