// The headless platform's clocks: the virtual one that jumps, the real one
// that sleeps, and the calendar that runs with either.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_clock.h"
#include "platform/host.h"

namespace {

using platform::headless::Clock;
using platform::headless::ClockKind;
using platform::headless::HeadlessBackend;

constexpr std::int64_t kEpochMs = 1735757400000;   // 2025-01-01 18:50:00 UT

// Processor time this process has used, in milliseconds.
double cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

TEST(VirtualClock, JumpsToTheDeadlineAndTheCalendarFollows) {
    Clock c(ClockKind::Virtual, 0, kEpochMs + 600);
    c.SleepUntil(512000);
    EXPECT_EQ(c.Now(), 512000u);
    EXPECT_EQ(c.CalendarNow(), kEpochMs / 1000 + 512) << "18:50:00.6 + 512 s is 18:58:32.6";
    c.SleepUntil(1000);   // already past: the clock never goes back
    EXPECT_EQ(c.Now(), 512000u);
    c.Advance(400);
    EXPECT_EQ(c.Now(), 512400u);
    EXPECT_EQ(c.CalendarNow(), kEpochMs / 1000 + 513);
}

TEST(VirtualClock, WrapsLikeTheMillisecondClockWhileTheCalendarKeepsCounting) {
    Clock c(ClockKind::Virtual, 0xFFFFFF00u, kEpochMs);
    c.SleepUntil(0x100);   // 512 ms ahead, across the wrap
    EXPECT_EQ(c.Now(), 0x100u);
    c.SleepUntil(0x100 + 0x80000000u);   // 2^31 ms ahead counts as past
    EXPECT_EQ(c.Now(), 0x100u);
    for (int i = 0; i < 3; ++i) c.Advance(0x7FFFFFFF);   // about 74.6 days
    EXPECT_EQ(c.CalendarNow(), (kEpochMs + 512 + 3LL * 0x7FFFFFFF) / 1000);
}

TEST(RealClock, SleepsUntilTheDeadlineWithoutBurningTheProcessor) {
    Clock c(ClockKind::Real, 0, kEpochMs);
    const std::uint32_t t0 = c.Now();
    const double cpu0 = cpu_ms();
    c.SleepUntil(t0 + 300);
    EXPECT_GE(c.Now() - t0, 300u);
    EXPECT_LT(cpu_ms() - cpu0, 100.0) << "a wait of 300 ms must sleep, not spin";
}

TEST(RealClock, CalendarStartsWhereItIsToldAndRunsWithTheClock) {
    const std::int64_t before = std::time(nullptr);
    Clock c(ClockKind::Real, 0, platform::headless::real_calendar_ms());
    EXPECT_GE(c.CalendarNow(), before);
    EXPECT_LE(c.CalendarNow(), static_cast<std::int64_t>(std::time(nullptr)));
    Clock pinned(ClockKind::Real, 0, kEpochMs);
    EXPECT_EQ(pinned.CalendarNow(), kEpochMs / 1000);
}

// The backend on the real clock: idle pumps and waits take real time, and a
// timed line wakes an idle pump when it falls due.
TEST(RealClock, IdlePumpSleepsAndWakesForTheNextTimedLine) {
    HeadlessBackend::Options o;
    o.clock = ClockKind::Real;
    HeadlessBackend backend(o);
    platform::install(&backend);
    const std::uint32_t t0 = platform::now_ms();
    const double cpu0 = cpu_ms();
    EXPECT_EQ(platform::pump({}, 200), 0);
    EXPECT_GE(platform::now_ms() - t0, 200u);

    // The line is timed from the same reading the wait is measured from.
    const std::uint32_t t1 = platform::now_ms();
    backend.ScheduleLine(t1 + 150, "key a");
    int presses = 0;
    EXPECT_EQ(platform::pump([&](platform::Press) { ++presses; }, 60000), 1);
    EXPECT_EQ(presses, 1);
    EXPECT_GE(platform::now_ms() - t1, 150u);
    EXPECT_LT(platform::now_ms() - t1, 60000u) << "the timed line ends the idle wait";

    platform::sleep_until(platform::now_ms() + 100);
    EXPECT_LT(cpu_ms() - cpu0, 150.0) << "idle waits of about 450 ms must sleep";
    platform::install(nullptr);
}

struct EpochCase {
    const char* text;
    bool ok;
};

TEST(Epoch, OnlyRealUtDatesAndTimesOfTheOneFormAreRead) {
    const EpochCase cases[] = {
        {"2025-01-01T18:50:00", true},  {"1970-01-01T00:00:00", true},  {"2024-02-29T23:59:59", true},
        {"2000-02-29T12:00:00", true},  {"9999-12-31T23:59:59", true},  {"2025-02-29T00:00:00", false},
        {"2100-02-29T00:00:00", false}, {"2025-04-31T00:00:00", false}, {"2025-13-01T00:00:00", false},
        {"2025-00-10T00:00:00", false}, {"2025-01-00T00:00:00", false}, {"2025-01-01T24:00:00", false},
        {"2025-01-01T23:60:00", false}, {"2025-01-01T23:59:60", false}, {"1969-12-31T23:59:59", false},
        {"2025-01-01 18:50:00", false}, {"2025-1-01T18:50:00", false},  {"2025-01-01T18:50:00Z", false},
        {"2025-01-01T18:50", false},    {"", false},                    {"+025-01-01T18:50:00", false},
        {"2025-01-01T1a:50:00", false},
    };
    for (const auto& c : cases) {
        std::int64_t s = -1;
        ASSERT_EQ(platform::headless::parse_epoch(c.text, s), c.ok) << c.text;
        if (!c.ok) continue;
        std::tm tm{};
        ASSERT_TRUE(strptime(c.text, "%Y-%m-%dT%H:%M:%S", &tm)) << c.text;
        EXPECT_EQ(s, static_cast<std::int64_t>(timegm(&tm))) << c.text;
    }
}

}  // namespace
