// Star size for focusing: the half-flux diameter (HFD), the full width at half
// maximum along the rows and the columns (FWHM x and y) and the peak of one
// star, with the sky background taken off. Pure computations over a plane
// view: nothing is kept between calls and nothing is shown.
//
// Sizes are in pixels of the sensor. A plane row may stand for two sensor
// rows: either one field (every other sensor row) or, as in the focus frame,
// the sum of two neighbouring sensor rows. `row_pitch` says how many sensor
// rows one plane row stands for, and the sizes along the columns are scaled
// by it; `row_height` how many sensor rows each sample collected light from.
#pragma once
#include "imaging/plane_span.h"

enum class StarSizeStatus {
    Measured,   // the figures hold the star's size
    NoStar,     // nothing in the region stands out of the sky
    Saturated,  // every star found (or the one asked for) reaches the saturation level
    AtEdge,     // every star found (or the one asked for) is cut by the edge of the region
    Faint,      // the star's peak stands less than kMinSignalToNoise times the sky's noise above the sky
};

struct StarSizeOptions {
    // The region searched and measured in, inclusive; a negative right or
    // bottom means the last column or row of the plane.
    int left = 0, top = 0, right = -1, bottom = -1;
    // Sensor rows per plane row (2 for a plane of one field or of summed row pairs).
    double row_pitch = 1.0;
    // Sensor rows each sample collected light from: 1 for a plane of one
    // field, 2 where each plane row is the sum of two sensor rows.
    double row_height = 1.0;
    // A sample at or above this level is saturated.
    unsigned saturation = 65535;
    // A star the user picked: the star nearest (hint_x, hint_y) within
    // kHintReach samples is measured in place of the brightest.
    bool hint = false;
    int hint_x = 0, hint_y = 0;
};

struct StarSize {
    StarSizeStatus status = StarSizeStatus::NoStar;
    double x = 0, y = 0;       // the star's centre in plane samples (column, row)
    double hfd = 0;            // half-flux diameter, pixels
    double fwhm_x = 0;         // along the rows, pixels
    double fwhm_y = 0;         // along the columns, pixels
    double peak = 0;           // brightest sample less the background, counts
    double background = 0;     // the sky level taken off, counts
    int radius = 0;            // half the side of the square measured, in columns
    bool measured() const { return status == StarSizeStatus::Measured; }
};

// Below this peak-to-noise figure (the peak above the sky over the noise of the
// region's sky) a star's widths are mostly noise and it is not measured.
constexpr double kMinSignalToNoise = 5.0;
constexpr int kHintReach = 8;          // samples from a picked point to its star
constexpr int kStarMaxRadius = 48;     // the largest measuring square is 97 columns wide

// Measures the star whose brightest sample is near (x, y): the square around
// it grows until it holds the star (at least 4.5 sigma each way), the sky
// level is the median of the square's border, and the figures follow from
// what stands above it. AtEdge when the square would leave the region,
// Saturated when it holds a saturated sample, NoStar when nothing stands above
// the sky clearly enough to measure (a peak below eight times the sky's noise,
// or narrower than a quarter pixel).
StarSize measure_star(PlaneSpan plane, int x, int y, const StarSizeOptions& options = {});

// Finds the brightest star in the region that is neither saturated nor cut by
// the region's edge nor faint against the region's sky noise (or the picked
// star) and measures it. Single bright
// samples without bright neighbours (hot pixels) are not stars.
StarSize find_star_size(PlaneSpan plane, const StarSizeOptions& options = {});

// The text for an outcome; null when measured.
const char* star_size_text(StarSizeStatus status);
constexpr const char* kStarSizeNoStar = "No star in the focus frame";
constexpr const char* kStarSizeSaturated = "The star is saturated - shorten the exposure";
constexpr const char* kStarSizeAtEdge = "The star is too near the edge of the focus frame";
constexpr const char* kStarSizeFaint = "The star is too faint to measure - its peak is less than 5 times the sky noise";
