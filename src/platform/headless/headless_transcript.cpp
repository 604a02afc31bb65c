#include "platform/headless/headless_transcript.h"

#include <cmath>
#include <cstdio>

namespace platform::headless {

namespace {

// Length of the well-formed UTF-8 sequence at p (n bytes available), or 0
// when p does not start one: no overlong forms, no surrogates, nothing past
// U+10FFFF, nothing cut short.
std::size_t utf8_sequence(const unsigned char* p, std::size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t len = 0;
    // These bounds are the standard UTF-8 rules. E0 needs A0 or more to rule out overlong forms,
    // ED stops at 9F to exclude surrogates, and F0 from 90 and F4 up to 8F bound code points to
    // U+10000..U+10FFFF. For example, ED A0 80 returns 0.
    unsigned char lo = 0x80, hi = 0xBF;   // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c == 0xE0) {
        len = 3;
        lo = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        len = 3;
    } else if (c == 0xED) {
        len = 3;
        hi = 0x9F;
    } else if (c == 0xF0) {
        len = 4;
        lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
        len = 4;
    } else if (c == 0xF4) {
        len = 4;
        hi = 0x8F;
    } else {
        return 0;
    }
    // n < len is tested first, so a sequence cut short is rejected before any byte past the end is
    // read.
    if (n < len || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        if (p[k] < 0x80 || p[k] > 0xBF) return 0;
    }
    return len;
}

void append_u00(std::string& o, unsigned char c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\u%04x", c);
    o += buf;
}

}  // namespace

std::string json_escape(const std::string& s) {
    std::string o;
    o.reserve(s.size() + 2);
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        switch (c) {
        case '"': o += "\\\""; ++i; continue;
        case '\\': o += "\\\\"; ++i; continue;
        case '\n': o += "\\n"; ++i; continue;
        case '\r': o += "\\r"; ++i; continue;
        case '\t': o += "\\t"; ++i; continue;
        default: break;
        }
        // DEL (0x7F) is escaped too, although JSON does not require it.
        if (c < 0x20 || c == 0x7F) {
            append_u00(o, c);
            ++i;
            continue;
        }
        if (const std::size_t len = utf8_sequence(p + i, n - i)) {
            o.append(s, i, len);
            i += len;
        } else {
            // Not UTF-8: the byte is taken as the Latin-1 character of its value.
            append_u00(o, c);
            ++i;
        }
    }
    return o;
}

JsonLine::JsonLine(std::uint32_t t, const char* event) {
    // t is written unquoted as a number, and the event name is escaped.
    s_ = "{\"t\":" + std::to_string(t) + ",\"event\":\"" + json_escape(event) + "\"";
}
JsonLine& JsonLine::add(const char* key, const std::string& value) {
    s_ += ",\"" + std::string(key) + "\":\"" + json_escape(value) + "\"";
    return *this;
}
JsonLine& JsonLine::add(const char* key, long value) {
    s_ += ",\"" + std::string(key) + "\":" + std::to_string(value);
    return *this;
}
JsonLine& JsonLine::add_number(const char* key, double value, int decimals) {
    char buf[64] = "null";
    // decimals is clamped to 0..9. A non-finite value keeps the buffer's "null". For example,
    // -0.001 with 2 places prints "-0.00", and the next line trims it to "0.00".
    if (std::isfinite(value)) std::snprintf(buf, sizeof buf, "%.*f", decimals < 0 ? 0 : decimals > 9 ? 9 : decimals, value);
    std::string text = buf;
    // A value that rounds to nothing is 0, never "-0.00".
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    s_ += ",\"" + std::string(key) + "\":" + text;
    return *this;
}
JsonLine& JsonLine::add_json(const char* key, const std::string& json) {
    // json goes in verbatim, so it must already be valid JSON.
    s_ += ",\"" + std::string(key) + "\":" + json;
    return *this;
}
std::string json_number(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[32];
    // %.6g may use exponent form, which is still valid JSON. For example, 1234567 becomes
    // "1.23457e+06".
    std::snprintf(buf, sizeof buf, "%.6g", v);
    std::string s = buf;
    if (s == "-0") s = "0";
    return s;
}
JsonLine& JsonLine::add(const char* key, bool value) {
    s_ += ",\"" + std::string(key) + "\":" + (value ? "true" : "false");
    return *this;
}

}  // namespace platform::headless
