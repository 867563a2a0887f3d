/*
 * Drives tests on a virtual millisecond counter. Timers sit in a map ordered by due time, then id,
 * and posted tasks sit in a mutex-guarded queue. Nothing runs until runUntilIdle or advance is
 * called. Background work runs as a posted task and then posts its completion.
 */
#include "platform/virtual_event_loop.hpp"

#include <algorithm>

namespace quavel::platform {

VirtualEventLoop::VirtualEventLoop(std::int64_t epochMs) : epochMs_(epochMs) {}

EventLoop::TimerId VirtualEventLoop::setTimeout(std::chrono::milliseconds delay, Task fn) {
    const TimerId id = nextId_++;
    // A negative delay counts as zero, so the timer is due now and fires on the next advance, even
    // advance(0).
    const std::int64_t due = now_ + std::max<std::int64_t>(0, delay.count());
    timers_.emplace(std::make_pair(due, id), std::move(fn));
    return id;
}

void VirtualEventLoop::clearTimeout(TimerId id) {
    // The key starts with the due time, so finding an id takes a scan. An unknown or already fired
    // id changes nothing.
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->first.second == id) {
            timers_.erase(it);
            return;
        }
    }
}

void VirtualEventLoop::post(Task fn) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(fn));
}

void VirtualEventLoop::runInBackground(Task work, Task done) {
    post([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        post(std::move(done));
    });
}

void VirtualEventLoop::runUntilIdle() {
    for (;;) {
        Task next;
        {
            std::lock_guard lock(postedMutex_);
            if (posted_.empty()) return;
            next = std::move(posted_.front());
            posted_.pop_front();
        }
        next();
    }
}

void VirtualEventLoop::advance(std::int64_t ms) {
    const std::int64_t target = now_ + ms;
    runUntilIdle();
    // Timers added while this loop runs are checked too: one set for 0 ms inside a timer due at
    // 30, during advance(100), also fires at 30.
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        auto node = timers_.extract(timers_.begin());
        now_ = node.key().first;
        node.mapped()();
        runUntilIdle();
    }
    now_ = target;
}

} // namespace quavel::platform
