/*
 * Parses a guide log's text back into runs, line by line, with one Parser holding the result and
 * the line number. run() cuts the text at newlines and hands each line to line(). line() keeps the
 * order start line, calibration, thresholds, column line, then data, result and closing lines,
 * tracked by the Expect state; start_line, data_line and end_line check each field with the small
 * parse_ helpers. The first failure stops the reading: fail() marks the file Damaged and foreign()
 * marks it Foreign, each with the line and a reason, and parse_guide_log then drops every run. A
 * failing last line without a newline is dropped instead, and the runs before it are kept.
 */
#include "guide/guide_log_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// The header's last line must match this exactly, and data lines are then split into these 11
// fields in this order.
constexpr std::string_view kColumns = "ut,t_s,x,y,dx_px,dy_px,ra_dir,ra_ms,dec_dir,dec_ms,note";
// The only camera names a start line may carry; two of them hold ", " themselves, which start_line
// allows for.
constexpr const char* kCameras[] = {"main camera", "self-guiding", "guider camera", "training, main camera",
                                    "training, guider camera"};
constexpr long kMaxPulseMs = 3600000;
// Caps the closing line's counts, which keeps them within ten digits.
constexpr long kMaxCount = 1000000000;

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Empty input is refused, so a missing field never counts as a number; signs and spaces are
// refused too.
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A whole number of at most 10 digits within [0, hi].
bool parse_count(std::string_view s, long hi, long& out) {
    // Leading zeros pass: "07" with hi 23 gives 7, while "24" is refused.
    if (!all_digits(s) || s.size() > 10) return false;
    long v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    if (v > hi) return false;
    out = v;
    return true;
}

// A decimal as the program writes it: an optional minus, digits, and an
// optional point with digits; at most 20 characters and at most `limit` in size.
bool parse_decimal(std::string_view s, double limit, double& out) {
    // The shape is checked before strtod, so forms that strtod would take, such as "1e5", "+1", "
    // 1", ".5" or "3.", are refused; "-12.50" passes and gives -12.5.
    if (s.empty() || s.size() > 20) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    const std::size_t int_start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // There must be at least one digit before any point, so "-" and "-.5" fail here.
    if (i == int_start) return false;
    if (i < s.size()) {
        if (s[i] != '.') return false;
        const std::size_t frac = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        // A point needs digits after it, and nothing may follow them.
        if (i == frac || i != s.size()) return false;
    }
    const double v = std::strtod(std::string(s).c_str(), nullptr);
    // The limit bounds the magnitude, so values down to -limit pass; callers that need a
    // non-negative value test for it themselves.
    if (!std::isfinite(v) || std::fabs(v) > limit) return false;
    out = v;
    return true;
}

// "HH:MM:SS".
bool parse_clock(std::string_view s) {
    // Each part is exactly two digits, and the seconds may reach 60.
    if (s.size() != 8 || s[2] != ':' || s[5] != ':') return false;
    long h = 0, m = 0, sec = 0;
    return parse_count(s.substr(0, 2), 23, h) && parse_count(s.substr(3, 2), 59, m) &&
           parse_count(s.substr(6, 2), 60, sec);
}

// "YYYY-MM-DD HH:MM:SS UT".
bool parse_stamp(std::string_view s) {
    // The positions are fixed: 22 characters, with the date at 0-9, the clock at 11-18 and " UT"
    // at the end. Day 1-31 is accepted in every month.
    if (s.size() != 22 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s.substr(19) != " UT") return false;
    long y = 0, mo = 0, d = 0;
    return parse_count(s.substr(0, 4), 9999, y) && parse_count(s.substr(5, 2), 12, mo) && mo >= 1 &&
           parse_count(s.substr(8, 2), 31, d) && d >= 1 && parse_clock(s.substr(11, 8));
}

// Every separator starts a new field, so empty fields are kept: "a,,b" gives three pieces and ""
// gives one empty piece. data_line's count of 11 relies on this.
std::vector<std::string_view> split(std::string_view s, std::string_view sep) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = s.find(sep, from);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(from));
            return out;
        }
        out.push_back(s.substr(from, at - from));
        from = at + sep.size();
    }
}

// "N word" with the word given.
bool parse_counted(std::string_view s, std::string_view word, long& out) {
    // The text is split at the first space: "12 corrections" gives 12, while "12  corrections" or
    // "-1 corrections" fail.
    const std::size_t sp = s.find(' ');
    return sp != std::string_view::npos && s.substr(sp + 1) == word && parse_count(s.substr(0, sp), kMaxCount, out);
}

