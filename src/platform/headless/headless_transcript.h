// The headless platform's transcript: one JSON object per line, each line
// describing one thing the user would have seen.
#pragma once
#include <cstdint>
#include <string>

namespace platform::headless {

// Builds one transcript line.
class JsonLine {
public:
    JsonLine(std::uint32_t t, const char* event);
    JsonLine& add(const char* key, const std::string& value);
    JsonLine& add(const char* key, const char* value) { return add(key, std::string(value)); }
    JsonLine& add(const char* key, long value);
    JsonLine& add(const char* key, int value) { return add(key, static_cast<long>(value)); }
    JsonLine& add(const char* key, bool value);
    // A number with `decimals` places; null when it is not finite.
    JsonLine& add_number(const char* key, double value, int decimals);
    // A value that is already JSON (an array or object built by the caller).
    JsonLine& add_json(const char* key, const std::string& json);
    std::string str() const { return s_ + "}"; }
private:
    std::string s_;
};
// The text as the inside of a JSON string. Well-formed UTF-8 passes through;
// a byte that is not part of well-formed UTF-8 is written as \u00XX, its
// Latin-1 reading. Quotes, backslashes and control characters (below 0x20,
// and 0x7F) are escaped, so every line is valid JSON whatever the text holds.
std::string json_escape(const std::string& s);
// A number as JSON: up to six significant digits, null when not finite.
std::string json_number(double v);

}  // namespace platform::headless
