#include "platform/headless/headless_transcript.h"

#include <cstdio>

namespace platform::headless {

std::string json_escape(const std::string& s) {
    std::string o;
    o.reserve(s.size() + 2);
    for (unsigned char c : s) {
        switch (c) {
        case '"': o += "\\\""; break;
        case '\\': o += "\\\\"; break;
        case '\n': o += "\\n"; break;
        case '\r': o += "\\r"; break;
        case '\t': o += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                o += buf;
            } else {
                o += static_cast<char>(c);
            }
        }
    }
    return o;
}

JsonLine::JsonLine(std::uint32_t t, const char* event) {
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
JsonLine& JsonLine::add(const char* key, bool value) {
    s_ += ",\"" + std::string(key) + "\":" + (value ? "true" : "false");
    return *this;
}

}  // namespace platform::headless