// "name F px".
bool parse_rms(std::string_view s, std::string_view name, double& out) {
    // The length test keeps the name, the space and " px" from overlapping. For "rms_x 0.412 px"
    // the number is the text from index 6 up to the last three characters.
    if (!starts(s, name) || s.size() < name.size() + 4 || s[name.size()] != ' ' || s.substr(s.size() - 3) != " px") {
        return false;
    }
    return parse_decimal(s.substr(name.size() + 1, s.size() - name.size() - 4), 1e6, out) && out >= 0;
}

bool parse_dir(std::string_view s, char& out) {
    if (s.size() != 1) return false;
    const char c = s[0];
    if (c != 'n' && c != 's' && c != 'e' && c != 'w' && c != '-') return false;
    out = c;
    return true;
}

bool known_why(std::string_view s) { return s == "pulse" || s == "small" || s == "short" || s == "glitch"; }

struct Parser {
    GuideLogRead out;
    int n = 0;   // the line number being read

    // Always returns false, so callers can write return fail(...), and the first failure ends the
    // reading.
    bool fail(const std::string& why) {
        out.problem = GuideLogProblem::Damaged;
        out.line = n;
        out.reason = why;
        return false;
    }

    bool start_line(std::string_view l) {
        // "# run start STAMP, CAMERA, exposure N ms"
        // The camera's name may hold ", " itself ("training, main camera").
        const std::string_view rest = l.substr(12);
        // In "STAMP, training, main camera, exposure 500 ms" the first ", " follows the stamp and
        // the last one precedes the exposure, so everything between them is the camera, commas and
        // all.
        const std::size_t first = rest.find(", "), last = rest.rfind(", ");
        if (first == std::string_view::npos || last == first) {
            return fail("the run's first line is not as the program writes it");
        }
        const std::string_view parts[3] = {rest.substr(0, first), rest.substr(first + 2, last - first - 2),
                                           rest.substr(last + 2)};
        // r is pushed only once every field passes, so a failed start line leaves out.runs as it
        // was.
        GuideLogRun r;
        r.line = n;
        if (!parse_stamp(parts[0])) return fail("the run's start time is not a date and time");
        r.start = std::string(parts[0]);
        bool known = false;
        for (const char* c : kCameras) known |= parts[1] == c;
        if (!known) return fail("the run names no camera the program guides with");
        r.camera = std::string(parts[1]);
        // "exposure 500 ms" has 15 characters, and the digits lie between the 9-character prefix
        // and the 3-character suffix, here "500". The size test keeps that span from going
        // negative.
        if (!starts(parts[2], "exposure ") || parts[2].size() < 12 ||
            parts[2].substr(parts[2].size() - 3) != " ms" ||
            !parse_count(parts[2].substr(9, parts[2].size() - 12), kMaxPulseMs * 100, r.exposure_ms)) {
            return fail("the run's exposure is not a number of milliseconds");
        }
        out.runs.push_back(std::move(r));
        return true;
    }

    bool end_line(std::string_view l, GuideLogRun& r) {
        // substr(10) drops "# run end ". The counts and RMS values are written into r as each one
        // passes, even when a later field then fails.
        const auto parts = split(l.substr(10), ", ");
        if (parts.size() != 6 || !parse_stamp(parts[0]) || !parse_counted(parts[1], "corrections", r.corrections) ||
            !parse_counted(parts[2], "pulses", r.pulses) || !parse_counted(parts[3], "lost", r.lost) ||
            !parse_rms(parts[4], "rms_x", r.rms_x) || !parse_rms(parts[5], "rms_y", r.rms_y)) {
            return fail("the run's closing line is not as the program writes it");
        }
        // closed is set only when the whole line passes; summary() then uses these figures instead
        // of counting samples.
        r.end = std::string(parts[0]);
        r.closed = true;
        return true;
    }

