// The script of what a user does, as read by the headless platform.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace platform::headless {

// Ranges of the numbers in script lines.
inline constexpr long long kMaxScriptMs = 2147483647;   // `at` and `wait` times: up to about 24.8 days
inline constexpr long long kMaxId = 65535;              // command, dialog, control ids and dialog results
inline constexpr long long kMinCoord = -32768;          // client points and scroll positions
inline constexpr long long kMaxCoord = 32767;

struct ScriptLine {
    int number = 0;                  // line number in the script, 1-based
    std::vector<std::string> words;  // the line split at blanks
    std::string rest_after(std::size_t n) const;  // the raw text after the first n words
    std::string text;                // the whole line, trimmed
    const std::string& verb() const { return words.front(); }
    // Word i read as a number; for a line that passed check_line, where that
    // word is a number. 0 when it is not one.
    long long number_at(std::size_t i) const;
    int int_at(std::size_t i) const { return static_cast<int>(number_at(i)); }
};

// The script: the lines a user takes in order, and the timed lines of `at`
// lines. The text is kept as read and each line is split into words only
// when it is next, so a script takes little more memory than its text.
class Script {
public:
    // Checks every line of the text and, when all are good, appends its lines
    // and schedules its `at` lines. Returns false with the number of the
    // first bad line and the reason otherwise, taking nothing.
    bool Parse(std::string text, int& bad_line, std::string& reason);

    bool Empty() const { return !ReadAhead(); }
    const ScriptLine* Peek() const { return ReadAhead() ? &*next_ : nullptr; }
    ScriptLine Take();

    // Scheduled lines due at or before t, in time order, removed from the schedule.
    std::vector<ScriptLine> TakeDue(std::uint32_t t);
    // Time of the next scheduled line, or false when there is none.
    bool NextScheduled(std::uint32_t& t) const;
    void Schedule(std::uint32_t at, const ScriptLine& line);
    std::size_t Scheduled() const { return schedule_.size(); }

private:
    struct Source {
        std::string text;
        std::size_t pos = 0;   // where the next line starts
        int number = 0;        // number of the last line read
    };
    struct Timed {
        std::uint32_t at = 0;
        int number = 0;
        std::string text;
    };
    // Makes next_ the next line to take, when there is one.
    bool ReadAhead() const;

    mutable std::deque<Source> sources_;   // texts with lines still to take, in order
    mutable std::optional<ScriptLine> next_;
    std::deque<Timed> schedule_;   // sorted by time, then by order of appearance
};

// Splits a script line into words (blank-separated).
std::vector<std::string> split_words(const std::string& s);

// A line made from text, as the parser makes it (number 0).
ScriptLine make_line(const std::string& text);

// Reads a whole number written in decimal digits, with a leading '-' only
// where lo is negative, lying in [lo, hi].
bool parse_number(const std::string& word, long long lo, long long hi, long long& out);

// Checks that the line has its verb's form: the right words, numbers within
// their ranges, known key names, buttons and scroll codes. `timed` is true for
// the line of an `at` line, which cannot answer boxes or file dialogs.
bool check_line(const ScriptLine& line, bool timed, std::string& reason);

}  // namespace platform::headless
