// Reading a guide log back (the guide-log viewer): the runs of a file in the
// program's own format with their samples and closing figures. The reading
// is strict, since the file comes from outside: every line is bounded in
// length, every number is checked, and a file that does not follow the
// format is refused as a whole with the line and the reason.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "plot/guide_plot.h"

struct GuideLogRun {
    int line = 0;                 // the line number of its "# run start" line
    std::string start;            // "2026-12-13 21:03:05 UT"
    std::string camera;           // "guider camera", "training, main camera", …
    long exposure_ms = 0;
    std::string calibration;      // the text after "# calibration "
    std::string thresholds;       // the text after "# thresholds "
    std::vector<plot::GuideSample> samples;
    long training_steps = 0;
    std::string result;           // the text after "# result ", if any
    bool closed = false;          // it has its closing line
    // The closing line's figures (when closed).
    std::string end;
    long corrections = 0, pulses = 0, lost = 0;
    double rms_x = 0, rms_y = 0;

    bool training() const { return camera.rfind("training", 0) == 0; }
    // One line for the list of runs.
    std::string summary() const;
};

enum class GuideLogProblem {
    None,
    Unreadable,   // the file cannot be opened or read
    TooLarge,     // larger than kMaxGuideLogBytes
    Foreign,      // not a guide log at all
    Damaged,      // a guide log with a line that does not follow the format
};

struct GuideLogRead {
    GuideLogProblem problem = GuideLogProblem::None;
    int line = 0;                 // the offending line (Damaged)
    std::string reason;           // what is wrong with it
    std::vector<GuideLogRun> runs;
    // The last line was cut short (the program stopped while writing it) and
    // was left out.
    bool last_line_cut = false;
};

// A night's log of a year of one-second guiding is far below this.
inline constexpr std::size_t kMaxGuideLogBytes = 64u << 20;
// No line the program writes comes near this.
inline constexpr std::size_t kMaxGuideLogLine = 1024;

GuideLogRead parse_guide_log(std::string_view text);
GuideLogRead read_guide_log(const std::string& path);
