#include "platform/headless/script.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace platform::headless {

namespace {
std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool parse_uint(const std::string& s, std::uint32_t& out) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    out = static_cast<std::uint32_t>(std::strtoul(s.c_str(), nullptr, 10));
    return true;
}
}  // namespace

std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

std::string ScriptLine::rest_after(std::size_t n) const {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    }
    if (pos < text.size()) ++pos;   // the single blank after the last word
    return pos < text.size() ? text.substr(pos) : std::string();
}

bool Script::Parse(const std::string& text, int& bad_line, std::string& reason) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::string t = trim(raw);
        if (t.empty() || t[0] == '#') continue;
        ScriptLine line;
        line.number = number;
        line.text = t;
        line.words = split_words(t);
        if (line.verb() == "at") {
            std::uint32_t ms = 0;
            if (line.words.size() < 3 || !parse_uint(line.words[1], ms)) {
                bad_line = number;
                reason = "'at' needs a time in milliseconds and a line";
                return false;
            }
            ScriptLine inner;
            inner.number = number;
            inner.text = line.rest_after(2);
            inner.words = split_words(inner.text);
            Schedule(ms, std::move(inner));
            continue;
        }
        lines_.push_back(std::move(line));
    }
    return true;
}

ScriptLine Script::Take() {
    ScriptLine l = std::move(lines_.front());
    lines_.pop_front();
    return l;
}

void Script::Schedule(std::uint32_t at, ScriptLine line) {
    auto it = std::upper_bound(schedule_.begin(), schedule_.end(), at,
                               [](std::uint32_t t, const ScheduledLine& s) { return t < s.at; });
    schedule_.insert(it, ScheduledLine{at, std::move(line)});
}

std::vector<ScriptLine> Script::TakeDue(std::uint32_t t) {
    std::vector<ScriptLine> out;
    std::size_t n = 0;
    while (n < schedule_.size() && schedule_[n].at <= t) {
        out.push_back(std::move(schedule_[n].line));
        ++n;
    }
    schedule_.erase(schedule_.begin(), schedule_.begin() + static_cast<long>(n));
    return out;
}

bool Script::NextScheduled(std::uint32_t& t) const {
    if (schedule_.empty()) return false;
    t = schedule_.front().at;
    return true;
}

}  // namespace platform::headless
