// The desktop host: a single-instance GTK application that owns the windows,
// the shared web context (one origin, persistent Web Storage), the bridge's
// services and the launch deep link.
//
//   HostApp app(builtin_app_config(), AssetTable(builtin_client_assets()), options);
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
#include "bridge_host.h"
#include "file_service.h"
#include "gobject_ptr.h"
#include "grants.h"
#include "result.h"
#include "run_options.h"
#include "sql_service.h"
#include "statement_files.h"
#include "worker.h"

namespace quenfold {

class LocalServer;
class WebWindow;

// The URL scheme that serves the built-in client to the web views.
inline constexpr const char* kBuiltinScheme = "quenfold-app";
inline constexpr const char* kBuiltinOrigin = "quenfold-app://localhost";

class HostApp : public BridgeHost {
 public:
  HostApp(const AppConfig& config, AssetTable assets, RunOptions options);
  ~HostApp();
  HostApp(const HostApp&) = delete;
  HostApp& operator=(const HostApp&) = delete;

  // Runs until the last window closes; the process exit status.
  int run(int argc, char** argv);

  const AppConfig& config() const override { return m_config; }
  const AssetTable& assets() const { return m_assets; }
  const AppDirs& dirs() const override { return m_dirs; }
  const GrantChecker& grants() const override { return m_grants; }
  SqlService& sql() override { return *m_sql; }
  FileService& files() override { return m_files; }
  Worker& file_worker() override { return *m_file_worker; }
  void run_on_main_thread(std::function<void()> job) override;
  WebKitWebContext* web_context() const { return m_context.get(); }
  const RunOptions& options() const { return m_options; }

  // "quenfold-app://localhost/" + path of a built-in page; nothing when
  // `page` names another origin.
  std::optional<std::string> builtin_url(const std::string& page) const;

  WebWindow* window(const std::string& label) const;
  Result<WebWindow*> create_window(const WindowConfig& config);
  // Called by a window whose GTK window is being destroyed.
  void forget_window(const std::string& label);

  // --- What bridge operations ask of the application (see BridgeHost).
  Status open_window(const WindowConfig& config) override;
  bool has_window(const std::string& label) const override;
  void close_window(const std::string& label) override;
  void set_window_title(const std::string& label, const std::string& title) override;
  void emit(const std::string& event, const std::string& payload_json,
            const std::optional<std::string>& target) override;
  std::optional<std::string> take_launch_deep_link() override;
  Status confirm(const std::string& window_label, const ConfirmRequest& request,
                 std::function<void(bool)> done) override;
  void open_uri(const std::string& uri, std::function<void(Status)> done) override;
  StatementFiles& statement_files() override { return m_statement_files; }
  std::optional<PickedFile> take_launch_statement_file() override;
  Status choose_statement_file(const std::string& window_label,
                               std::function<void(std::optional<PickedFile>)> done) override;

 private:
  static int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer self);
  int start(std::optional<std::string> deep_link, std::optional<PickedFile> statement_file);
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
  GObjectPtr<GtkApplication> m_app;
  GObjectPtr<WebKitWebContext> m_context;
  RunOptions m_options;
  bool m_started = false;
  int m_exit_status = 0;
  std::optional<std::string> m_launch_deep_link;
  StatementFiles m_statement_files;
  std::optional<PickedFile> m_launch_statement_file;
  std::map<std::string, std::unique_ptr<WebWindow>> m_windows;
};

}  // namespace quenfold
