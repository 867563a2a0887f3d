#pragma once
// Time source for expiry rules, so tests can move time by hand.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace quavel::server {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since 1970.
    virtual std::int64_t nowMs() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t nowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    }
};

// The system time moved forward by hand: only a --dev server uses it, so
// tests of the real process can let lock-outs and codes run out.
class AdjustableClock final : public Clock {
public:
    std::int64_t nowMs() const override { return system_.nowMs() + offset_.load(); }
    void advance(std::int64_t ms) { offset_ += ms; }

private:
    SystemClock system_;
    std::atomic<std::int64_t> offset_{0};
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 1'800'000'000'000) : now_(startMs) {}
    std::int64_t nowMs() const override { return now_; }
    void advance(std::int64_t ms) { now_ += ms; }

private:
    std::int64_t now_;
};

} // namespace quavel::server
