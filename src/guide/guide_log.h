// The guide log: a plain-text file per night in the data folder
// (guidelogs/guide_YYYY-MM-DD.txt, the date of the evening the night began)
// to which every guiding run and every training appends a header block, one
// line per correction and a closing line with the run's RMS error.
//
// Lines are appended and flushed one at a time, so a crash loses at most the
// line being written. Lines starting with '#' are the header and closing
// lines; the others are comma-separated values under the column line.
#pragma once
#include <string>

#include "guide/corrections.h"

// Which camera a run guides with.
enum class GuideLogCamera { Main, Self, Guider, TrainMain, TrainGuider };

// Opens the night's file and writes the run's header block: start time (UT),
// camera, exposure in ms, the calibration in use and the thresholds.
void guide_log_begin(GuideLogCamera camera, int exposure_ms, const std::string& calibration,
                     const std::string& thresholds);
// One correction: the centroid found (pixels) and what each axis did.
void guide_log_correction(double x, double y, const Correction& c);
// A frame on which the star was not found.
void guide_log_lost(double x, double y);
// A training step: the pulse given (counted when it had a length) and the
// position found.
void guide_log_step(double x, double y, char dir, int ms);
// A training's outcome, the calibration it leaves: "# result " and the text.
void guide_log_result(const std::string& text);
// The closing line: corrections, pulses and the RMS error of each axis.
void guide_log_end();
// Whether a run is open.
bool guide_log_open();
// The file the current (or last) run went to.
std::string guide_log_path();
// The night's file name for a calendar instant (seconds since 1970, local
// clock): the date of local time 12 hours earlier, so a night is one file.
std::string guide_log_name(long long t);
