/*
 * Implements the display-less test host. send() dispatches a bridge request with a RecordingSink
 * that writes the reply into a shared Answer. wait() then runs queued main-thread jobs on the
 * test's own thread until that Answer has text or 20 seconds pass. run_on_main_thread() fills that
 * queue under m_mutex and signals m_queued, so work posted from other threads runs only while a
 * test is inside wait(). Most window, dialog and shell calls append one line to `calls` and answer
 * their callback at once from public fields the test sets beforehand.
 */
#include "bridge_test_host.h"

#include <chrono>

namespace quenfold::testing {
namespace {

// Turns each kind of reply into the Answer's text with its own prefix, so a test compares a single
// string. The Answer is shared, so the text is still readable after the sink is gone.
class RecordingSink : public ReplySink {
 public:
  explicit RecordingSink(std::shared_ptr<Answer> answer) : m_answer(std::move(answer)) {}
  void resolve(std::string json) override { m_answer->text = "ok: " + json; }
  void reject(const std::string& message) override { m_answer->text = "error: " + message; }
  // Reads the file at once, so that a test sees its bytes.
  void resolve_with_file(ScopedFd file, uint64_t size) override {
    // Sized to the announced size up front. A short read leaves the buffer partly filled, and the
    // resize below trims it. For example, size 10 with 6 readable bytes gives "file: 10 " followed
    // by those 6 bytes.
    std::string bytes(size, '\0');
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(file.get(), bytes.data() + done, bytes.size() - done);
      // Zero means end of file and a negative value an error; either one ends the loop instead of
      // retrying forever.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    m_answer->text = "file: " + std::to_string(size) + " " + bytes;
  }
  // Dropping the writer leaves the target as it was.
  void resolve_with_upload(std::unique_ptr<FileWriter> writer) override {
    // Records only writer->size(); nothing is appended before the writer goes out of scope at the
    // end of this call.
    m_answer->text = "upload: " + std::to_string(writer->size());
  }

 private:
  std::shared_ptr<Answer> m_answer;
};

}  // namespace

// The three app folders sit under m_home, which the header declares before m_dirs so that it
// exists first. Grants come from the built-in configuration with the built-in page origin, and the
// file and SQL services share m_dirs.
BridgeTestHost::BridgeTestHost()
    : m_dirs(AppDirs::under(
          {m_home.path() / "data", m_home.path() / "config", m_home.path() / "cache"},
          "com.quenfold.app")),
      m_grants(builtin_app_config().grants, "quenfold-app://localhost"),
      m_files(m_dirs),
      m_sql(m_dirs) {}

const AppConfig& BridgeTestHost::config() const { return builtin_app_config(); }

std::shared_ptr<Answer> BridgeTestHost::send(std::string_view window_label,
                                             std::string_view request, std::string_view page_uri) {
  // A fresh Answer for each request; the sink holds one reference and the caller the other.
  auto answer = std::make_shared<Answer>();
  dispatch_bridge_request(*this, Caller{window_label, page_uri}, request,
                          std::make_unique<RecordingSink>(answer));
  return answer;
}

std::string BridgeTestHost::wait(const std::shared_ptr<Answer>& answer) {
  // If the deadline passes with no job queued, the loop stops and returns whatever text there is,
  // possibly empty, instead of hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (answer->text.empty()) {
    std::function<void()> job;
    {
      std::unique_lock lock(m_mutex);
      // The predicate guards against spurious wakeups. wait_until returns false only when the
      // deadline passes with the queue still empty.
      if (!m_queued.wait_until(lock, deadline, [&] { return !m_jobs.empty(); })) break;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    // The job runs outside the lock, so it can itself call run_on_main_thread without deadlocking
    // on the non-recursive m_mutex.
    job();
  }
  return answer->text;
}

void BridgeTestHost::run_on_main_thread(std::function<void()> job) {
  {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  // Notified after the lock is released, so the thread in wait() can take the mutex at once.
  m_queued.notify_one();
}

Status BridgeTestHost::open_window(const WindowConfig& config) {
  // A duplicate label fails without recording a call or changing windows.
  if (windows.count(config.label)) {
    return error("a window labelled \"" + config.label + "\" already exists");
  }
  windows.insert(config.label);
  // For example, label x, url u, title T and 800 by 600 is recorded as: open x u "T" 800x600.
  calls.push_back("open " + config.label + " " + config.url + " \"" + config.title + "\" " +
                  std::to_string(config.width) + "x" + std::to_string(config.height));
  return ok();
}

// Closing an unknown label is harmless, and the close is recorded either way.
void BridgeTestHost::close_window(const std::string& label) {
  windows.erase(label);
  calls.push_back("close " + label);
}

void BridgeTestHost::set_window_title(const std::string& label, const std::string& title) {
  calls.push_back("title " + label + " " + title);
}

void BridgeTestHost::emit(const std::string& event, const std::string& payload_json,
                          const std::optional<std::string>& target) {
  // The " to <target>" suffix appears only when a target is given, so broadcast and targeted emits
  // read differently.
  calls.push_back("emit " + event + " " + payload_json + (target ? " to " + *target : ""));
}

std::optional<std::string> BridgeTestHost::take_launch_deep_link() {
  // Hands the link out once: the field is cleared, so a second call returns nothing.
  return std::exchange(launch_deep_link, std::nullopt);
}

Status BridgeTestHost::confirm(const std::string& window_label, const ConfirmRequest& request,
                               std::function<void(bool)> done) {
  // A vanished window fails before anything is recorded or answered.
  if (!windows.count(window_label)) return error("the calling window is gone");
  calls.push_back("confirm " + window_label + " \"" + request.message + "\" \"" + request.title +
                  "\" " + request.kind);
  // With drop_confirmations set, done is never called, which lets a test hold a confirmation
  // unanswered.
  if (!drop_confirmations) done(confirm_answer);
  return ok();
}

void BridgeTestHost::open_uri(const std::string& uri, std::function<void(Status)> done) {
  calls.push_back("open-uri " + uri);
  // Setting open_failure makes each open fail with that message; the uri is recorded in both
  // cases.
  done(open_failure ? Status(error(*open_failure)) : ok());
}

std::optional<PickedFile> BridgeTestHost::take_launch_statement_file() {
  if (!launch_statement) return std::nullopt;
  // Consumed once, like the deep link, and registered with m_statement_files to produce the
  // PickedFile.
  return m_statement_files.add(*std::exchange(launch_statement, std::nullopt));
}

Status BridgeTestHost::choose_statement_file(const std::string& window_label,
                                             std::function<void(std::optional<PickedFile>)> done) {
  if (!windows.count(window_label)) return error("the calling window is gone");
  calls.push_back("choose-statement " + window_label);
  // A set chosen_statement is registered again on every call; an unset one answers as a cancel
  // with nullopt.
  done(chosen_statement ? std::optional(m_statement_files.add(*chosen_statement)) : std::nullopt);
  return ok();
}

}  // namespace quenfold::testing
