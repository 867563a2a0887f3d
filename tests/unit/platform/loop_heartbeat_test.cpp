#include "platform/loop_heartbeat.hpp"
#include "platform/virtual_event_loop.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quavel::platform {
namespace {

// A loop whose monotonic clock can run ahead of its timers, the way a busy
// interface thread finds the time moved on when it next turns.
struct StallingLoop : VirtualEventLoop {
    std::int64_t stalled = 0;
    std::int64_t monotonicMs() const override { return VirtualEventLoop::monotonicMs() + stalled; }
};

TEST(LoopHeartbeat, ReportsTheLongestGapOfEachWindowWithItsWallClockEnd) {
    StallingLoop loop;
    const std::int64_t startedAt = loop.clock().nowMs();
    std::vector<LoopHeartbeat::Window> windows;
    LoopHeartbeat heartbeat(loop, loop.clock(), [&](const LoopHeartbeat::Window& w) { windows.push_back(w); });

    const std::int64_t tick = LoopHeartbeat::kTick.count();
    // A window closes with the first tick at or past its length.
    loop.advance(LoopHeartbeat::kWindowMs + tick);
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].longestGapMs, tick) << "a free loop ticks on time";
    EXPECT_EQ(windows[0].endedAtMs, startedAt + 252) << "the wall clock of the tick that closed it";

    loop.advance(100);
    loop.stalled += 57; // the next tick comes 57 ms late
    loop.advance(100);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1].longestGapMs, 57 + tick);

    loop.advance(LoopHeartbeat::kWindowMs + tick);
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_EQ(windows[2].longestGapMs, tick) << "each window starts afresh";
}

} // namespace
} // namespace quavel::platform
