// Registering the comparison image on the current one for blinking: the shift
// of the comparison's stars against the current image's stars, and the
// comparison moved by that shift so the two can be flipped or differenced
// star on star. Mount drift between two exposures of a field moves every star
// alike; a moving object or a variable star does not, and stands out.
#pragma once
#include <vector>

// A bright local peak that looks like a star: higher than its 5 × 5
// neighbourhood, clearly above the background, below saturation, and with
// raised neighbours (a hot pixel stands alone).
struct StarSpot {
    int x = 0, y = 0;
    unsigned peak = 0;
};

// Largest shift, in samples along either axis, that the registration looks for.
constexpr int kBlinkMaxShift = 64;

// The brightest star spots of a width1 × height1 plane, brightest first, at
// most `limit`, each a few star masks away from the frame's edges and from a
// brighter spot; rows of the label band are left out.
std::vector<StarSpot> blink_star_spots(const unsigned short* plane, int limit);

// Measures where the stars of `current` lie in `other`, in tenths of a
// sample: a star at (x, y) of `current` is at (x + dx10 / 10, y + dy10 / 10)
// of `other`. The spots of both planes vote for the shift of every pair within
// kBlinkMaxShift; the shift most pairs agree on (to a sample) wins, and the
// stars behind it are followed with the star tracking's centroid (to a tenth)
// in both planes; the median of their shifts is the result. False, with dx10 =
// dy10 = 0, when the planes have no stars in common (fewer than two agreeing
// pairs, unless each plane has only the one star). The centroid results
// (xcent …) and the guiding flags are as they were afterwards.
bool measure_blink_shift(const unsigned short* current, const unsigned short* other, int& dx10, int& dy10);

// Where a sample of the current image lies in `other` for a shift in tenths:
// whole samples (rounded down) and the tenths left over (0 … 9).
void split_shift(int d10, int& whole, int& tenths);

// out := `other` moved so that its stars lie on those of the current image:
// out(x, y) = other(x + dx10 / 10, y + dy10 / 10), interpolated between the
// four samples around that point; 0 where they do not all lie on the frame.
void shift_onto_current(const unsigned short* other, unsigned short* out, int dx10, int dy10);
// Whether out(x, y) of shift_onto_current comes from the frame.
bool shift_covers(int x, int y, int dx10, int dy10);
