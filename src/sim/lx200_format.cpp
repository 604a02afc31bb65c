/*
 * Converts between numbers and the fixed-width texts of the simulated handset. The parsers turn
 * right ascension and declination strings into hours and degrees. The formatters write
 * coordinates, site, UTC offset, local clock and sidereal time. The parsers share Digits, which
 * moves its cursor only on success, and Trimmed. The clock formatters share Broken, which shifts a
 * Unix instant by the zone before gmtime_r splits it into calendar fields. Formatters round to the
 * shown unit before splitting into fields, so a carry lands in the higher field instead of
 * printing 60.
 */
#include "sim/lx200_format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace sim {

namespace {

// Reads exactly `count` digits at text[pos]; false when they are not there.
bool Digits(const std::string& text, std::size_t& pos, int count, int& value) {
    // Checked before any reading, so a short string fails without indexing past its end; pos is
    // left unchanged on every failure.
    if (pos + static_cast<std::size_t>(count) > text.size()) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[pos + static_cast<std::size_t>(i)];
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(count);
    return true;
}

// Only spaces are removed; a tab or a '#' stays and makes the parsers refuse the text.
std::string Trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// The calendar fields of an instant shifted by the zone.
std::tm Broken(std::int64_t unix_ms, double zone_hours) {
    std::int64_t s = unix_ms / 1000;
    // Integer division truncates towards zero, so -1500 ms gives -1; stepping to -2 floors it into
    // the second that began at -2 s.
    if (unix_ms % 1000 < 0) --s;   // whole seconds towards the past
    // The zone is added in whole seconds before conversion, so gmtime_r's UTC fields read as local
    // ones; a zone of 5.5 hours adds 19800 s.
    s += std::llround(zone_hours * 3600.0);
    const auto t = static_cast<std::time_t>(s);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return tm;
}

}  // namespace

bool ParseRightAscension(const std::string& raw, double& hours) {
    const std::string text = Trimmed(raw);
    std::size_t p = 0;
    int h = 0, m = 0;
    // Hours and minutes must be exactly two digits each, joined by ':'; the range checks wait
    // until the optional part is read.
    if (!Digits(text, p, 2, h) || p >= text.size() || text[p++] != ':' || !Digits(text, p, 2, m)) return false;
    double frac = 0.0;
    // Low precision is one digit of tenths of a minute: "05:30.5" gives 5 + 30.5/60 = 5.5083
    // hours.
    if (p < text.size() && text[p] == '.') {
        ++p;
        int tenths = 0;
        if (!Digits(text, p, 1, tenths)) return false;
        frac = tenths / 10.0;
    } else if (p < text.size() && text[p] == ':') {
        ++p;
        int sec = 0;
        if (!Digits(text, p, 2, sec) || sec > 59) return false;
        frac = sec / 60.0;
    }
    // Requiring the cursor at the end refuses trailing characters such as the second digit in
    // "12:34.56".
    if (p != text.size() || h > 23 || m > 59) return false;
    hours = h + (m + frac) / 60.0;
    return true;
}

bool ParseDeclination(const std::string& raw, double& degrees) {
    const std::string text = Trimmed(raw);
    std::size_t p = 0;
    int sign = 1;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) sign = text[p++] == '-' ? -1 : 1;
    int d = 0, m = 0, sec = 0;
    if (!Digits(text, p, 2, d) || p >= text.size()) return false;
    const auto mark = static_cast<unsigned char>(text[p++]);
    // The cast makes the 0xDF byte compare as 223 whatever the signedness of char.
    if (mark != '*' && mark != ':' && mark != 0xDF) return false;
    if (!Digits(text, p, 2, m)) return false;
    if (p < text.size() && (text[p] == ':' || text[p] == '\'')) {
        ++p;
        if (!Digits(text, p, 2, sec) || sec > 59) return false;
    }
    // Exactly 90 degrees is accepted only with zero minutes and seconds, so "+90*00:01" is
    // refused.
    if (p != text.size() || m > 59 || d > 90 || (d == 90 && (m > 0 || sec > 0))) return false;
    // The sign multiplies the whole sum, so "-00*30" gives -0.5 although its degree digits are
    // zero.
    degrees = sign * (d + m / 60.0 + sec / 3600.0);
    return true;
}

