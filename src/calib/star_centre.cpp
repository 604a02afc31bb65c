#include "calib/star_centre.h"

#include "core/state.h"
#include "core/window.h"
#include "platform/host.h"

namespace {
constexpr int kGuideFrameSide = 128;  // the guide frame read from the main camera
}  // namespace

CentroidStatus centre_on_star(int startx, int starty, const unsigned short* plane, int rad) {
    const bool frame = guiding || tracking;
    const PlaneSpan span{plane, frame ? kGuideFrameSide : width1, frame ? kGuideFrameSide : height1};
    const Centroid c = centroid(span, startx, starty, rad, ignore_small == 0 && (selfguiding || guiding));
    if (c.status == CentroidStatus::Found) {
        xcent = c.x;
        ycent = c.y;
        xcentdec = c.xdec;
        ycentdec = c.ydec;
    } else if (c.status != CentroidStatus::Nothing || !selfguiding) {
        platform::message_box(centroid_text(c.status), kCentreCaption, platform::Buttons::Ok, platform::Icon::None);
    }
    return c.status;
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
        if (centre_on_star(point.x, point.y, fredptr, cur_rad) != CentroidStatus::Found) break;
        const int dx = xcent - point.x, dy = ycent - point.y;
        point.x = xcent;
        point.y = ycent;
        pointer_x += dx;
        pointer_y += dy;
        if (view) view->MovePointer(pointer_x, pointer_y);
    }
}
