// Star centroiding to a tenth of a pixel inside a small square search box, the
// placement of the 128 × 128 guide frame around the picked star, the
// three-pass refinement that moves a clicked point onto a star, and the
// pick-star mode of the main window (the Pick Guide Star command).
//
// The searches themselves are imaging's (imaging/centroid.h); the routines
// here pick the plane and the rounding from the guiding state, show the
// search's box and report through the result globals (xcent … for the main
// camera, guider_xcent … for the guider).
#pragma once
#include "imaging/centroid.h"

// ---- Guider-camera centroid results ----
extern int guider_xcent, guider_ycent;        // column and row of the last guider centroid (0, 0)
extern int guider_xcentdec, guider_ycentdec;  // its tenths of a pixel, 0 … 9 (0, 0)

// ---- Guide frame ----
extern short focus_width1, focus_height1;     // half width and half height of the guide frame (64, 64)
extern int drawx, drawy;                      // star position inside the guide frame, for its marker (0, 0)

// The last search's box peak and background threshold (either routine).
extern unsigned centre_peak;
extern unsigned centre_thresh;
// Whether the last search saw a star: its peak stands a quarter of the
// threshold above it. Noise alone (a star hidden by cloud) does not; the
// guiding loops count such a frame as a lost star.
bool centre_star_seen();

// Outcome of one main-camera search, in more detail than find_centre returns
// it: Found (xcent, ycent, xcentdec, ycentdec hold the new centroid), Nothing
// (the results were left as they were), Outside, Overexposed.
using CentreResult = CentroidStatus;

// Searches the box of side 2·rad + 1 centred on (startx, starty) of `fredptr`:
// a 128 × 128 guide frame while `guiding` or `tracking` is set, otherwise the
// current width1 × height1 plane. Shows the routine's box for every outcome
// other than Found (the nothing-found box only when not self-guiding).
CentreResult find_centre_result(int startx, int starty, const unsigned short* fredptr, int rad);
// The same search with the routine's own result codes: 1 when the box lies
// outside the plane or is overexposed, 0 otherwise (also when nothing was found
// and the previous centroid stands).
int find_centre(int startx, int starty, const unsigned short* fredptr, int rad);

// The guider camera's centroid on its 500 × 290 plane; results in guider_xcent,
// guider_ycent and their tenths. Returns 1 when the box lies outside the plane
// (or the radius is beyond 0 … 19), else 0.
int guider_find_centre(int startx, int starty, const unsigned short* fredptr, int rad);

// Places the guide frame around the picked star (pick_xcent, pick_ycent, in
// unbinned coordinates): sets focus_x, focus_y, the star's position inside the
// frame in xcent, ycent and drawx, drawy, saves the previous xcent, ycent in
// old_xcent, old_ycent, and sets tracking.
void calc_guideframe();
