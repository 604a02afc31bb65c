// The script of what a user does, as read by the headless platform.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace platform::headless {

struct ScriptLine {
    int number = 0;                  // line number in the script, 1-based
    std::vector<std::string> words;  // the line split at blanks
    std::string rest_after(std::size_t n) const;  // the raw text after the first n words
    std::string text;                // the whole line, trimmed
    const std::string& verb() const { return words.front(); }
};

struct ScheduledLine {
    std::uint32_t at = 0;
    ScriptLine line;
};

class Script {
public:
    // Parses the text; lines starting with "at MS" go to the schedule.
    // Returns false with a reason for a line that cannot be parsed.
    bool Parse(const std::string& text, int& bad_line, std::string& reason);

    bool Empty() const { return lines_.empty(); }
    const ScriptLine* Peek() const { return lines_.empty() ? nullptr : &lines_.front(); }
    ScriptLine Take();

    // Scheduled lines due at or before t, in time order, removed from the schedule.
    std::vector<ScriptLine> TakeDue(std::uint32_t t);
    // Time of the next scheduled line, or false when there is none.
    bool NextScheduled(std::uint32_t& t) const;

    void Append(ScriptLine line) { lines_.push_back(std::move(line)); }
    void Schedule(std::uint32_t at, ScriptLine line);

private:
    std::deque<ScriptLine> lines_;
    std::vector<ScheduledLine> schedule_;   // sorted by time, then by order of appearance
};

// Splits a script line into words (blank-separated).
std::vector<std::string> split_words(const std::string& s);

}  // namespace platform::headless
