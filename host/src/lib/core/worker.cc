/*
 * Runs posted jobs in order on one thread that shares a heap-allocated queue with the Worker. post
 * appends a job and wakes the thread; the destructor marks the queue as stopping and waits for the
 * thread to drain it.
 */
#include "worker.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace quenfold {

// Shared by the Worker and its thread, so the thread can outlive the Worker.
struct Worker::Queue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  bool stopping = false;
};

Worker::Worker(std::string name) : m_queue(std::make_shared<Queue>()) {
  m_thread = std::thread([queue = m_queue, name = std::move(name)]() mutable {
    // Linux thread names hold at most 15 characters.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(queue->mutex);
        queue->wake.wait(lock, [&] { return queue->stopping || !queue->jobs.empty(); });
        // Exits only when stopping and the queue is empty, so jobs queued before destruction still
        // run.
        if (queue->jobs.empty()) return;
        job = std::move(queue->jobs.front());
        queue->jobs.pop_front();
      }
      job();
    }
  });
}

Worker::~Worker() {
  {
    std::lock_guard lock(m_queue->mutex);
    m_queue->stopping = true;
  }
  m_queue->wake.notify_one();
  // A std::thread cannot join itself, so a Worker destroyed by one of its own jobs detaches; the
  // thread keeps the queue alive through its captured pointer.
  if (m_thread.get_id() == std::this_thread::get_id()) {
    m_thread.detach();
  } else {
    m_thread.join();
  }
}

void Worker::post(std::function<void()> job) {
  {
    std::lock_guard lock(m_queue->mutex);
    m_queue->jobs.push_back(std::move(job));
  }
  m_queue->wake.notify_one();
}

}  // namespace quenfold
