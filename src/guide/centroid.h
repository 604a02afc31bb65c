// Star centroiding to a tenth of a pixel inside a small square search box, the
// placement of the 128 × 128 guide frame around the picked star, the
// three-pass refinement that moves a clicked point onto a star, and the
// pick-star mode of the main window (the Pick Guide Star command).
//
// Both centroid routines are pure computations over a plane of 16-bit samples:
// they read only the search box, allocate nothing and report through the
// result globals (xcent … for the main camera, guider_xcent … for the guider).
#pragma once
#include <cstdint>

// ---- Guider-camera centroid results ----
extern int guider_xcent, guider_ycent;        // column and row of the last guider centroid (0, 0)
extern int guider_xcentdec, guider_ycentdec;  // its tenths of a pixel, 0 … 9 (0, 0)

// ---- Guide frame ----
extern short focus_width1, focus_height1;     // half width and half height of the guide frame (64, 64)
extern int drawx, drawy;                      // star position inside the guide frame, for its marker (0, 0)

// ---- Picked star ----
extern int pick_small;                        // the star was picked on a binned image (0)
extern int pick_star_small;                   // run-time copy of pick_small that guiding consults (0)

// ---- Work storage of both centroid routines, overwritten by every call ----
constexpr int kCentreBins = 4096;             // histogram bins of 16 sample values each
constexpr int kCentreMaxSide = 40;            // largest box side that vals1 holds
constexpr int kCentreMaxRadius = 19;          // so the largest radius is 19
extern std::uint32_t table1[kCentreBins + 1]; // histogram of the box (entries 0 … 4095 used)
extern std::uint32_t vals1[kCentreMaxSide * kCentreMaxSide];  // box samples row by row, then their weights

// The last search's box peak and background threshold (either routine).
extern unsigned centre_peak;
extern unsigned centre_thresh;
// Whether the last search saw a star: its peak stands a quarter of the
// threshold above it. Noise alone (a star hidden by cloud) does not; the
// guiding loops count such a frame as a lost star.
bool centre_star_seen();

// Texts of the boxes the centroid routines show.
constexpr const char* kCentreCaption = "HVK_R4  - Find Centre";
constexpr const char* kGuiderCentreCaption = "HVK_Q4_USB  - Find Centre";
constexpr const char* kCentreOutside = "Find centre failed - outside image area";
constexpr const char* kCentreOverexposed = "Sorry, Guide Area Overexposed, unable to find accurate centre";
constexpr const char* kCentreNothing = "Sorry, Nothing found to centre on - exposure continuing";

// Outcome of one main-camera search, in more detail than find_centre returns it.
enum class CentreResult {
    Found,        // xcent, ycent, xcentdec, ycentdec hold the new centroid
    Nothing,      // nothing above the background: the results were left as they were
    Outside,      // the box does not lie inside the plane (or the radius is beyond 0 … 19)
    Overexposed,  // the box is saturated
};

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

// A point in the main window's client area (the image's coordinates).
struct TPoint {
    int x = 0;
    int y = 0;
};

// Moves `point` onto the star in `fredptr` by three centroid searches of radius
// cur_rad, each starting from the last one's result, and moves the screen
// pointer along by the same shifts while a main window exists. `x`, `y` and
// `rad` are not used. A search that finds no centroid leaves the point where
// it got to.
void search_centre(int x, int y, const unsigned short* fredptr, int rad, TPoint& point);
