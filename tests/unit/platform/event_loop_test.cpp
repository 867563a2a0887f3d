/*
 * Checks the virtual event loop that tests drive by hand. Timers fire only when advance moves
 * virtual time to their due point, in due order with ties broken by creation order, and a cleared
 * timer never runs. Posted tasks and background work wait for runUntilIdle. The Timer and
 * RepeatingTimer wrappers are checked for restarting, for cancelling on destruction and for
 * stopping from inside their own callback.
 */
#include "platform/virtual_event_loop.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quavel::platform {
namespace {

using namespace std::chrono_literals;

TEST(VirtualEventLoop, TimersFireInDueOrderAndOnlyWhenTimeReachesThem) {
    VirtualEventLoop loop;
    std::vector<int> fired;
    loop.setTimeout(300ms, [&] { fired.push_back(3); });
    loop.setTimeout(100ms, [&] { fired.push_back(1); });
    loop.setTimeout(100ms, [&] { fired.push_back(2); }); // same due time: creation order
    // After 99 ms both 100 ms timers are still one millisecond short, so nothing runs; the
    // advance(1) below reaches exactly 100 and fires both.
    loop.advance(99);
    EXPECT_TRUE(fired.empty());
    loop.advance(1);
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    loop.advance(1000);
    EXPECT_EQ(fired, (std::vector<int>{1, 2, 3}));
    // Virtual time is the sum of all advances, 99 + 1 + 1000 = 1100, not the due time of the last
    // timer, which was 300.
    EXPECT_EQ(loop.monotonicMs(), 1100);
}

TEST(VirtualEventLoop, ClearedTimerNeverFiresAndClockFollowsVirtualTime) {
    VirtualEventLoop loop(5'000);
    bool fired = false;
    const auto id = loop.setTimeout(10ms, [&] { fired = true; });
    loop.clearTimeout(id);
    // Clearing an id of 0 is expected to do nothing and to leave the loop usable.
    loop.clearTimeout(0);
    loop.advance(50);
    EXPECT_FALSE(fired);
    // The loop was built with 5000, so the wall clock starts there and 50 ms of virtual time reads
    // as 5050.
    EXPECT_EQ(loop.clock().nowMs(), 5'050);
}

TEST(VirtualEventLoop, PostedTasksAndBackgroundWorkRunWhenDrained) {
    VirtualEventLoop loop;
    std::vector<std::string> steps;
    loop.runInBackground([&] { steps.push_back("work"); }, [&] { steps.push_back("done"); });
    loop.post([&] { steps.push_back("posted"); });
    EXPECT_TRUE(steps.empty());
    loop.runUntilIdle();
    // Background work runs first, then the posted task, and the completion of the background work
    // last.
    EXPECT_EQ(steps, (std::vector<std::string>{"work", "posted", "done"}));
}

TEST(Timer, RestartReplacesThePendingTimeoutAndDestructionCancels) {
    VirtualEventLoop loop;
    int fired = 0;
    {
        Timer t(loop);
        t.start(2000ms, [&] { ++fired; });
        loop.advance(1500);
        // The first start would have fired at 2000; restarting at 1500 replaces it, so nothing
        // fires at 2000 and the new timeout fires at 1500 + 1999 + 1 = 3500.
        t.start(2000ms, [&] { ++fired; }); // restarted: due at 3500
        loop.advance(1999);
        EXPECT_EQ(fired, 0);
        loop.advance(1);
        EXPECT_EQ(fired, 1);
        EXPECT_FALSE(t.active());
        // Left pending when t goes out of scope; the checks after the block show that destruction
        // cancelled it and left no timer behind.
        t.start(100ms, [&] { ++fired; });
    }
    loop.advance(1000);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(RepeatingTimer, FiresEveryPeriodUntilStoppedEvenFromItsCallback) {
    VirtualEventLoop loop;
    RepeatingTimer t(loop);
    int ticks = 0;
    t.start(400ms, [&] {
        // stop() is called from inside the third tick. 5399 ms at a 400 ms period would give 13
        // ticks, but the count stays at 3.
        if (++ticks == 3) t.stop();
    });
    loop.advance(399);
    EXPECT_EQ(ticks, 0);
    loop.advance(5000);
    EXPECT_EQ(ticks, 3);
}

} // namespace
} // namespace quavel::platform
