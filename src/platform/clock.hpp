#pragma once
// Wall-clock seam: instants are milliseconds since 1970 (UTC). Calendar dates
// are derived from it in the process's local time zone (see ledger dates).
#include <cstdint>

namespace quavel::platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() const = 0;
};

class SystemClock : public Clock {
public:
    std::int64_t nowMs() const override;
};

// A clock tests set by hand.
class ManualClock : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 0) : now_(startMs) {}
    std::int64_t nowMs() const override { return now_; }
    void set(std::int64_t ms) { now_ = ms; }
    void advance(std::int64_t ms) { now_ += ms; }

private:
    std::int64_t now_;
};

} // namespace quavel::platform
