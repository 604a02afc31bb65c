#include "settings/settings.h"

#include "core/state_reset.h"
#include "platform/host.h"

// ---- UT offset ----
int FITS_Diff = 0;

// ---- Camera operation ----
int fast_par = 0;
int focus_delay = 1;
int use_saved_values = 0;
char default_back = 'l';

// ---- UT time base ----
namespace {
bool g_ut_set = false;
int g_ut_hours = 0;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The broken-down date and time of t seconds since 1970, with no zone applied.
std::tm breakdown(std::int64_t t) {
    std::int64_t days = t / 86400;
    std::int64_t secs = t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);

    std::tm out{};
    out.tm_year = static_cast<int>(y - 1900);
    out.tm_mon = static_cast<int>(m) - 1;
    out.tm_mday = static_cast<int>(d);
    out.tm_hour = static_cast<int>(secs / 3600);
    out.tm_min = static_cast<int>(secs / 60 % 60);
    out.tm_sec = static_cast<int>(secs % 60);
    out.tm_wday = static_cast<int>(((days % 7) + 11) % 7);   // 1970-01-01 was a Thursday
    out.tm_yday = static_cast<int>(days - days_from_civil(y, 1, 1));
    out.tm_isdst = 0;
    return out;
}
}  // namespace

void set_ut_offset(int hours) {
    g_ut_set = true;
    g_ut_hours = hours;
}

bool ut_offset_set() { return g_ut_set; }
int ut_offset_hours() { return g_ut_hours; }

std::tm ut_time(std::int64_t t) {
    if (!g_ut_set) return breakdown(t);
    // The wall-clock reading of the host at t, taken as a zone-free count of
    // seconds, shifted by the fixed offset: no daylight-saving rule applies.
    const std::tm local = platform::local_time(t);
    const std::int64_t wall = days_from_civil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                              static_cast<unsigned>(local.tm_mday)) *
                                  86400 +
                              local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    return breakdown(wall + static_cast<std::int64_t>(g_ut_hours) * 3600);
}

std::tm ut_now() { return ut_time(platform::calendar_now()); }

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    FITS_Diff, default_back, fast_par, focus_delay, use_saved_values, g_ut_hours, g_ut_set};
}  // namespace
