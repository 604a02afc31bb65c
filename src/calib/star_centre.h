// The main camera's centroid search as merging and the mouse use it: the
// plane and the rounding chosen from the guiding state, the search's box
// shown as the program shows it, the result in xcent, ycent and their tenths.
#pragma once
#include "imaging/centroid.h"

// Searches the box of side 2·rad + 1 centred on (startx, starty) of `plane`:
// a 128 × 128 guide frame while `guiding` or `tracking` is set, otherwise the
// current width1 × height1 plane; tenths while guiding or self-guiding unless
// small corrections are ignored. Shows the outcome's box for every outcome but
// Found (the nothing-found box only when not self-guiding).
CentroidStatus centre_on_star(int startx, int starty, const unsigned short* plane, int rad);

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
