/*
 * Reads and checks scripts. Parse checks every line of a text with check_line before keeping any
 * of it. It then keeps the whole text as a Source to be split later and merges the text's `at`
 * lines into one time-sorted schedule. Empty, Peek and Take all go through ReadAhead, which skips
 * blanks, comments and `at` lines and holds one line in next_. TakeDue and NextScheduled serve the
 * timed side. Numeric words are range-checked here, so int_at later reads them without further
 * checks.
 */
#include "platform/headless/script.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <sstream>
#include <utility>

#include "platform/dialog.h"
#include "platform/main_view.h"

namespace platform::headless {

namespace {
std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

// Word i of the line as a number in [lo, hi]; otherwise false with a reason
// naming what the word should be.
bool number_word(const ScriptLine& l, std::size_t i, long long lo, long long hi, const char* what,
                 std::string& reason) {
    long long v = 0;
    if (parse_number(l.words[i], lo, hi, v)) return true;
    // For example, "click abc 5" gives "'click' needs an x from -32768 to 32767, not 'abc'".
    reason = "'" + l.verb() + "' needs " + what + " from " + std::to_string(lo) + " to " + std::to_string(hi) +
             ", not '" + l.words[i] + "'";
    return false;
}

bool check_dialog_line(const ScriptLine& l, std::string& reason) {
    const std::size_t n = l.words.size();
    if (n < 3) {
        reason = "'dialog' needs an id and an action";
        return false;
    }
    if (!number_word(l, 1, 0, kMaxId, "a dialog id", reason)) return false;
    const std::string& action = l.words[2];
    auto form = [&](const char* f) {
        reason = "'dialog " + action + "' takes the form 'dialog ID " + f + "'";
        return false;
    };
    if (action == "click" || action == "read") {
        if (n != 4) return form(action == "click" ? "click CTRL" : "read CTRL");
        return number_word(l, 3, 0, kMaxId, "a control id", reason);
    }
    if (action == "type") {
        // "dialog 1 type 5" with no text is accepted and types an empty string.
        if (n < 4) return form("type CTRL TEXT");
        return number_word(l, 3, 0, kMaxId, "a control id", reason);
    }
    if (action == "scroll") {
        if (n != 5 && n != 6) return form("scroll CTRL CODE [POS]");
        if (!number_word(l, 3, 0, kMaxId, "a control id", reason)) return false;
        ScrollCode code;
        if (!parse_scroll_code(l.words[4], code)) {
            reason = "unknown scroll code '" + l.words[4] + "'";
            return false;
        }
        // A given position is range-checked. Without one, the thumb codes are refused because they
        // have no target to move to.
        if (n == 6) return number_word(l, 5, kMinCoord, kMaxCoord, "a scroll position", reason);
        if (code == ScrollCode::ThumbTrack || code == ScrollCode::ThumbPosition) {
            reason = "a thumb scroll needs a position";
            return false;
        }
        return true;
    }
    if (action == "picture") {
        if (n != 5 && n != 6) return form("picture X Y [left|right]");
        if (!number_word(l, 3, kMinCoord, kMaxCoord, "an x coordinate", reason)) return false;
        if (!number_word(l, 4, kMinCoord, kMaxCoord, "a y coordinate", reason)) return false;
        if (n == 6 && l.words[5] != "left" && l.words[5] != "right") return form("picture X Y [left|right]");
        return true;
    }
    if (action == "close") {
        if (n != 4) return form("close RESULT");
        const std::string& r = l.words[3];
        if (r == "OK" || r == "CANCEL" || r == "YES" || r == "NO") return true;
        // Any word other than the four names must be a number in 0..kMaxId.
        return number_word(l, 3, 0, kMaxId, "OK, CANCEL, YES, NO or a result", reason);
    }
    reason = "unknown dialog action '" + action + "'";
    return false;
}
}  // namespace

bool parse_number(const std::string& word, long long lo, long long hi, long long& out) {
    std::size_t i = 0;
    // A '-' is accepted only when lo is negative, and '+' is never accepted. An empty word or a
    // lone "-" fails. For example, "-5" with lo = 0 fails on '-' as a non-digit.
    const bool negative = lo < 0 && !word.empty() && word[0] == '-';
    if (negative) i = 1;
    if (i == word.size()) return false;
    long long v = 0;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // The cap keeps v*10+9 well inside long long, so reading a long word never overflows.
        if (v > 99999999999LL) return false;   // far outside every range; stops before overflow
    }
    if (negative) v = -v;
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

bool check_line(const ScriptLine& l, bool timed, std::string& reason) {
    if (l.words.empty()) {
        reason = "the line is empty";
        return false;
    }
    const std::string& v = l.verb();
    const std::size_t n = l.words.size();
    auto form = [&](const char* f) {
        reason = "'" + v + "' takes the form '" + f + "'";
        return false;
    };
    if (v == "command") {
        if (n != 2) return form("command ID");
        return number_word(l, 1, 0, kMaxId, "a command id", reason);
    }
    if (v == "key") {
        if (n != 2) return form("key NAME");
        KeyStroke k;
        if (parse_key(l.words[1], k)) return true;
        reason = "unknown key '" + l.words[1] + "'";
        return false;
    }
    if (v == "click") {
        if (n != 3 && n != 4) return form("click X Y [left|right]");
        if (n == 4 && l.words[3] != "left" && l.words[3] != "right") {
            reason = "click takes left or right";
            return false;
        }
        return number_word(l, 1, kMinCoord, kMaxCoord, "an x", reason) &&
               number_word(l, 2, kMinCoord, kMaxCoord, "a y", reason);
    }
    if (v == "move") {
        if (n != 3) return form("move X Y");
        return number_word(l, 1, kMinCoord, kMaxCoord, "an x", reason) &&
               number_word(l, 2, kMinCoord, kMaxCoord, "a y", reason);
    }
    if (v == "wait") {
        if (n != 2) return form("wait MS");
        return number_word(l, 1, 0, kMaxScriptMs, "a time in milliseconds", reason);
    }
    if (v == "dialog") return check_dialog_line(l, reason);
    // These checks follow the dialog branch, so a timed line may be a dialog line, but never a
    // file, box or nested at line.
    if (timed && (v == "file" || v == "box" || v == "at")) {
        reason = "'" + l.text + "' cannot be carried out at a set time";
        return false;
    }
    if (v == "file") {
        if (n < 2) return form("file PATH");
        return true;
    }
    if (v == "box") {
        static const char* const kAnswers[] = {"OK", "CANCEL", "YES", "NO", "RETRY"};
        if (n == 2 && std::find(std::begin(kAnswers), std::end(kAnswers), l.words[1]) != std::end(kAnswers)) {
            return true;
        }
        return form("box OK|CANCEL|YES|NO|RETRY");
    }
    if (v == "at") {
        if (n < 3) {
            reason = "'at' needs a time in milliseconds and a line";
            return false;
        }
        if (!number_word(l, 1, 0, kMaxScriptMs, "a time in milliseconds", reason)) return false;
        // The text after the time is checked as a timed line. For example, "at 500 key F5" checks
        // "key F5". Because timed is now true, a nested "at" is refused.
        return check_line(make_line(l.rest_after(2)), true, reason);
    }
    reason = "unknown line '" + l.text + "'";
    return false;
}

ScriptLine make_line(const std::string& text) {
    ScriptLine l;
    l.text = text;
    // split_words breaks at any whitespace, so tabs count as blanks.
    l.words = split_words(text);
    return l;
}

long long ScriptLine::number_at(std::size_t i) const {
    long long v = 0;
    // The range is wide enough that any word check_line accepted reads back exactly. A missing
    // index or a non-number gives 0.
    if (i < words.size() && parse_number(words[i], -99999999999LL, 99999999999LL, v)) return v;
    return 0;
}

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
    // One blank is skipped after the n words, so any further blanks stay. For example, "dialog 3
    // type 7  hi" with n = 4 returns " hi".
    return pos < text.size() ? text.substr(pos) : std::string();
}

