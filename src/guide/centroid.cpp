#include "guide/centroid.h"

#include <cstdio>

#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "platform/host.h"
#include "guide/guide_settings.h"

namespace {

// The last guider centroid shown, whole pixels and tenths (0, 0).
int guider_xcent = 0, guider_ycent = 0;
int guider_xcentdec = 0, guider_ycentdec = 0;

constexpr int kGuideFrameSide = 128;   // the guide frame read from the main camera
constexpr int kSensorColumns = 752;    // unbinned sensor columns
constexpr int kFieldRows = 290;        // rows of one field
constexpr int kFrameHalfWidth = 64;    // half width and half height of the guide frame
constexpr int kFrameHalfHeight = 64;

void centre_box(const char* text, const char* caption) {
    platform::message_box(text, caption, platform::Buttons::Ok, platform::Icon::None);
}

}  // namespace

void record_centre(const Centroid& c) {
    if (c.status != CentroidStatus::Found) return;
    xcent = c.x;
    ycent = c.y;
    xcentdec = c.xdec;
    ycentdec = c.ydec;
}

void record_guider_centre(const Centroid& c) {
    if (c.status == CentroidStatus::Outside) return;
    guider_xcent = c.x;
    guider_ycent = c.y;
    guider_xcentdec = c.xdec;
    guider_ycentdec = c.ydec;
}

StarPos shown_centre() { return {xcent, ycent, xcentdec, ycentdec}; }
StarPos shown_guider_centre() { return {guider_xcent, guider_ycent, guider_xcentdec, guider_ycentdec}; }

Centroid find_centre(int startx, int starty, const unsigned short* fredptr, int rad) {
    // The guide frame is read while guiding or tracking, whatever plane is passed.
    const bool frame = guiding || tracking;
    const PlaneSpan plane{fredptr, frame ? kGuideFrameSide : width1, frame ? kGuideFrameSide : height1};
    const Centroid c = centroid(plane, startx, starty, rad, ignore_small == 0 && (selfguiding || guiding));
    if (c.status != CentroidStatus::Found && (c.status != CentroidStatus::Nothing || !selfguiding)) {
        centre_box(centroid_text(c.status), kCentreCaption);
    }
    return c;
}

Centroid guider_find_centre(int startx, int starty, const unsigned short* fredptr, int rad) {
    const Centroid c = guider_centroid({fredptr, kGuiderWidth, kGuiderHeight}, startx, starty, rad);
    if (c.status == CentroidStatus::Outside) centre_box(kCentreOutside, kGuiderCentreCaption);
    return c;
}

StarPos calc_guideframe() {
    old_xcent = xcent;
    old_ycent = ycent;
    const int fw = kFrameHalfWidth, fh = kFrameHalfHeight;
    const int px = pick_xcent;
    const int py = pick_ycent / 2;   // unbinned row to field row

    if (px > fw && px < kSensorColumns - fw) {
        focus_x = px - fw;
    } else if (px <= fw) {
        focus_x = 0;
    } else {
        focus_x = kSensorColumns - 2 * fw;
    }
    if (py > fh && py < kFieldRows - fh) {
        focus_y = py - fh;
    } else if (py <= fh) {
        focus_y = 0;
    } else {
        focus_y = kFieldRows - 2 * fh;
    }

    // The camera starts the frame on an even column and on a row that is a
    // multiple of ten, so the star sits that much further right and higher.
    const int xoffset = focus_x % 2;
    const int yoffset = focus_y % 10;
    const StarPos star{px - focus_x + xoffset, py - focus_y - yoffset};

    if (Debug_Mode) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "xcent=%5d, ycent = %5d, focus_x = %5d, focus_y = %5d,  xoffset = %5d, yoffset = %5d", star.x,
                      star.y, focus_x, focus_y, xoffset, yoffset);
        messages(50, text);
    }
    tracking = 1;
    return star;
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    guider_xcent, guider_xcentdec, guider_ycent, guider_ycentdec};
}  // namespace
