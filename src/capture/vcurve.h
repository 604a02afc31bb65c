// The V-curve of focus: star size (HFD) against focuser position, and the
// fit that finds its bottom. Out of focus a star's size grows in proportion
// to the distance from best focus; near focus the seeing keeps it from
// shrinking to nothing. A hyperbola holds both,
//     hfd² = best_hfd² + slope² · (position − best)²,
// and here each side of the bottom has a slope of its own, since a real
// focuser's V is seldom symmetric. For a given bottom position the rest is a
// linear least-squares fit of hfd²; the bottom is the position that fits best.
#pragma once
#include <vector>

struct FocusPoint {
    double position = 0;   // focuser position (any unit; the autofocus uses milliseconds of slow travel)
    double hfd = 0;        // star size there, pixels
};

enum class VCurveStatus {
    Fitted,          // best position and size found between the points
    TooFewPoints,    // fewer than five points, or nothing to fit
    MinimumAtEdge,   // the bottom is at or beyond the first or last position
    NoV,             // the size does not fall and rise again
};

struct VCurve {
    VCurveStatus status = VCurveStatus::TooFewPoints;
    double best_position = 0;   // the bottom of the V
    double best_hfd = 0;        // the size there
    double slope_low = 0;       // pixels of HFD per unit of position below the bottom
    double slope_high = 0;      // and above it
    // For MinimumAtEdge: -1 when the bottom lies below the lowest position, +1
    // when above the highest.
    int edge = 0;
    // The fitted size at a position (meaningful when the fit has slopes).
    double hfd_at(double position) const;
};

constexpr int kVCurveMinPoints = 5;

// Fits the V through the points (in any order; at least kVCurveMinPoints with
// at least two on each side of the bottom for Fitted).
VCurve fit_vcurve(const std::vector<FocusPoint>& points);

// The text for an outcome; null when fitted.
const char* vcurve_text(VCurveStatus status, int edge = 0);
constexpr const char* kVCurveTooFew = "Too few focus measurements to fit a V-curve";
constexpr const char* kVCurveEdgeLow = "Best focus lies below the first focuser position measured";
constexpr const char* kVCurveEdgeHigh = "Best focus lies beyond the last focuser position measured";
constexpr const char* kVCurveNoV = "The star's size does not fall and rise with focus - no V-curve to fit";