namespace {
// The next line of text from pos on, without its line end; false at the end.
bool next_line(const std::string& text, std::size_t& pos, std::string& line) {
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    // A last line without '\n' is still returned. A final '\n' leaves pos at the end, so no empty
    // line follows it, and a '\r' left in the line is removed later by trim.
    if (end == std::string::npos) end = text.size();
    line.assign(text, pos, end - pos);
    pos = end + 1;
    return true;
}

// A line worth reading: not blank, not a comment.
bool meaningful(const std::string& trimmed) { return !trimmed.empty() && trimmed[0] != '#'; }
}  // namespace

bool Script::Parse(std::string text, int& bad_line, std::string& reason) {
    // The lines are taken over only when every one of them is good.
    std::vector<Timed> timed;
    std::size_t pos = 0;
    std::string raw;
    int number = 0;
    while (next_line(text, pos, raw)) {
        // Blank and comment lines still count, so numbers match the text's own 1-based lines.
        ++number;
        const std::string t = trim(raw);
        if (!meaningful(t)) continue;
        ScriptLine line = make_line(t);
        line.number = number;
        if (!check_line(line, false, reason)) {
            bad_line = number;
            return false;
        }
        if (line.verb() == "at") {
            // The time fits uint32, since check_line held it to at most kMaxScriptMs.
            timed.push_back(Timed{static_cast<std::uint32_t>(line.number_at(1)), number, line.rest_after(2)});
        }
    }
    auto earlier = [](const Timed& a, const Timed& b) { return a.at < b.at; };
    // stable_sort keeps lines with the same time in script order. std::merge then puts lines
    // already scheduled before new ones with the same time.
    std::stable_sort(timed.begin(), timed.end(), earlier);
    std::deque<Timed> merged;
    std::merge(std::make_move_iterator(schedule_.begin()), std::make_move_iterator(schedule_.end()),
               std::make_move_iterator(timed.begin()), std::make_move_iterator(timed.end()),
               std::back_inserter(merged), earlier);
    schedule_ = std::move(merged);
    // The text is kept whole with pos 0 and number 0. ReadAhead reads it again from the start,
    // counting lines the same way, so its numbers agree with those Parse reported.
    sources_.push_back(Source{std::move(text), 0, 0});
    return true;
}

