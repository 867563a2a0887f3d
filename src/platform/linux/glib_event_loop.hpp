#pragma once
// The event loop on GLib's default main context (the GTK thread), with a
// small worker pool for file, cipher and image work.
#include "platform/event_loop.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

typedef struct _GMainLoop GMainLoop;

namespace quavel::platform::linux_impl {

class GlibEventLoop : public EventLoop {
public:
    explicit GlibEventLoop(unsigned workers = 2);
    ~GlibEventLoop() override; // waits for running background work

    TimerId setTimeout(std::chrono::milliseconds delay, Task fn) override;
    void clearTimeout(TimerId id) override;
    void post(Task fn) override;
    void runInBackground(Task work, Task done) override;
    std::int64_t monotonicMs() const override;

    // Runs the main context until quit() (used by tools and tests without GTK).
    void run();
    void quit();

private:
    void workerMain();

    std::mutex timersMutex_;
    std::vector<std::pair<TimerId, unsigned>> timers_; // our id → GLib source id
    TimerId nextId_ = 1;

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<std::pair<Task, Task>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
    ::GMainLoop* mainLoop_ = nullptr;
};

} // namespace quavel::platform::linux_impl
