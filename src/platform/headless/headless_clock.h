// The headless platform's clocks: the millisecond clock and the calendar.
#pragma once
#include <cstdint>

namespace platform::headless {

// A virtual clock: time passes only when the program waits, so a long
// exposure runs in no real time. The calendar runs with it from a start
// instant.
class Clock {
public:
    Clock(std::uint32_t start_ms, std::int64_t calendar_start);

    std::uint32_t Now() const { return now_; }
    // Moves the clock on to t (never back).
    void SleepUntil(std::uint32_t t);
    void Advance(std::uint32_t ms) { now_ += ms; }
    // Seconds since 1970 (UT).
    std::int64_t CalendarNow() const;

private:
    std::uint32_t start_ms_;
    std::int64_t calendar_start_;
    std::uint32_t now_;
};

}  // namespace platform::headless
