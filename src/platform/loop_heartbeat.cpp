/*
 * On each timer tick, records the longest gap between ticks, hands it to the sink once a window
 * has passed, and then starts a new window.
 */
#include "platform/loop_heartbeat.hpp"

#include <algorithm>

namespace quavel::platform {

LoopHeartbeat::LoopHeartbeat(EventLoop& loop, const Clock& clock, Sink sink)
    : loop_(loop), clock_(clock), sink_(std::move(sink)), timer_(loop), lastTickMs_(loop.monotonicMs()),
      windowStartMs_(lastTickMs_) {
    timer_.start(kTick, [this] { tick(); });
}

void LoopHeartbeat::tick() {
    const std::int64_t now = loop_.monotonicMs();
    longestGapMs_ = std::max(longestGapMs_, now - lastTickMs_);
    lastTickMs_ = now;
    // E.g. ticks at 0, 4, 130 and 252 ms: the largest gap is 126, and at 252 the window reports
    // 126 and resets.
    if (now - windowStartMs_ < kWindowMs) return;
    sink_({clock_.nowMs(), longestGapMs_});
    windowStartMs_ = now;
    longestGapMs_ = 0;
}

} // namespace quavel::platform
