// The arithmetic of guiding, free of any device: the error of a centroid
// against the reference, the pulse each axis gets from it (main camera,
// guider camera with default values, guider camera with trained values), and
// the calibration figures a training's positions give.
//
// Errors are thousandths of a pixel, held in signed 16 bits; pulse lengths
// are milliseconds. A length of 0 or less means no pulse is sent.
#pragma once
#include <cstdint>

#include "guide/guide_calibration.h"

// Why an axis got no pulse.
enum class NoPulse : std::uint8_t {
    None,    // a pulse was sent (or is due)
    Small,   // the error is within the threshold
    Short,   // the hysteresis ate the whole pulse
    Glitch,  // the frame jumped beyond the glitch limit
};

// What one axis does in one correction.
struct AxisPulse {
    bool corrected = false;   // past the threshold: a direction was chosen (lastslew takes it)
    char dir = 0;             // the letter sent (already mapped)
    int error = 0;            // the error after the backlash term, saturated to 16 bits
    int ms = 0;               // pulse length; sent only when greater than 0
    NoPulse why = NoPulse::Small;
    bool sent() const { return corrected && ms > 0; }
};

struct Correction {
    int dx = 0, dy = 0;       // the errors (reference minus centroid)
    AxisPulse ra, dec;
};

// Saturates a sum of thousandths to the signed 16-bit range: beyond it a
// wrapped sign would send the mount the wrong way.
int saturate16(long v);

// Error in thousandths from the reference and the centroid, each a whole
// pixel and tenths.
int guide_error(int ref, int ref_dec, int cent, int cent_dec);

// The direction letters after the swap options.
struct Letters {
    char n = 'n', s = 's', e = 'e', w = 'w';
};

// Inputs of a main-camera correction: the calibration and the options.
struct MainGuideParams : MainCalibration {
    int ignore_small = 0;
    int switching = 0;
    Letters letters;
};

// The main-camera correction of errors dx, dy; lastx and lasty are the
// directions of the previous RA and Dec corrections, updated when an axis is
// corrected.
Correction main_correction(int dx, int dy, const MainGuideParams& p, char& lastx, char& lasty);

// Inputs of a guider-camera correction with the default values (hysteresis
// in 100 ms units).
struct GuiderDefaultParams : GuiderDefaults {
    int ignore_small = 0;
    Letters letters;
};
Correction guider_default_correction(int dx, int dy, const GuiderDefaultParams& p, char& lastx, char& lasty);

// Inputs of a guider-camera correction with the trained values: the rates,
// backlashes, RA vector (0, 0: theta alone gives the axis), theta (angle of
// the RA axis from the row axis, radians) and quadrant of the training.
struct GuiderTrainedParams : GuiderTraining {
    int hystx = 0;                     // 100 ms units
    int hysty = 0;                     // taken as milliseconds in this mode
    Letters letters;
};
// The angle, 0 … pi/2 in floating point, between the error (dx, dy) and the
// line of the RA axis: so that hyp·cos(phi) and hyp·sin(phi) are the error's
// projections on the RA axis and on the axis at right angles to it.
double trained_phi(int dx, int dy, int ra_x, int ra_y, float theta);
Correction guider_trained_correction(int dx, int dy, const GuiderTrainedParams& p, char& lastx, char& lasty);

// ---- Training ----

// Main-camera training: rows y1 … y5 of the north/south steps, columns
// x1 … x5 of the east/west steps, the training time in seconds.
MainTraining main_training_figures(const int y[5], const int x[5], int slewdefault);

// Guider training: the start and the eight positions, the time unit in seconds.
GuiderTraining guider_training_figures(int startx, int starty, const int px[8], const int py[8], int g);
