#include "guide/centroid.h"

#include <cstdio>

#include "core/messages.h"
#include "core/state.h"
#include "platform/host.h"
#include "guide/guide_settings.h"
#include "core/window.h"

int guider_xcent = 0, guider_ycent = 0;
int guider_xcentdec = 0, guider_ycentdec = 0;
short focus_width1 = 64, focus_height1 = 64;
int drawx = 0, drawy = 0;
int pick_small = 0;
int pick_star_small = 0;
std::uint32_t table1[kCentreBins + 1] = {};
std::uint32_t vals1[kCentreMaxSide * kCentreMaxSide] = {};

unsigned centre_peak = 0;
unsigned centre_thresh = 0;

bool centre_star_seen() { return centre_peak > centre_thresh + centre_thresh / 4; }

namespace {

constexpr int kGuideFrameSide = 128;   // the guide frame read from the main camera
constexpr int kSensorColumns = 752;    // unbinned sensor columns
constexpr int kFieldRows = 290;        // rows of one field

void centre_box(const char* text, const char* caption) {
    platform::message_box(text, caption, platform::Buttons::Ok, platform::Icon::None);
}

// True when the box of radius rad around (startx, starty) lies inside a
// width × height plane and fits the work storage. Wide arithmetic, so that no
// coordinate, however large, can wrap round into the plane.
bool box_inside(int startx, int starty, int rad, int width, int height) {
    if (rad < 0 || rad > kCentreMaxRadius) return false;
    const long long sx = startx, sy = starty, r = rad;
    return sx - r >= 0 && sy - r >= 0 && sx + r + 1 <= width && sy + r + 1 <= height;
}

// Fills the histogram table1 and vals1 with the n × n box at (x0, y0) of a
// plane of row stride `stride`; returns the box's peak.
unsigned gather_box(const unsigned short* plane, int stride, int x0, int y0, int count) {
    for (int i = 0; i < kCentreBins; ++i) table1[i] = 0;
    unsigned peak = 0;
    std::uint32_t* out = vals1;
    for (int y = y0; y < y0 + count; ++y) {
        const unsigned short* row = plane + static_cast<long>(y) * stride;
        for (int x = x0; x < x0 + count; ++x) {
            const unsigned v = row[x];
            ++table1[v >> 4];
            *out++ = v;
            if (v > peak) peak = v;
        }
    }
    return peak;
}

// The background bin: the fullest histogram bin, the lowest one on a tie.
int background_bin() {
    int bin = 0;
    std::uint32_t best = table1[0];
    for (int i = 1; i < kCentreBins; ++i) {
        if (table1[i] > best) {
            best = table1[i];
            bin = i;
        }
    }
    return bin;
}

// The weighted centre of the n × n box whose scaled values are in vals1, in box
// columns (xfloat) and rows (yfloat). Each cell weighs its value minus the
// box's mean, where that is positive. The accumulators start at 1, which keeps
// the division defined for an empty box and gives (1, 1) there. They cannot
// overflow: the positive weights of a box of at most 39 × 39 cells sum to at
// most 1521 × 65535 / 4, and a box index is at most 38.
void box_moments(int count, double& xfloat, double& yfloat) {
    const int cells = count * count;
    std::uint32_t sum = 0;
    for (int i = 0; i < cells; ++i) sum += vals1[i];
    const std::int32_t average = static_cast<std::int32_t>(sum / static_cast<std::uint32_t>(cells));
    std::int32_t total = 1, col_moment = 1, row_moment = 1;
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < count; ++c) {
            const std::int32_t w = static_cast<std::int32_t>(vals1[r * count + c]) - average;
            if (w > 0) {
                vals1[r * count + c] = static_cast<std::uint32_t>(w);
                total += w;
                col_moment += w * c;
                row_moment += w * r;
            } else {
                vals1[r * count + c] = 0;
            }
        }
    }
    xfloat = static_cast<double>(col_moment) / total;
    yfloat = static_cast<double>(row_moment) / total;
}

// Whole pixels and tenths of a position inside the box.
void split_tenths(double f, int& whole, int& tenths) {
    whole = static_cast<int>(f);
    tenths = static_cast<int>(f * 10.0f) - 10 * whole;
}

}  // namespace