    bool data_line(std::string_view l, GuideLogRun& r) {
        const auto f = split(l, ",");
        // An extra comma anywhere, even inside the note, makes 12 fields and is refused.
        if (f.size() != 11) return fail("a line of figures has " + std::to_string(f.size()) + " fields, not 11");
        double t = 0, x = 0, y = 0;
        if (!parse_clock(f[0])) return fail("the time of day is not HH:MM:SS");
        if (!parse_decimal(f[1], 1e8, t) || t < 0) return fail("the seconds since the start are not a number");
        // The time is compared with the last sample kept. Training-step lines are checked here but
        // not kept, so they are never compared with one another.
        if (!r.samples.empty() && t < r.samples.back().t_s) return fail("the seconds since the start go back");
        if (!parse_decimal(f[2], 1e6, x) || !parse_decimal(f[3], 1e6, y)) {
            return fail("the star's position is not a number");
        }
        char ra_dir = 0, dec_dir = 0;
        long ra_ms = 0, dec_ms = 0;
        if (!parse_dir(f[6], ra_dir) || !parse_dir(f[8], dec_dir)) return fail("a direction is not n, s, e, w or -");
        if (!parse_count(f[7], kMaxPulseMs, ra_ms) || !parse_count(f[9], kMaxPulseMs, dec_ms)) {
            return fail("a pulse is not a number of milliseconds");
        }
        // On each axis, '-' must go with a length of 0 and a letter with a non-zero length: "e,0"
        // or "-,120" fail.
        if ((ra_dir == '-') != (ra_ms == 0) || (dec_dir == '-') != (dec_ms == 0)) {
            return fail("a pulse and its direction disagree");
        }
        const std::string_view note = f[10];
        plot::GuideSample s;
        s.t_s = t;
        // Empty errors mark the two kinds of line without a correction, and the position read on
        // them is not kept.
        if (f[4].empty() && f[5].empty()) {
            if (note == "lost") {
                if (ra_ms || dec_ms) return fail("a lost star with a pulse");
                s.kind = plot::GuideKind::Lost;
                r.samples.push_back(s);
                return true;
            }
            // A training step only raises the count; it adds no sample, so the graph shows none of
            // it.
            if (note == "training step") {
                ++r.training_steps;
                return true;
            }
            return fail("a line without an error is neither a lost star nor a training step");
        }
        if (!parse_decimal(f[4], 1e5, s.dx) || !parse_decimal(f[5], 1e5, s.dy)) {
            return fail("an error is not a number");
        }
        // The note holds one word per axis, split at the first space: "pulse small" passes, while
        // "pulse" or "pulse  small" fail.
        const std::size_t sp = note.find(' ');
        if (sp == std::string_view::npos || !known_why(note.substr(0, sp)) || !known_why(note.substr(sp + 1))) {
            return fail("the note is not one the program writes");
        }
        const bool glitch = note.substr(0, sp) == "glitch";
        // "glitch glitch" makes a Glitch sample; "glitch pulse" is refused.
        if (glitch != (note.substr(sp + 1) == "glitch")) return fail("a glitch on one axis only");
        s.kind = glitch ? plot::GuideKind::Glitch : plot::GuideKind::Correction;
        s.ra_ms = plot::signed_pulse(ra_dir, static_cast<int>(ra_ms));
        s.dec_ms = plot::signed_pulse(dec_dir, static_cast<int>(dec_ms));
        r.samples.push_back(s);
        return true;
    }

    // What the line after the header's k-th line must be.
    enum class Expect { Start, Calibration, Thresholds, Columns, Body, AfterEnd };

    bool run(std::string_view text) {
        Expect e = Expect::Start;
        std::size_t pos = 0;
        while (pos < text.size()) {
            std::size_t nl = text.find('\n', pos);
            // Only a final line with no newline after it is marked last_cut.
            const bool last_cut = nl == std::string_view::npos;
            if (last_cut) nl = text.size();
            std::string_view l = text.substr(pos, nl - pos);
            pos = nl + 1;
            ++n;
            // A CRLF line loses its '\r', so files with either line ending read the same.
            if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
            // The state is copied only for that last line, so it can be put back if the line
            // fails; partial writes, such as end_line's counts, vanish with the copy.
            const GuideLogRead before = last_cut ? out : GuideLogRead{};
            if (!line(l, e)) {
                // A cut-off last line is what a crash leaves: the runs before it stand.
                if (last_cut && n > 1 && out.problem == GuideLogProblem::Damaged) {
                    out = before;
                    out.last_line_cut = true;
                    return true;
                }
                return false;
            }
        }
        if (n == 0 || out.runs.empty()) {
            out.problem = GuideLogProblem::Foreign;
            out.reason = "it is empty";
            return false;
        }
        if (e == Expect::Calibration || e == Expect::Thresholds || e == Expect::Columns) {
            // n is raised so that the reported line is the missing one, one past the end.
            ++n;
            return fail("the file ends inside a run's header");
        }
        return true;
    }

