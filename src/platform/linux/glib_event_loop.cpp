/*
 * Runs timers and posted tasks on GLib's default main context and runs background jobs on a pool
 * of worker threads. setTimeout maps its own ids to GLib source ids in timers_, under
 * timersMutex_. Workers take (work, done) pairs from jobs_ under jobsMutex_ and post each done
 * back to the loop. The destructor stops and joins the workers, then removes the timers that are
 * still pending.
 */
#include "platform/linux/glib_event_loop.hpp"

#include "platform/thread_priority.hpp"

#include <glib.h>

#include <algorithm>

namespace quavel::platform::linux_impl {

namespace {

// Owned by GLib from g_timeout_add_full until its destroy notify, which runs both after firing and
// after g_source_remove.
struct TimeoutData {
    GlibEventLoop* loop;
    EventLoop::TimerId id;
    EventLoop::Task fn;
};

struct PostedData {
    EventLoop::Task fn;
};

gboolean runPosted(gpointer data) {
    auto* posted = static_cast<PostedData*>(data);
    posted->fn();
    return G_SOURCE_REMOVE;
}

void freePosted(gpointer data) { delete static_cast<PostedData*>(data); } // NOLINT: owned by GLib until here

} // namespace

GlibEventLoop::GlibEventLoop(unsigned workers) {
    // At least one worker is started, even for 0.
    for (unsigned i = 0; i < std::max(1u, workers); ++i) workers_.emplace_back([this] { workerMain(); });
}

GlibEventLoop::~GlibEventLoop() {
    {
        std::lock_guard lock(jobsMutex_);
        // Set under the jobs lock, so a waiting worker cannot miss it between its check and its
        // wait.
        stopping_ = true;
    }
    jobsReady_.notify_all();
    for (auto& t : workers_) t.join();
    std::lock_guard lock(timersMutex_);
    for (auto& [id, source] : timers_) g_source_remove(source);
    if (mainLoop_) g_main_loop_unref(mainLoop_);
}

EventLoop::TimerId GlibEventLoop::setTimeout(std::chrono::milliseconds delay, Task fn) {
    std::lock_guard lock(timersMutex_);
    // Ids start at 1, so 0 never names a timer.
    const TimerId id = nextId_++;
    auto* data = new TimeoutData{this, id, std::move(fn)}; // NOLINT: handed to GLib, freed by its destroy notify
    const unsigned source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::int64_t>(0, delay.count())),
        [](gpointer p) -> gboolean {
            auto* d = static_cast<TimeoutData*>(p);
            {
                // Removes its own entry before fn runs, so clearTimeout on a fired id finds
                // nothing. fn runs outside the lock, so it may call setTimeout without
                // deadlocking.
                std::lock_guard inner(d->loop->timersMutex_);
                auto& list = d->loop->timers_;
                list.erase(std::remove_if(list.begin(), list.end(), [&](auto& e) { return e.first == d->id; }),
                           list.end());
            }
            // Moved out because d is freed once the callback returns.
            auto fn = std::move(d->fn);
            fn();
            return G_SOURCE_REMOVE;
        },
        data, [](gpointer p) { delete static_cast<TimeoutData*>(p); });
    // Recorded while the lock is still held, so the callback's erase cannot run before this entry
    // exists.
    timers_.emplace_back(id, source);
    return id;
}

void GlibEventLoop::clearTimeout(TimerId id) {
    std::lock_guard lock(timersMutex_);
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](auto& e) { return e.first == id; });
    if (it == timers_.end()) return;
    g_source_remove(it->second);
    timers_.erase(it);
}

void GlibEventLoop::post(Task fn) {
    // The idle source owns the PostedData and frees it through freePosted after the task has run.
    g_idle_add_full(G_PRIORITY_DEFAULT, runPosted, new PostedData{std::move(fn)}, freePosted); // NOLINT
}

void GlibEventLoop::runInBackground(Task work, Task done) {
    {
        std::lock_guard lock(jobsMutex_);
        jobs_.emplace_back(std::move(work), std::move(done));
    }
    jobsReady_.notify_one();
}

void GlibEventLoop::workerMain() {
    runCallingThreadInBackground();
    for (;;) {
        std::pair<Task, Task> job;
        {
            std::unique_lock lock(jobsMutex_);
            jobsReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Returns only when stopping and the queue is empty, so work already queued still runs
            // before the workers are joined.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job.first();
        // done is handed to the loop thread, never run on the worker.
        post(std::move(job.second));
    }
}

// GLib gives microseconds.
std::int64_t GlibEventLoop::monotonicMs() const { return g_get_monotonic_time() / 1000; }

void GlibEventLoop::run() {
    // Created on first run against the default context, so quit() before any run() does nothing.
    if (!mainLoop_) mainLoop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(mainLoop_);
}

void GlibEventLoop::quit() {
    if (mainLoop_) g_main_loop_quit(mainLoop_);
}

} // namespace quavel::platform::linux_impl
