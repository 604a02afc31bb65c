// Star centroiding to a tenth of a pixel inside a small square search box.
// Pure computations over a plane view: they read only the search box, keep
// nothing between calls and show nothing; the caller shows the texts below
// for the outcomes it reports.
#pragma once
#include "imaging/plane_span.h"

constexpr int kCentreMaxRadius = 19;  // the largest search radius (a box of 39 × 39)

enum class CentroidStatus {
    Found,        // the position holds the centroid
    Nothing,      // nothing stands above the background
    Overexposed,  // the box is saturated
    Outside,      // the box does not lie inside the plane (or the radius is beyond 0 … 19)
};

struct Centroid {
    CentroidStatus status = CentroidStatus::Outside;
    int x = 0, y = 0;        // whole pixels of the centroid in the plane (Found only)
    int xdec = 0, ydec = 0;  // and its tenths, 0 … 9
    unsigned peak = 0;       // the box's brightest sample
    unsigned threshold = 0;  // the background threshold of the box
};

// The main camera's search in the box of side 2·rad + 1 centred on
// (startx, starty): the threshold a little above the fullest histogram bin,
// what stands above it stretched and weighed by its excess over the box's
// mean. With `tenths` the position is cut to whole pixels and tenths,
// otherwise rounded to the nearest pixel with no tenths.
Centroid centroid(PlaneSpan plane, int startx, int starty, int rad, bool tenths);

// The guider camera's search: a threshold of its own, faint stars brightened
// fourfold, the position always in tenths. Its only failure is Outside; a box
// with nothing above the threshold gives the empty box's centre.
Centroid guider_centroid(PlaneSpan plane, int startx, int starty, int rad);

// Whether the search saw a star: its peak stands a quarter of the threshold
// above it. Noise alone (a star hidden by cloud) does not.
inline bool star_seen(const Centroid& c) { return c.peak > c.threshold + c.threshold / 4; }

// Texts of the boxes the callers show for the outcomes.
constexpr const char* kCentreCaption = "HVK_R4  - Find Centre";
constexpr const char* kGuiderCentreCaption = "HVK_Q4_USB  - Find Centre";
constexpr const char* kCentreOutside = "Find centre failed - outside image area";
constexpr const char* kCentreOverexposed = "Sorry, Guide Area Overexposed, unable to find accurate centre";
constexpr const char* kCentreNothing = "Sorry, Nothing found to centre on - exposure continuing";

// The text for a search's outcome: null when found.
const char* centroid_text(CentroidStatus status);
