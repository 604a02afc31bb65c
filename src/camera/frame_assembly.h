// Frame assembly: the replies of the read commands turned into image planes
// (field placement into alternate rows, odd-row interpolation, the
// field-variation correction) and the small focus, guide and guider frames'
// peak, gain steps, dark subtraction and noise filter. Pure functions on the
// buffers they are given.
#pragma once

#include "core/state.h"

// Geometry of the replies.
constexpr int kFieldRows = 290;          // rows of one field
constexpr int kFullWidth = 752;          // samples per row of a full-width read
constexpr int kFullHeight = 580;         // rows of a full frame
constexpr int kFocusSize = 128;          // the focus and guide frames are 128 × 128
constexpr long kFocusSamples = 16384;    // 128 × 128
constexpr long kGuiderSamplesRead = 145000;  // 500 × 290

// Fills the odd rows 1 … 577 of a 752 × 580 plane with the mean of the rows
// above and below. Row 579 is left as it was.
void fill_binned(unsigned short* fredptr);
// Corrects the odd rows of a 752 × 580 plane so that their brightness response
// matches the even rows, by a gain fitted linearly against brightness.
void correct_variation(unsigned short* fredptr);

// Places one field of 290 rows of 752 little-endian samples (as the camera
// sends them) into rows line, line + 2, … of a 752 × 580 plane.
void place_field(const unsigned char* src, unsigned short* plane, int line);
// Peak of a 128 × 128 frame: the largest sample / 4 over rows 12 … 125 and
// columns 5 … 125 whose upper neighbour / 4 also exceeds the peak so far.
int focus_peak(const unsigned short* frame);
// Gain factor of a focus_stretch step: 2 to the power 16 − step, at most 65535.
int focus_gain_factor(int step);
// Gain factor of a guider_stretch step: 5 → 8, 6 → 4, 7 → 2, otherwise 1.
int guider_gain_factor(int step);
// Multiplies `count` samples by `factor`, limited to 65535.
void apply_gain(unsigned short* samples, long count, int factor);
// Subtracts a dark frame from the 145000 samples of a guider frame; never below 0.
void guider_dark_subtract(unsigned short* frame, const unsigned short* dark);
// The guider noise filter over rows 1 … 288 and columns 1 … 498 of a 500 × 290
// frame (the conditional median of radius 1 and power 0.6): a sample that
// differs from its 3 × 3 median by more than 0.6 of the
// neighbourhood's range becomes the median. `work` receives the filtered
// samples first; the border keeps its values.
void guider_noise_filter(unsigned short* frame, unsigned short* work);
