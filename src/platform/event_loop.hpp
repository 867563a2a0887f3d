#pragma once
// Event-loop seam: the one interface thread, its timers, and hand-off of slow
// work (files, ciphers, images) to worker threads that resume on the loop.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace quavel::platform {

class EventLoop {
public:
    using TimerId = std::uint64_t;
    using Task = std::function<void()>;

    virtual ~EventLoop() = default;

    // Runs `fn` once on the loop after `delay`. Ids are never 0.
    virtual TimerId setTimeout(std::chrono::milliseconds delay, Task fn) = 0;
    // Cancels a pending timer; unknown, fired or 0 ids are ignored.
    virtual void clearTimeout(TimerId id) = 0;
    // Runs `fn` on the loop thread soon. The only member safe to call from
    // any thread.
    virtual void post(Task fn) = 0;
    // Runs `work` off the interface thread, then `done` on the loop.
    virtual void runInBackground(Task work, Task done) = 0;
    // Milliseconds on a monotonic clock, for measuring elapsed time.
    virtual std::int64_t monotonicMs() const = 0;
};

// One pending timer that cancels itself when restarted, stopped or destroyed.
class Timer {
public:
    explicit Timer(EventLoop& loop) : loop_(&loop) {}
    ~Timer() { stop(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start(std::chrono::milliseconds delay, EventLoop::Task fn);
    void stop();
    bool active() const { return id_ != 0; }

private:
    EventLoop* loop_;
    EventLoop::TimerId id_ = 0;
};

// Fires every `period` until stopped or destroyed.
class RepeatingTimer {
public:
    explicit RepeatingTimer(EventLoop& loop) : timer_(loop) {}
    void start(std::chrono::milliseconds period, EventLoop::Task fn);
    void stop() { timer_.stop(); }
    bool active() const { return timer_.active(); }

private:
    void arm();
    Timer timer_;
    std::chrono::milliseconds period_{0};
    EventLoop::Task fn_;
};

// Lets callbacks that may outlive their owner find out whether it is gone:
// the owner holds a LifeToken, callbacks capture its watch().
class LifeToken {
public:
    LifeToken() : token_(std::make_shared<char>(0)) {}
    std::weak_ptr<char> watch() const { return token_; }

private:
    std::shared_ptr<char> token_;
};

} // namespace quavel::platform
