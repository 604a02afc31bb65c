// The two guide trainings as step machines that need no device. A training
// is a fixed sequence of pulses; after each pulse the caller takes a frame,
// looks for the star where the machine said, and feeds back whether the star
// was found and where. The machine answers with the next pulse (direction,
// length, where to search), or with the result, or with an abort.
//
// The caller's step, for every Pulse answer:
//   wait pause_ms (when not 0), pulse `dir` for `ms` (none when ms ≤ 0),
//   take a frame, search at `search`, search again at that result plus
//   `second_offset`, and feed next(found by the second search, its result).
#pragma once
#include "guide/guide_calibration.h"
#include "scope/mount_link.h"

// A star position in whole pixels of the plane searched.
struct StarAt {
    int x = 0, y = 0;
    bool operator==(const StarAt&) const = default;
};

struct TrainingAsk {
    enum class Kind { Pulse, Done, Abort };
    Kind kind = Kind::Abort;
    // For Pulse:
    int step = 0;                                   // 0, 1, … in the order of the sequence
    scope::Direction dir = scope::Direction::North;
    int ms = 0;                                     // pulse length; 0 or less gives no pulse
    StarAt search;                                  // the first search of the step
    StarAt second_offset;                           // added to its result for the second search
    int pause_ms = 0;                               // a wait before the pulse
    const char* what = "";                          // what the step does ("slewing West")
    const char* pause_what = "";                    // what the wait is for
    bool pulse() const { return kind == Kind::Pulse; }
};

// Main-camera training: two north pulses, two south, two east, two west, each
// of the training time less the axis's hysteresis, following the star in the
// guide frame. The rows after the north/south steps and the columns after the
// east/west steps give the rates and backlashes (main_training_figures).
class MainTrainingRun {
public:
    // slewdefault: the training time in seconds; hystx, hysty: 100 ms units.
    MainTrainingRun(int slewdefault, int hystx, int hysty);
    // The first pulse, from the star's place in the guide frame.
    TrainingAsk start(StarAt star);
    // The outcome of the step asked for last.
    TrainingAsk next(bool found, StarAt star);
    // The figures, once the answer was Done.
    const MainTraining& figures() const { return figures_; }
    // How many of the pulses asked for had a length (were sent).
    int pulses() const { return pulses_; }
    static constexpr int kSteps = 8;

private:
    TrainingAsk ask(StarAt from);
    int slewdefault_, hystx_, hysty_;
    int step_ = 0;          // the step asked for last
    bool over_ = false;
    int y_[5] = {}, x_[5] = {};
    MainTraining figures_;
    int pulses_ = 0;
};

// Guider-camera training: three west pulses (a short one and two of the time
// unit), one east, one west to take up the backlash, a pause, a short and a
// full north pulse and one south; the search points lead the star by the
// motion the short pulses showed. The positions give the RA and Dec vectors,
// backlashes and angle (guider_training_figures).
class GuiderTrainingRun {
public:
    // g: the training time unit in seconds.
    explicit GuiderTrainingRun(int g);
    // The first pulse, from the picked star.
    TrainingAsk start(StarAt picked);
    TrainingAsk next(bool found, StarAt star);
    const GuiderTraining& figures() const { return figures_; }
    int pulses() const { return pulses_; }
    // The last position found (-1 before the first) and the positions so far.
    int last_index() const { return last_; }
    StarAt position(int i) const { return pos_[i < 0 ? 0 : i > 7 ? 7 : i]; }
    static constexpr int kSteps = 8;

private:
    TrainingAsk ask(int step);
    int g_;
    int step_ = 0;
    bool over_ = false;
    StarAt start_;
    StarAt pos_[8];
    int last_ = -1;
    int dx_ = 0, dy_ = 0;   // how far the search leads the star
    GuiderTraining figures_;
    int pulses_ = 0;
};
