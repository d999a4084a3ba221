// One background thread that runs posted jobs in order. Used for the SQL
// connections (one worker each, so a connection's statements stay serialized)
// and for file work.
//
//   Worker worker("files");
//   worker.post([] { ... });
//
// Destroying a Worker lets the queued jobs finish; it joins the thread unless
// the last job itself dropped the Worker, in which case the thread ends on
// its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quenfold {

class Worker {
 public:
  explicit Worker(std::string name);
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void post(std::function<void()> job);

 private:
  struct Queue;
  std::shared_ptr<Queue> m_queue;
  std::thread m_thread;
};

}  // namespace quenfold
