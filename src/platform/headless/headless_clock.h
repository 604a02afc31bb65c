// The headless platform's clocks: the millisecond clock and the calendar.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace platform::headless {

enum class ClockKind {
    Virtual,   // time passes only while the program waits: a long exposure takes no real time
    Real,      // the computer's monotonic clock: waits really sleep
};

// The millisecond clock (wrapping at 2^32 like the system's timeGetTime) and
// the calendar that runs with it. Both kinds start at start_ms; the calendar
// starts at calendar_start_ms (milliseconds since 1970, UT).
class Clock {
public:
    Clock(ClockKind kind, std::uint32_t start_ms, std::int64_t calendar_start_ms);

    ClockKind kind() const { return kind_; }
    std::uint32_t Now() const;
    // Returns once Now() has reached t, at once when it already has. t lies at
    // most 2^31 - 1 ms ahead; anything further is taken as already past.
    // The virtual clock jumps to t; the real one sleeps.
    void SleepUntil(std::uint32_t t);
    // Lets ms milliseconds pass.
    void Advance(std::uint32_t ms);
    // Seconds since 1970 (UT).
    std::int64_t CalendarNow() const;

private:
    std::int64_t Elapsed() const;   // milliseconds since the start, never wrapping

    ClockKind kind_;
    std::uint32_t start_ms_;
    std::int64_t calendar_start_ms_;
    std::int64_t virtual_elapsed_ = 0;
    std::chrono::steady_clock::time_point origin_;
};

// The computer's calendar clock: milliseconds since 1970 (UT).
std::int64_t real_calendar_ms();

// Reads "YYYY-MM-DDTHH:MM:SS" (UT, years 1970 to 9999) into seconds since
// 1970. False for any other form or a date or time that does not exist.
bool parse_epoch(const std::string& text, std::int64_t& seconds);

}  // namespace platform::headless
