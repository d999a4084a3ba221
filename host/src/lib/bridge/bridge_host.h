// What bridge operations may ask of the application that runs them. The
// desktop application implements it with GTK windows and dialogs; unit tests
// implement it without a display.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app_config.h"
#include "app_dirs.h"
#include "file_service.h"
#include "grants.h"
#include "result.h"
#include "sql_service.h"
#include "statement_files.h"
#include "worker.h"

namespace quenfold {

struct ConfirmRequest {
  std::string message;
  std::string title;
  std::string kind;  // "info", "warning" or "error"
};

class BridgeHost {
 public:
  virtual const AppConfig& config() const = 0;
  virtual const AppDirs& dirs() const = 0;
  virtual const GrantChecker& grants() const = 0;
  virtual SqlService& sql() = 0;
  virtual FileService& files() = 0;
  virtual Worker& file_worker() = 0;
  // Runs `job` on the main thread, where every window and reply lives. Safe
  // to call from any thread.
  virtual void run_on_main_thread(std::function<void()> job) = 0;

  // --- Windows
  virtual Status open_window(const WindowConfig& config) = 0;
  virtual bool has_window(const std::string& label) const = 0;
  virtual void close_window(const std::string& label) = 0;
  virtual void set_window_title(const std::string& label, const std::string& title) = 0;

  // --- Events, deep links, dialogs, links
  // Delivers an event to the listeners of every window, or of `target` only.
  virtual void emit(const std::string& event, const std::string& payload_json,
                    const std::optional<std::string>& target) = 0;
  // The launch deep link, handed out once.
  virtual std::optional<std::string> take_launch_deep_link() = 0;
  // Asks the user in a dialog modal to the window; `done(true)` for OK. An
  // error when the window is gone.
  virtual Status confirm(const std::string& window_label, const ConfirmRequest& request,
                         std::function<void(bool)> done) = 0;
  // Opens `uri` in the user's default application for it.
  virtual void open_uri(const std::string& uri, std::function<void(Status)> done) = 0;

  // --- Statement files the user picked
  virtual StatementFiles& statement_files() = 0;
  // The statement file named on the launch command line, handed out once.
  virtual std::optional<PickedFile> take_launch_statement_file() = 0;
  // Shows the native file chooser, modal to the window; `done` gets the
  // picked file, or nothing when the user cancels. An error when the window
  // is gone.
  virtual Status choose_statement_file(const std::string& window_label,
                                       std::function<void(std::optional<PickedFile>)> done) = 0;

 protected:
  ~BridgeHost() = default;
};

}  // namespace quenfold
