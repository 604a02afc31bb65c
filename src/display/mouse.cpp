// The main window's mouse handlers on the picture and the focus-frame command.
#include "display/mouse.h"

#include <cstdio>

#include "calib/star_centre.h"
#include "core/messages.h"
#include "core/state.h"
#include "platform/host.h"
#include "display/display_window.h"

namespace {

// The handlers the tools handed over.
struct PictureClicks {
    void (*row)(int y) = nullptr;
    PlaneClick photometry = nullptr;
    PlaneClick photometry_pointer = nullptr;
    bool (*photometry_refuses)(const unsigned short* plane, int x, int y) = nullptr;
    PlaneClick merge = nullptr;
};
constinit PictureClicks picture_clicks{};

// The window area of the 150 % display: 376 × 290 samples shown at 3/2.
constexpr int kBigWidth = 563;
constexpr int kBigHeight = 434;
// Extra margin a pick keeps from the edge, so the guide frame can hold the star.
constexpr int kPickMargin = 3;
// Refinement passes on a click.
constexpr int kRefinePasses = 3;

// Shows message 50 with a text of two numbers.
void show_numbers(const char* format, int a, int b) {
    char text[120];
    std::snprintf(text, sizeof text, format, a, b);
    messages(50, text);
}


// The plane a view designates, or the image plane for a view never bound.
const unsigned short* plane_of(PlaneView view) { return view.fred3 ? *view.fred3 : image_int; }

// Moves the point (x, y) onto the star in `plane` by up to three centroid
// searches of radius cur_rad, each from the last one's result, skipping a
// search whose box would reach the right or bottom edge. The screen pointer
// starts at the window point (px, py) and follows each shift unscaled.
// False when the click must end without storing anything: the box lay outside
// the frame or was overexposed, or the first search found nothing to centre on
// (its centroid results would still be those of some earlier star).
bool refine_on_star(int& x, int& y, const unsigned short* plane, int px, int py, platform::MainView* view) {
    bool found = false;
    for (int pass = 0; pass < kRefinePasses; ++pass) {
        if (x >= width1 - cur_rad || y >= height1 - cur_rad) continue;
        const CentroidStatus r = centre_on_star(x, y, plane, cur_rad);
        if (r == CentroidStatus::Outside || r == CentroidStatus::Overexposed) return false;
        if (r == CentroidStatus::Nothing) {
            // A later pass that loses the star keeps where the earlier ones got to.
            if (!found) return false;
            break;
        }
        found = true;
        picked_star = 1;
        px += xcent - x;
        py += ycent - y;
        x = xcent;
        y = ycent;
        if (view) view->MovePointer(px, py);
    }
    return true;
}

}  // namespace

void take_row_clicks(void (*row)(int y)) { picture_clicks.row = row; }

void take_photometry_clicks(PlaneClick click, PlaneClick pointer,
                            bool (*refuses)(const unsigned short* plane, int x, int y)) {
    picture_clicks.photometry = click;
    picture_clicks.photometry_pointer = pointer;
    picture_clicks.photometry_refuses = refuses;
}

void take_merge_clicks(PlaneClick merge) { picture_clicks.merge = merge; }


void place_focus_frame(int x, int y) {
    const int f = binned ? 2 : 1;
    const int xx = x * f;
    const int yy = (y * f) / 2;   // image rows to field rows of the sensor
    focus_x = xx < kFocusXMin + 64 ? kFocusXMin : (xx > kFocusXMax + 64 ? kFocusXMax : xx - 64);
    focus_y = yy < kFocusYMin + 64 ? kFocusYMin : (yy > kFocusYMax + 64 ? kFocusYMax : yy - 64);
}

void TDisplayWindow::EvLButtonUp(int x, int y) {
    if (!photometry && !row_plot && !merging && !pick_star && !focus_frame) return;

    // Clicks measure the plane shown; the view goes back to the image plane.
    const unsigned short* const clicked = plane_of(image);
    image.fred3 = &image_int;

    const int wid = Big ? kBigWidth : width2;
    const int ht = Big ? kBigHeight : height2;
    const int m = pick_star ? kPickMargin : 0;
    const bool inside = cur_rad + m <= x && x <= wid - cur_rad - m && cur_rad + m <= y && y <= ht - cur_rad - m;
    if (!inside && !focus_frame) {
        show_numbers(kOutsideImageText, x, y);
        return;
    }
    const int window_x = x, window_y = y;
    if (Big) {
        x = 2 * x / 3;
        y = 2 * y / 3;
    }

    if (row_plot) {
        if (picture_clicks.row) picture_clicks.row(y);
        return;
    }

    if (photometry || pick_star || focus_frame) {
        // Photometry may refuse a centred click (a saturated star), both where
        // the click is and where the centring ends.
        const bool centred_photometry = photometry && centre_it && !pick_star && !focus_frame;
        const auto refused = [&]() {
            return centred_photometry && picture_clicks.photometry_refuses &&
                   picture_clicks.photometry_refuses(clicked, x, y);
        };
        if (refused()) return;
        if (centre_it && !refine_on_star(x, y, clicked, window_x, window_y, View())) {
            picked_star = 0;
            return;
        }
        if (refused()) return;
        if (focus_frame) {
            place_focus_frame(x, y);
            focus_frame = 0;
            show_numbers(kPositionText, focus_x + 64, (focus_y + 64) * 2);
            return;
        }
        centre_it = 0;
        if (pick_star) {
            // The point the click settled on: the star's centre when refined,
            // else the clicked point itself. Stored in unbinned coordinates.
            xcent = x;
            ycent = y;
            if (binned) {
                xcent *= 2;
                ycent *= 2;
                pick_small = 1;
                pick_star_small = 1;
            } else {
                pick_small = 0;
                pick_star_small = 0;
            }
            pick_xcent = xcent;
            pick_ycent = ycent;
            focus_frame = 0;
            show_numbers(kPositionText, xcent, ycent);
            PaintIt();
            return;
        }
        if (picture_clicks.photometry) picture_clicks.photometry(clicked, x, y);
        return;
    }

    // Merging: mark the star in the first or the second image.
    if (picture_clicks.merge) picture_clicks.merge(clicked, x, y);
}

void TDisplayWindow::EvRButtonUp(int x, int y) {
    // In photometry the right button measures at the star's centre.
    if (!photometry) return;
    centre_it = 1;
    EvLButtonUp(x, y);
}

void TDisplayWindow::EvMouseMove(int x, int y) {
    const unsigned short* const shown = plane_of(image);
    image.fred3 = &image_int;
    if (photometry && 1 < x && x < width2 && 1 < y && y < height2 && picture_clicks.photometry_pointer)
        picture_clicks.photometry_pointer(shown, x, y);
    ShowPointerReadout(x, y);
}

void CmFocusFrame() {
    focus_frame = 1;
    centre_it = 0;
    platform::set_cursor(platform::Cursor::Arrow);
}

void CmPickStar() {
    // Clicks are read in image coordinates only on the standard and enlarged displays.
    if (Geo || (display_window() && display_window()->Fit)) messages(35);
    pick_star = !pick_star;
    if (pick_star) {
        centre_it = 1;
        cur_rad = star_mask;
        platform::set_cursor(platform::Cursor::Arrow);
    }
}

platform::CommandState CePickStar() { return {true, pick_star != 0}; }
