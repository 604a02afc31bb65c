// Star centroiding to a tenth of a pixel inside a small square search box, the
// placement of the 128 × 128 guide frame around the picked star, the
// three-pass refinement that moves a clicked point onto a star, and the
// pick-star mode of the main window (the Pick Guide Star command).
//
// The searches themselves are imaging's (imaging/centroid.h); the routines
// here pick the plane and the rounding from the guiding state, show the
// search's box and return the search's outcome. The centroid the windows show
// (xcent … for the main camera, the guider's kept here) is the caller's to
// record, with record_centre / record_guider_centre.
#pragma once
#include "imaging/centroid.h"

// A star's position to a tenth of a pixel: whole pixels and tenths, 0 … 9.
struct StarPos {
    int x = 0, y = 0;
    int xdec = 0, ydec = 0;
    double fx() const { return x + xdec * 0.1; }
    double fy() const { return y + ydec * 0.1; }
    bool operator==(const StarPos&) const = default;
};

inline StarPos position_of(const Centroid& c) { return {c.x, c.y, c.xdec, c.ydec}; }

// Whether a search failed outright: its box lies outside the plane or is
// overexposed. A search that found nothing has not failed; it just gives no
// new position.
inline bool centre_failed(const Centroid& c) {
    return c.status == CentroidStatus::Outside || c.status == CentroidStatus::Overexposed;
}

// ---- The centroids the windows show ----
// (the last guider centroid is the guider information window's x and y).
// The main camera's shown centroid (xcent, ycent, xcentdec, ycentdec) takes a
// search's position when it found one; otherwise it stays.
void record_centre(const Centroid& c);
// The guider's shown centroid takes a search's position unless its box lay outside the plane.
void record_guider_centre(const Centroid& c);
// The shown centroids as positions.
StarPos shown_centre();
StarPos shown_guider_centre();

// Searches the box of side 2·rad + 1 centred on (startx, starty) of `fredptr`:
// a 128 × 128 guide frame while `guiding` or `tracking` is set, otherwise the
// current width1 × height1 plane. Shows the routine's box for every outcome
// other than Found (the nothing-found box only when not self-guiding).
Centroid find_centre(int startx, int starty, const unsigned short* fredptr, int rad);

// The guider camera's centroid on its 500 × 290 plane, always in tenths. Its
// only failure is Outside (the box lies outside the plane or the radius is
// beyond 0 … 19), for which it shows the box.
Centroid guider_find_centre(int startx, int starty, const unsigned short* fredptr, int rad);

// Places the guide frame around the picked star (pick_xcent, pick_ycent, in
// unbinned coordinates): sets focus_x, focus_y, saves xcent, ycent in
// old_xcent, old_ycent, and sets tracking. Returns where the star lies inside
// the frame (whole pixels), which the caller records as the shown centroid.
StarPos calc_guideframe();
