// A BridgeHost without a display for tests of the bridge: real SQL and file
// services over a temporary home, windows and dialogs as records, and a
// main-thread queue that the test itself drains.
//
//   testing::BridgeTestHost host;
//   auto answer = host.send("main", R"({"op":"app.info"})");
//   EXPECT_EQ(host.wait(answer), "ok: {...}");
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bridge.h"
#include "temp_dir.h"

namespace quenfold::testing {

inline constexpr const char* kBuiltinPage = "quenfold-app://localhost/index.html";

// What a request was answered with: "ok: <json>" or "error: <message>"; empty
// while unanswered.
struct Answer {
  std::string text;
};

class BridgeTestHost : public BridgeHost {
 public:
  BridgeTestHost();

  std::shared_ptr<Answer> send(std::string_view window_label, std::string_view request,
                               std::string_view page_uri = kBuiltinPage);
  // Runs main-thread jobs until `answer` arrives (or a generous time passed).
  std::string wait(const std::shared_ptr<Answer>& answer);

  // What reached the host's own side, one line per call.
  std::vector<std::string> calls;
  std::set<std::string> windows{"main"};
  std::optional<std::string> launch_deep_link;
  bool confirm_answer = true;
  bool drop_confirmations = false;
  std::optional<std::string> open_failure;

  const AppConfig& config() const override;
  const AppDirs& dirs() const override { return m_dirs; }
  const GrantChecker& grants() const override { return m_grants; }
  SqlService& sql() override { return m_sql; }
  FileService& files() override { return m_files; }
  Worker& file_worker() override { return m_worker; }
  void run_on_main_thread(std::function<void()> job) override;
  Status open_window(const WindowConfig& config) override;
  bool has_window(const std::string& label) const override { return windows.count(label) > 0; }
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
  // What the file chooser answers: a path, or nothing for a cancel.
  std::optional<std::string> chosen_statement;
  std::optional<std::string> launch_statement;

 private:
  TempDir m_home;
  AppDirs m_dirs;
  GrantChecker m_grants;
  // Before the services: their workers may post to the queue until they end.
  std::mutex m_mutex;
  std::condition_variable m_queued;
  std::deque<std::function<void()>> m_jobs;
  FileService m_files;
  SqlService m_sql;
  Worker m_worker{"files"};
  StatementFiles m_statement_files;
};

}  // namespace quenfold::testing
