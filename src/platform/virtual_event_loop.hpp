#pragma once
// An event loop whose time moves only when a test says so. Background work
// runs inline when the queue is drained, so every test is deterministic.
#include "platform/clock.hpp"
#include "platform/event_loop.hpp"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace quavel::platform {

class VirtualEventLoop : public EventLoop {
public:
    // `epochMs` is what clock().nowMs() reads at virtual time 0.
    explicit VirtualEventLoop(std::int64_t epochMs = 1'700'000'000'000);

    TimerId setTimeout(std::chrono::milliseconds delay, Task fn) override;
    void clearTimeout(TimerId id) override;
    void post(Task fn) override;
    void runInBackground(Task work, Task done) override;
    std::int64_t monotonicMs() const override { return now_; }

    // Runs posted tasks (and what they post) until none is left.
    void runUntilIdle();
    // Moves time forward by `ms`, firing due timers in order, draining posted
    // tasks after each.
    void advance(std::int64_t ms);
    void advance(std::chrono::milliseconds ms) { advance(ms.count()); }
    std::size_t pendingTimers() const { return timers_.size(); }

    // A wall clock that follows virtual time.
    const Clock& clock() const { return clock_; }

private:
    class LoopClock : public Clock {
    public:
        explicit LoopClock(const VirtualEventLoop& loop) : loop_(loop) {}
        std::int64_t nowMs() const override { return loop_.epochMs_ + loop_.now_; }

    private:
        const VirtualEventLoop& loop_;
    };

    std::int64_t epochMs_;
    std::int64_t now_ = 0;
    TimerId nextId_ = 1;
    // Keyed by (due time, id) so equal due times fire in creation order.
    std::map<std::pair<std::int64_t, TimerId>, Task> timers_;
    std::mutex postedMutex_;
    std::deque<Task> posted_;
    LoopClock clock_{*this};
};

} // namespace quavel::platform
