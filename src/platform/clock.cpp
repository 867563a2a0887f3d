/*
 * Reads the system wall clock as whole milliseconds since the Unix epoch, dropping any finer part.
 */
#include "platform/clock.hpp"

#include <chrono>

namespace quavel::platform {

std::int64_t SystemClock::nowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace quavel::platform