// It is const but fills the mutable next_ and sources_. It drops each source once it is used up
// and moves on to the next source in order.
bool Script::ReadAhead() const {
    std::string raw;
    while (!next_ && !sources_.empty()) {
        Source& s = sources_.front();
        if (!next_line(s.text, s.pos, raw)) {
            sources_.pop_front();
            continue;
        }
        ++s.number;
        const std::string t = trim(raw);
        if (!meaningful(t)) continue;
        ScriptLine line = make_line(t);
        if (line.verb() == "at") continue;   // scheduled when the text was parsed
        line.number = s.number;
        next_ = std::move(line);
    }
    return next_.has_value();
}

ScriptLine Script::Take() {
    // The caller must know a line exists, through Empty or Peek, before calling Take, because
    // *next_ needs a value.
    ReadAhead();
    ScriptLine l = std::move(*next_);
    next_.reset();
    return l;
}

void Script::Schedule(std::uint32_t at, const ScriptLine& line) {
    // upper_bound puts a new line after any already due at the same time, keeping order of
    // appearance.
    auto it = std::upper_bound(schedule_.begin(), schedule_.end(), at,
                               [](std::uint32_t t, const Timed& s) { return t < s.at; });
    schedule_.insert(it, Timed{at, line.number, line.text});
}

std::vector<ScriptLine> Script::TakeDue(std::uint32_t t) {
    std::vector<ScriptLine> out;
    std::size_t n = 0;
    // Due means at or before t. The due lines form a prefix of the sorted schedule, which one
    // erase removes.
    while (n < schedule_.size() && schedule_[n].at <= t) {
        ScriptLine l = make_line(schedule_[n].text);
        l.number = schedule_[n].number;
        out.push_back(std::move(l));
        ++n;
    }
    schedule_.erase(schedule_.begin(), schedule_.begin() + static_cast<long>(n));
    return out;
}

bool Script::NextScheduled(std::uint32_t& t) const {
    // The front of the schedule is always the earliest entry, since Parse and Schedule keep it
    // sorted.
    if (schedule_.empty()) return false;
    t = schedule_.front().at;
    return true;
}

}  // namespace platform::headless
