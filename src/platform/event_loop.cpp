/*
 * Builds one-shot and repeating timers on an EventLoop. Timer holds the id of its one pending
 * timeout and clears it before any restart. RepeatingTimer re-arms its Timer each time it fires.
 */
#include "platform/event_loop.hpp"

namespace quavel::platform {

void Timer::start(std::chrono::milliseconds delay, EventLoop::Task fn) {
    stop();
    id_ = loop_->setTimeout(delay, [this, fn = std::move(fn)] {
        // Cleared before fn runs, so active() is false inside fn and a start() called from fn is
        // kept.
        id_ = 0;
        fn();
    });
}

void Timer::stop() {
    if (id_ != 0) {
        loop_->clearTimeout(id_);
        id_ = 0;
    }
}

void RepeatingTimer::start(std::chrono::milliseconds period, EventLoop::Task fn) {
    period_ = period;
    fn_ = std::move(fn);
    arm();
}

void RepeatingTimer::arm() {
    timer_.start(period_, [this] {
        arm(); // re-arm first so the callback may stop() us
        fn_();
    });
}

} // namespace quavel::platform
