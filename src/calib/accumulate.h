// Summing (or averaging) the frames of a multiple exposure while the telescope
// drifts. The exposure controller calls one accumulator after each exposure:
// the running sum lives in the trial plane, the image plane receives the new
// exposure and, after each call, the updated sum.
//
// track_accumulate follows the picked star with find_centre; slew_accumulate
// matches brightness profiles of a fixed 100 × 100 window and needs no picked
// star. Both return kAccumAdded, kAccumLost (message 33) or, when the first
// frame offers no star to follow, kAccumNoStar (message 34).
#pragma once

// ---- Accumulation settings (camera dialog) ----
extern int slew_sum_alt;       // sum by profile matching (slew_accumulate) instead of star tracking (0)
extern int slew_sum_average;   // average: each frame enters the sum divided by total_images (0)

// ---- The reference of a multiple exposure ----
// The accumulators read and update it through their reference parameters.
// Each exposure run holds its own, cleared at its start and at each step of
// a series.
struct AccumulationRef {
    int orig_x = 0, orig_y = 0;    // tracking: the star in the last frame; profiles: the drift so far
    int merge_x = 0, merge_y = 0;  // tracking: the star's new position; profiles: merge_y is the window's row offset
    long orig_max = 0;             // tracking: the star's peak in the first frame
    long orig_avg = 0;             // profiles: mean of the first 10000 samples of the first frame; 0 no reference yet
};

// ---- The marked stars of a merge (mouse clicks), also a reference for the callers without their own ----
extern int orig_x, orig_y;     // the star in the first image (0, 0); the camera command clears it before and after a run
extern int merge_x, merge_y;   // the star in the second image (0, 0); cleared with orig_x
extern long orig_max;          // the tracking peak of a reference kept in these globals (0)
extern long orig_avg;          // the profile mean of a reference kept in these globals (0); cleared with orig_x

// ---- Brightness profiles of the profile method ----
constexpr int kProfileSize = 100;       // the window is 100 columns by 100 rows
extern long rowsum_1[kProfileSize];     // reference row profile
extern long rowsum_2[kProfileSize];     // current row profile
extern long colsum_1[kProfileSize];     // reference column profile
extern long colsum_2[kProfileSize];     // current column profile

// Results of the accumulators.
enum : short { kAccumAdded = 0, kAccumLost = 1, kAccumNoStar = 2 };

// Star-tracking accumulation. The first frame (orig_x = 0) becomes the sum and
// fixes the star (from xcent, ycent: the picked star, halved on a binned
// image); each later frame is shifted by the star's drift and added. A star
// whose peak leaves 0.3 … 3 times its first peak, or that cannot be found, is
// lost: the image plane gets the sum so far back and the result is kAccumLost.
// A first frame without a star to follow gives kAccumNoStar.
short track_accumulate(unsigned short* fredptr, unsigned short* trialptr, int& ref_x, int& ref_y, int& new_x,
                       int& new_y, long& ref_max, long& ref_avg);
// Profile-matching accumulation (first frame while ref_avg = 0). The sum keeps
// the first frame's geometry; each later frame is shifted by the drift
// measured from the row and column profiles.
short slew_accumulate(unsigned short* fredptr, unsigned short* trialptr, int& ref_x, int& ref_y, int& new_x,
                      int& new_y, long& ref_max, long& ref_avg);

// Follows the star near (x, y) of `fredptr` as star tracking does: three
// centroid searches with the star mask, each from the last result. True with
// the star's position in xcent, ycent; false as soon as a search stores no
// centroid (the centroid routine then shows its box).
bool locate_star(const unsigned short* fredptr, int x, int y);

// Fills the display histogram `table` with the high bytes of the first
// intlength samples and sets most_pop to the fullest entry (the lowest on a tie).
void accumulate_histogram(const unsigned short* fredptr);
