// Reading the headless platform's transcript in tests.
#pragma once
#include <cmath>
#include <cstdlib>
#include <string>

// The text field `key` of one transcript line, unescaped; "<none>" when absent.
inline std::string json_field(const std::string& line, const std::string& key) {
    const std::string k = "\"" + key + "\":\"";
    auto p = line.find(k);
    if (p == std::string::npos) return "<none>";
    p += k.size();
    std::string out;
    while (p < line.size() && line[p] != '"') {
        if (line[p] == '\\' && p + 1 < line.size()) {
            ++p;
            out += line[p] == 'n' ? '\n' : line[p];
        } else {
            out += line[p];
        }
        ++p;
    }
    return out;
}

// The number field `key` of one transcript line; NaN when absent or not a number.
inline double json_number(const std::string& line, const std::string& key) {
    const std::string k = "\"" + key + "\":";
    const auto p = line.find(k);
    if (p == std::string::npos) return std::nan("");
    const char* start = line.c_str() + p + k.size();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    return end == start ? std::nan("") : v;
}
