// The readout sequence of the camera dialog's modes, once for every caller
// (the program's exposure run and the INDI driver): after an exposure has
// been waited out, the reads, the second exposure of the interlaced mode, the
// odd-row interpolation and the field correction that make the frame.
//
// What happens between the reads (captions, a wait, a stop) is the caller's:
// it comes in through the hooks, so the sequence knows nothing of windows,
// threads or locks.
#pragma once

#include <functional>
#include <string>

#include "camera/exposure_call.h"

class Camera;

struct ModeReadout {
    ReadoutMode mode = ReadoutMode::Binned;  // Binned … Interlaced, or Field for a lone field read
    int ms = 0;                              // the exposure, ms (the read commands' rule and delay)
    unsigned short* plane = nullptr;         // 376 × 290 or 752 × 580 plane the frame goes to
    int first_field = -1;                    // selector of the first read; -1: the mode's own
                                             // (1 progressive, 3 otherwise)
    // A field already read at half time (self-guiding switched fields): its
    // even rows complete the frame, and the one read here goes to the odd rows.
    const unsigned short* kept_field = nullptr;
    // Progressive: the second field is sent at once, not by the exposure's read rule.
    bool second_field_now = false;
    // FastHighRes: the last row, which has no row below to interpolate from,
    // repeats the row above instead of keeping what the plane held.
    bool repeat_last_row = false;
    // A read that did not come in whole ends the sequence; otherwise the
    // sequence goes on with what the plane holds and reports the first failure.
    bool stop_at_failure = false;

    // Progressive: before the second field's read; false stops the sequence.
    std::function<bool()> between_fields;
    // Interlaced: the second exposure, after the sensor has been cleared for
    // it: the caller waits it out; false when it was stopped (no field is read).
    std::function<bool()> second_exposure;
    // Full-resolution frames of two fields: corrects the brightness step
    // between them once both are in the plane.
    std::function<void(unsigned short* plane)> correct_fields;
};

struct ModeFrame {
    bool complete = false;  // every read of the mode came in whole
    bool stopped = false;   // a hook stopped the sequence
    std::string failure;    // why not complete, in words
    int width = 0, height = 0;
};

// Reads the frame of `r.mode` after its exposure.
ModeFrame read_mode(Camera& camera, const ModeReadout& r);

// The mode an exposure of `ms` runs in: the progressive mode reads its second
// field after the first has been transferred (`link_ms`), so an exposure
// shorter than that transfer would give the second field several times the
// light; it takes the interlaced mode (two exposures of the full length) instead.
ReadoutMode mode_for_exposure(ReadoutMode asked, int ms, int link_ms);
