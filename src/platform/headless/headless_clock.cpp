/*
 * Keeps a 32-bit millisecond clock and a seconds-since-1970 calendar, both driven by one elapsed
 * count. For the virtual kind that count grows only through SleepUntil and Advance; for the real
 * kind it is measured from steady_clock since construction. Now() adds the count to start_ms and
 * wraps at 2^32, while CalendarNow adds it to calendar_start_ms without wrapping. parse_epoch
 * checks a fixed-form UT timestamp field by field and turns it into seconds since 1970.
 */
#include "platform/headless/headless_clock.h"

#include <thread>

namespace platform::headless {

Clock::Clock(ClockKind kind, std::uint32_t start_ms, std::int64_t calendar_start_ms)
    : kind_(kind),
      start_ms_(start_ms),
      calendar_start_ms_(calendar_start_ms),
      origin_(std::chrono::steady_clock::now()) {}

std::int64_t Clock::Elapsed() const {
    // The virtual count never reads the real clock, so a virtual clock stands still between waits.
    if (kind_ == ClockKind::Virtual) return virtual_elapsed_;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin_).count();
}

// The cast keeps the low 32 bits, so the sum wraps: start_ms 0xFFFFFFF0 with 32 ms elapsed reads
// 0x10.
std::uint32_t Clock::Now() const { return start_ms_ + static_cast<std::uint32_t>(Elapsed()); }

void Clock::SleepUntil(std::uint32_t t) {
    // Unsigned subtraction read as signed gives the wrapped distance: Now() 0xFFFFFFF0 and t 0x10
    // give +32, while a t just behind Now() gives a negative value and returns at once.
    std::int32_t ahead = static_cast<std::int32_t>(t - Now());
    if (ahead <= 0) return;
    if (kind_ == ClockKind::Virtual) {
        // Adding the distance lands Now() exactly on t, with no real time spent.
        virtual_elapsed_ += ahead;
        return;
    }
    // The sleep may end early on a signal; Now() is whole milliseconds, so
    // sleep again for what is left until it shows t.
    while (ahead > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ahead));
        ahead = static_cast<std::int32_t>(t - Now());
    }
}

void Clock::Advance(std::uint32_t ms) {
    if (kind_ == ClockKind::Virtual) {
        virtual_elapsed_ += ms;
    } else {
        // The real kind reaches its target through SleepUntil, so a target past the 2^32 wrap is
        // handled the same way.
        SleepUntil(Now() + ms);
    }
}

// Integer division drops the sub-second part: a start of 0 and 1500 ms elapsed read as second 1.
std::int64_t Clock::CalendarNow() const { return (calendar_start_ms_ + Elapsed()) / 1000; }

std::int64_t real_calendar_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t days_from_civil(int y, int m, int d) {
    // Counting from March puts the leap day at the end of the counting year; for 1970-01-01, y
    // becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 × 146097 + 135080 − 719468 gives 0.
    y -= m <= 2;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

bool parse_epoch(const std::string& text, std::int64_t& seconds) {
    // Exactly YYYY-MM-DDTHH:MM:SS: digits where the pattern has 9, the separators as given.
    static const char kPattern[] = "9999-99-99T99:99:99";
    // The length is checked first, so the loop may index kPattern at every position of text.
    if (text.size() != sizeof kPattern - 1) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (kPattern[i] == '9' ? (c < '0' || c > '9') : c != kPattern[i]) return false;
    }
    auto num = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    // Every digit position was checked above, so num sees only digits and the year is at most
    // 9999.
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1970 || mo < 1 || mo > 12 || d < 1) return false;
    // February gets a 29th day only in leap years: 2024-02-29 passes, 2023-02-29 fails.
    if (d > kDays[mo - 1] + (mo == 2 && leap(y) ? 1 : 0)) return false;
    if (h > 23 || mi > 59 || s > 59) return false;
    // No zone offset is applied: 1970-01-02T00:00:01 gives 86401.
    seconds = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
    return true;
}

}  // namespace platform::headless