std::string FormatRightAscension(double hours, bool high_precision) {
    char text[96];
    if (high_precision) {
        // Rounded to whole seconds, then wrapped into a day: 23.99999 hours rounds to 86400 s and
        // prints 00:00:00. The % keeps the sign, so a negative result is lifted by a day.
        long s = std::lround(hours * 3600.0) % (24 * 3600);
        if (s < 0) s += 24 * 3600;
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
        // The same wrap in tenths of a minute, 600 per hour: 1.2345 h gives 740.7, which rounds to
        // 741 tenths and prints "01:14.1".
        long tenths = std::lround(hours * 600.0) % (24 * 600);
        if (tenths < 0) tenths += 24 * 600;
        std::snprintf(text, sizeof text, "%02ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    }
    return text;
}

std::string FormatDeclination(double degrees, bool high_precision) {
    char text[96];
    const char sign = degrees < 0 ? '-' : '+';
    if (high_precision) {
        // 40.5083 degrees gives 145830 s, split as 40, 2430 % 60 = 30 and 30, printing
        // "+40*30'30".
        const long s = std::lround(std::fabs(degrees) * 3600.0);
        std::snprintf(text, sizeof text, "%c%02ld*%02ld'%02ld", sign, s / 3600, s / 60 % 60, s % 60);
    } else {
        const long minutes = std::lround(std::fabs(degrees) * 60.0);
        std::snprintf(text, sizeof text, "%c%02ld*%02ld", sign, minutes / 60, minutes % 60);
    }
    return text;
}

std::string FormatLatitude(double degrees) {
    char text[96];
    // Latitude is always whole minutes: -33.8688 degrees gives 2032 minutes, printed "-33*52".
    const long minutes = std::lround(std::fabs(degrees) * 60.0);
    std::snprintf(text, sizeof text, "%c%02ld*%02ld", degrees < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

std::string FormatLongitudeWest(double east_degrees) {
    // Negating turns east into west. fmod keeps its argument's sign, so the two checks bring the
    // value into (-180, 180]: east 200 gives -200, then 160.
    double west = std::fmod(-east_degrees, 360.0);
    if (west > 180.0) west -= 360.0;
    if (west <= -180.0) west += 360.0;
    char text[96];
    const long minutes = std::lround(std::fabs(west) * 60.0);
    // Three degree digits, since the magnitude reaches 180.
    std::snprintf(text, sizeof text, "%c%03ld*%02ld", west < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

std::string FormatUtcOffset(double zone_hours) {
    const double to_utc = -zone_hours;
    char text[96];
    const long tenths = std::lround(to_utc * 10.0);
    // Whole hours print without a decimal. Zone 5.5 gives -55 tenths and prints "-05.5"; zone -8
    // prints "+08".
    if (tenths % 10 == 0) {
        std::snprintf(text, sizeof text, "%c%02ld", tenths < 0 ? '-' : '+', std::labs(tenths) / 10);
    } else {
        std::snprintf(text, sizeof text, "%c%02ld.%ld", tenths < 0 ? '-' : '+', std::labs(tenths) / 10,
                      std::labs(tenths) % 10);
    }
    return text;
}

std::string FormatLocalTime(std::int64_t unix_ms, double zone_hours, bool twelve) {
    const std::tm tm = Broken(unix_ms, zone_hours);
    int hour = tm.tm_hour;
    if (twelve) {
        // Maps 0 and 12 to 12 and 13 to 23 onto 1 to 11; no AM or PM mark is written.
        hour %= 12;
        if (hour == 0) hour = 12;
    }
    char text[96];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string FormatLocalDate(std::int64_t unix_ms, double zone_hours) {
    const std::tm tm = Broken(unix_ms, zone_hours);
    char text[96];
    // tm_mon counts from 0 and tm_year from 1900, so the year 2024 has tm_year 124 and prints
    // "24".
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
    return text;
}

std::string FormatSiderealTime(double hours) {
    return FormatRightAscension(hours, true);
}

std::string PrintableBytes(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // The backslash is doubled so that a literal "\x41" in the input cannot be read as an
        // escaped byte.
        if (c == '\\') {
            out += "\\\\";
        } else if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            char hex[8];
            // Two upper-case hex digits, so byte 0x06 becomes \x06.
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

double GreenwichSiderealHours(std::int64_t unix_ms) {
    // Days from the J2000.0 epoch (2000-01-01 12:00 UT, Unix 946728000 s).
    const double days = (static_cast<double>(unix_ms) - 946728000000.0) / 86400000.0;
    // fmod of a negative value, for an instant before the epoch, stays negative; that is why the
    // next line adds 24.
    const double h = std::fmod(18.697374558 + 24.06570982441908 * days, 24.0);
    return h < 0.0 ? h + 24.0 : h;
}

}  // namespace sim
