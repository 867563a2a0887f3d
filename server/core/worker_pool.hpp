#pragma once
// A few threads for work too slow for the main loop (password hashing). A job
// runs on a worker and hands back the step that finishes it; that step runs on
// the GLib main context the pool was made on, where all other state lives.
// At most `threads` jobs run at once and at most `maxWaiting` wait; past that
// a job is refused, so a burst of sign-ins cannot pile up without end.
#include <glib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quavel::server {

class WorkerPool {
public:
    // Runs on the main loop once the job's slow part is done.
    using Finish = std::function<void()>;
    // Runs on a worker; must not touch anything the main loop owns.
    using Job = std::function<Finish()>;

    WorkerPool(std::size_t threads, std::size_t maxWaiting);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    // Drops waiting jobs, waits for running ones and never runs their finish.
    ~WorkerPool();

    // False when the queue is full (the job is not taken).
    bool submit(Job job);

private:
    void work();
    void deliver(Job job, Finish finish);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> waiting_;
    std::size_t maxWaiting_;
    bool stopping_ = false;
    GMainContext* context_;
    // Read and cleared on the main context only: a finish arriving after the
    // pool is gone sees false and does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<std::thread> threads_;
};

} // namespace quavel::server
