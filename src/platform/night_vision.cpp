/*
 * Keeps the night-vision switch in a file-level flag, even with no back end, and passes each
 * change to an installed back end.
 */
#include "platform/night_vision.h"

#include "platform/backend.h"
#include "platform/host.h"

namespace platform {

namespace {
bool g_night = false;
}  // namespace

bool night_vision() { return g_night; }

void set_night_vision(bool on) {
    g_night = on;
    if (installed()) backend().NightVision(on);
}

Color night_red(Color c) {
    return Color{static_cast<std::uint8_t>((c.r + c.g + c.b) / 3), 0, 0};
}

}  // namespace platform
