// Autofocus as a step machine that needs no device. The caller moves the
// focuser and takes frames; the machine says what to do next and keeps the
// measurements. Positions are milliseconds of focuser travel at the slow
// speed, counted from where the run started (positive: the `In` direction).
//
// The run: from the start it travels below the first point of a scan and back
// by the backlash, so that every point is reached moving the same way; it
// measures the star's HFD at each point of the scan (more frames where they
// disagree), scans again further on while the V's bottom is not inside what
// it measured (as far as the slope of the sizes says the bottom is), fits the V, goes to the bottom (again from below, taking up the
// backlash) and measures there once more.
//
// The caller's step, for each answer: Move — run the focuser `ms` (its sign
// the direction) and call moved(); Measure — take a focus frame, measure the
// star and call frame(); Done or Abort — stop.
#pragma once
#include <string>
#include <vector>

#include "capture/vcurve.h"

struct AutofocusSettings {
    int step_ms = 1000;      // focuser travel between points
    int points = 9;          // points of the first scan
    int backlash_ms = 400;   // travelled past a point and back, to take up the backlash
    int min_frames = 2;      // frames at each point
    int max_frames = 5;      // at most, when the frames disagree
    double spread = 0.15;    // the frames disagree when (largest − smallest) / median is above this
    int max_points = 40;     // the run gives up after this many points
    int max_failures = 3;    // frames in a row without a star before it gives up
};

struct AutofocusAsk {
    enum class Kind { Move, Measure, Done, Abort };
    Kind kind = Kind::Abort;
    int ms = 0;              // Move: travel, positive in the `In` direction
    std::string what;        // what the step does, for the user
};

class AutofocusRun {
public:
    explicit AutofocusRun(const AutofocusSettings& settings = {});
    AutofocusAsk start();
    // The focuser has travelled as asked.
    AutofocusAsk moved();
    // A frame was taken: whether the star was measured and its HFD.
    AutofocusAsk frame(bool measured, double hfd, const char* why = nullptr);

    // Where the focuser is, by the travel asked for so far.
    int position() const { return position_; }
    const std::vector<FocusPoint>& points() const { return points_; }
    // The last fit (Fitted once the run went to the bottom).
    const VCurve& curve() const { return curve_; }
    // After Done: the HFD measured at the best position.
    double final_hfd() const { return final_hfd_; }
    // After Abort: why.
    const std::string& failure() const { return failure_; }
    bool checking() const { return phase_ == Phase::Check; }

private:
    enum class Phase { Travel, Scan, Check, Over };
    AutofocusAsk move_to(int target, Phase then, bool take_up);
    AutofocusAsk moved_all();
    AutofocusAsk measure();
    AutofocusAsk point_done(double hfd);
    AutofocusAsk abort(const std::string& why);
    double branch_slope() const;
    AutofocusSettings s_;
    Phase phase_ = Phase::Over;
    Phase after_travel_ = Phase::Scan;
    std::vector<int> queued_;      // moves still to make before the next measurement
    int position_ = 0;
    int scan_end_ = 0;             // the last position of the scan under way
    std::vector<double> frames_;   // HFDs of the point being measured
    int failures_ = 0;
    std::vector<FocusPoint> points_;
    VCurve curve_;
    int best_ = 0;
    double final_hfd_ = 0;
    std::string failure_;
};

// The texts the run shows.
constexpr const char* kAutofocusNoFocuser = "The telescope link has no focuser to drive";
constexpr const char* kAutofocusGaveUp = "Best focus not found within the travel allowed";
constexpr const char* kAutofocusStopped = "Autofocus stopped";
