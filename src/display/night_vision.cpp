/*
 * Switches the platform's red night-vision drawing on or off and keeps the choice under one
 * integer key in the desktop preferences file, which load_night_vision reads once and each toggle
 * rewrites.
 */
#include "display/night_vision.h"

#include "core/window.h"
#include "display/image_change.h"
#include "platform/desktop_prefs.h"
#include "platform/night_vision.h"

namespace {
constexpr char kKey[] = "night_vision";
}  // namespace

void load_night_vision() {
    const auto prefs = platform::DesktopPrefs::load(platform::desktop_prefs_path());
    const auto on = prefs.get_int(kKey);
    // Only a stored value of exactly 1 turns it on; a missing key or any other number leaves it
    // off.
    platform::set_night_vision(on && *on == 1);
}

void CmNightVision() {
    const bool on = !platform::night_vision();
    platform::set_night_vision(on);
    const std::string path = platform::desktop_prefs_path();
    auto prefs = platform::DesktopPrefs::load(path);
    prefs.set_int(kKey, on ? 1 : 0);
    prefs.save(path);
    update_toolbar();
    // Rebuilds the display from the image plane, so the picture is drawn again in the colours just
    // chosen.
    refresh_display();
    invalidate_window();
}

platform::CommandState CeNightVision() { return {true, platform::night_vision()}; }
