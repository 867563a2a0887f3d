#pragma once
// Measures how long the interface thread goes without turning its loop: a
// timer ticks every few milliseconds, and the longest gap between ticks in
// each short window is reported with the window's end (wall-clock ms). A gap
// far beyond the tick is a stall the window's user felt. For benchmarks.
#include "platform/clock.hpp"
#include "platform/event_loop.hpp"

#include <cstdint>
#include <functional>

namespace quavel::platform {

class LoopHeartbeat {
public:
    struct Window {
        std::int64_t endedAtMs = 0; // wall clock
        std::int64_t longestGapMs = 0;
    };
    using Sink = std::function<void(const Window&)>;

    static constexpr std::chrono::milliseconds kTick{4};
    static constexpr std::int64_t kWindowMs = 250;

    LoopHeartbeat(EventLoop& loop, const Clock& clock, Sink sink);

private:
    void tick();

    EventLoop& loop_;
    const Clock& clock_;
    Sink sink_;
    RepeatingTimer timer_;
    std::int64_t lastTickMs_;
    std::int64_t windowStartMs_;
    std::int64_t longestGapMs_ = 0;
};

} // namespace quavel::platform
