#include "platform/headless/headless_clock.h"

namespace platform::headless {

Clock::Clock(std::uint32_t start_ms, std::int64_t calendar_start)
    : start_ms_(start_ms), calendar_start_(calendar_start), now_(start_ms) {}

void Clock::SleepUntil(std::uint32_t t) {
    if (static_cast<std::int32_t>(t - now_) > 0) now_ = t;
}

std::int64_t Clock::CalendarNow() const { return calendar_start_ + (now_ - start_ms_) / 1000; }

}  // namespace platform::headless