CentreResult find_centre_result(int startx, int starty, const unsigned short* fredptr, int rad) {
    // The guide frame is read while guiding or tracking, whatever plane is passed.
    const bool frame = guiding || tracking;
    const int width = frame ? kGuideFrameSide : width1;
    const int height = frame ? kGuideFrameSide : height1;
    if (!fredptr || !box_inside(startx, starty, rad, width, height)) {
        centre_box(kCentreOutside, kCentreCaption);
        return CentreResult::Outside;
    }
    const int x0 = startx - rad, y0 = starty - rad, count = 2 * rad + 1;
    const unsigned peak = gather_box(fredptr, width, x0, y0, count);

    // Threshold a little above the background bin, computed in single precision
    // and truncated to a 16-bit sample value.
    const int bin = background_bin();
    const float factor = bin < 4015 ? 16.32f : 16.0f;
    const auto thresh = static_cast<unsigned short>(static_cast<float>(bin) * factor);
    centre_peak = peak;
    centre_thresh = thresh;

    if (peak <= thresh) {
        if (peak > 65000) {
            centre_box(kCentreOverexposed, kCentreCaption);
            return CentreResult::Overexposed;
        }
        if (!selfguiding) centre_box(kCentreNothing, kCentreCaption);
        return CentreResult::Nothing;
    }

    // Stretch what lies above the threshold to the full 16-bit range.
    const std::uint32_t mult = 65535u / (peak - thresh);
    for (int i = 0; i < count * count; ++i) vals1[i] = vals1[i] > thresh ? (vals1[i] - thresh) * mult : 0;

    double xfloat = 0, yfloat = 0;
    box_moments(count, xfloat, yfloat);
    if (ignore_small == 0 && (selfguiding || guiding)) {
        split_tenths(xfloat, xcent, xcentdec);
        split_tenths(yfloat, ycent, ycentdec);
        xcent += x0;
        ycent += y0;
    } else {
        xcent = static_cast<int>(xfloat + 0.5) + x0;
        ycent = static_cast<int>(yfloat + 0.5) + y0;
        xcentdec = 0;
        ycentdec = 0;
    }
    return CentreResult::Found;
}

int find_centre(int startx, int starty, const unsigned short* fredptr, int rad) {
    const CentreResult r = find_centre_result(startx, starty, fredptr, rad);
    return r == CentreResult::Outside || r == CentreResult::Overexposed ? 1 : 0;
}

int guider_find_centre(int startx, int starty, const unsigned short* fredptr, int rad) {
    if (!fredptr || !box_inside(startx, starty, rad, kGuiderWidth, kGuiderHeight)) {
        centre_box(kCentreOutside, kGuiderCentreCaption);
        return 1;
    }
    const int x0 = startx - rad, y0 = starty - rad, count = 2 * rad + 1;
    const unsigned peak = gather_box(fredptr, kGuiderWidth, x0, y0, count);

    // From bin 3939 up, bin × 16.64 passes 65535: a background that bright
    // takes the threshold 65535, so nothing in the box stands above it and the
    // result is the empty box's (origin plus one pixel).
    const int bin = background_bin();
    float limit = static_cast<float>(bin) * 16.64f;
    if (limit > 65535.0f) limit = 65535.0f;
    const auto thresh = static_cast<unsigned short>(limit);
    centre_peak = peak;
    centre_thresh = thresh;

    // A faint star (peak below 17000) is brightened fourfold, clipping at 65535.
    const bool faint = peak < 17000;
    for (int i = 0; i < count * count; ++i) {
        std::uint32_t v = vals1[i] > thresh ? vals1[i] - thresh : 0;
        if (faint) v = v < 16384 ? v * 4 : 65535;
        vals1[i] = v;
    }

    double xfloat = 0, yfloat = 0;
    box_moments(count, xfloat, yfloat);
    split_tenths(xfloat, guider_xcent, guider_xcentdec);
    split_tenths(yfloat, guider_ycent, guider_ycentdec);
    guider_xcent += x0;
    guider_ycent += y0;
    return 0;
}

void calc_guideframe() {
    old_xcent = xcent;
    old_ycent = ycent;
    const int fw = focus_width1, fh = focus_height1;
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
    xcent = px - focus_x + xoffset;
    ycent = py - focus_y - yoffset;
    drawx = xcent;
    drawy = ycent;

    if (Debug_Mode) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "xcent=%5d, ycent = %5d, focus_x = %5d, focus_y = %5d,  xoffset = %5d, yoffset = %5d", xcent,
                      ycent, focus_x, focus_y, xoffset, yoffset);
        messages(50, text);
    }
    tracking = 1;
}

void search_centre(int /*x*/, int /*y*/, const unsigned short* fredptr, int /*rad*/, TPoint& point) {
    platform::MainView* view = main_view();
    // The pointer rests where the user clicked: on the point itself, or at
    // 3/2 of it on the enlarged display. It then moves by each shift, so it
    // follows the star.
    int pointer_x = Big ? point.x * 3 / 2 : point.x;
    int pointer_y = Big ? point.y * 3 / 2 : point.y;
    for (int pass = 0; pass < 3; ++pass) {
        // A search that stores no centroid leaves xcent, ycent at some earlier
        // star's position; the point must not jump there.
        if (find_centre_result(point.x, point.y, fredptr, cur_rad) != CentreResult::Found) break;
        const int dx = xcent - point.x, dy = ycent - point.y;
        point.x = xcent;
        point.y = ycent;
        pointer_x += dx;
        pointer_y += dy;
        if (view) view->MovePointer(pointer_x, pointer_y);
    }
}