    bool line(std::string_view l, Expect& e) {
        if (l.size() > kMaxGuideLogLine) {
            if (n == 1) return foreign("its first line is not a guide log's");
            return fail("the line is too long");
        }
        for (char c : l) {
            const auto u = static_cast<unsigned char>(c);
            // Tabs pass, and so do bytes from 0x80 up, such as UTF-8 text.
            if ((u < 0x20 && c != '\t') || u == 0x7f) {
                if (n == 1) return foreign("it is not text");
                return fail("the line holds a control character");
            }
        }
        if (n == 1 && !starts(l, "# run start ")) return foreign("it does not begin with a run");
        if (starts(l, "# run start ")) {
            // A new run may follow a closing line, or a body that has no closing line.
            if (e != Expect::Body && e != Expect::AfterEnd && e != Expect::Start) {
                return fail("a run starts inside another run's header");
            }
            e = Expect::Calibration;
            return start_line(l);
        }
        GuideLogRun& r = out.runs.back();
        switch (e) {
        case Expect::Start: break;
        case Expect::Calibration:
            if (!starts(l, "# calibration ")) return fail("the calibration line is missing");
            r.calibration = std::string(l.substr(14));
            e = Expect::Thresholds;
            return true;
        case Expect::Thresholds:
            if (!starts(l, "# thresholds ")) return fail("the thresholds line is missing");
            r.thresholds = std::string(l.substr(13));
            e = Expect::Columns;
            return true;
        case Expect::Columns:
            if (l != kColumns) return fail("the column line is missing");
            e = Expect::Body;
            return true;
        case Expect::Body:
            if (starts(l, "# run end ")) {
                e = Expect::AfterEnd;
                return end_line(l, r);
            }
            if (starts(l, "# result ")) {
                // A result line may come anywhere in the body, and a later one replaces an earlier
                // one.
                r.result = std::string(l.substr(9));
                return true;
            }
            if (starts(l, "#")) return fail("a comment line the program does not write");
            return data_line(l, r);
        case Expect::AfterEnd: return fail("a line after a run's closing line that starts no run");
        }
        return fail("a line outside any run");
    }

    bool foreign(const std::string& why) {
        out.problem = GuideLogProblem::Foreign;
        out.line = n;
        out.reason = why;
        return false;
    }
};

}  // namespace

std::string GuideLogRun::summary() const {
    std::string s = start + ", " + camera + ", exposure " + std::to_string(exposure_ms) + " ms: ";
    if (closed) {
        char buf[160];
        // The parsed bounds, counts of at most ten digits and RMS values of at most 1e6, keep this
        // text well within buf.
        std::snprintf(buf, sizeof buf, "%ld corrections, %ld pulses, %ld lost, rms_x %.3f px, rms_y %.3f px",
                      corrections, pulses, lost, rms_x, rms_y);
        s += buf;
        if (training()) s = s + (result.empty() ? "" : "; " + result);
    } else {
        long corr = 0;
        // Without a closing line the count comes from the samples: each one that is not Lost,
        // glitches included.
        for (const plot::GuideSample& g : samples) corr += g.kind != plot::GuideKind::Lost;
        s += std::to_string(corr) + " corrections, not closed (the program stopped during the run)";
    }
    return s;
}

GuideLogRead parse_guide_log(std::string_view text) {
    // The size is tested before any parsing, so an oversized text gives TooLarge with no line or
    // reason.
    if (text.size() > kMaxGuideLogBytes) {
        GuideLogRead r;
        r.problem = GuideLogProblem::TooLarge;
        return r;
    }
    Parser p;
    // A failure keeps the problem, line and reason but drops every run, so a refused file never
    // yields a partial list.
    if (!p.run(text)) p.out.runs.clear();
    return std::move(p.out);
}

GuideLogRead read_guide_log(const std::string& path) {
    GuideLogRead r;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        r.problem = GuideLogProblem::Unreadable;
        return r;
    }
    std::string text;
    char buf[65536];
    // Reads in 64 KiB pieces and stops as soon as the text passes the limit, so an oversized file
    // is never read whole.
    while (in) {
        in.read(buf, sizeof buf);
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxGuideLogBytes) {
            r.problem = GuideLogProblem::TooLarge;
            return r;
        }
    }
    // Reaching the end of the file sets eof and fail; only bad marks a read error.
    if (in.bad()) {
        r.problem = GuideLogProblem::Unreadable;
        return r;
    }
    return parse_guide_log(text);
}
