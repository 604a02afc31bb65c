// Reading the headless platform's transcript in tests.
#pragma once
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
