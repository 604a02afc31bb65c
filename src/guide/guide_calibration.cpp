/*
 * Turns trainings into calibration values, maps those values to and from the user's guiding
 * variables, and formats them as text. main_calibration/set_main_calibration and
 * guider_calibration/set_guider_calibration copy field by field between the value structs and the
 * globals, so a caller reads a calibration, changes the copy and writes it back. set_aside checks,
 * in a fixed order, whether the trained guider values are used, and describe and
 * guider_status_text both branch on its answer. The latest guider training lives only in a
 * variable here, which reset_program_state() puts back to its starting value.
 */
#include "guide/guide_calibration.h"

#include <cstdio>

#include "core/state_reset.h"
#include "guide/guide_settings.h"
#include "guide/guiding_state.h"

// Starts as a default GuiderTraining (rates 1, quadrant 1); the kDefaults entry below lets a state
// reset restore it.
GuiderTraining latest_guider_training;

// The user's calibration comes in by value, so hystx and hysty pass through untouched and only the
// four trained figures change. A measured rate of 0 becomes 1 because the rate divides every
// correction: slewx 0, slewy 3 gives slewx 1, slewy 3.
MainCalibration trained_main_calibration(MainCalibration before, const MainTraining& t) {
    before.slewx = t.slewx == 0 ? 1 : t.slewx;
    before.slewy = t.slewy == 0 ? 1 : t.slewy;
    before.backlashx = t.backlashx;
    before.backlashy = t.backlashy;
    return before;
}

// The checks run in a fixed order, so the first one that fails names the reason: with no training
// the answer is NotTrained even when use_trained is false or ignore_ra_angle is set.
GuiderSetAside GuiderCalibration::set_aside() const {
    if (!has_trained) return GuiderSetAside::NotTrained;
    if (!use_trained) return GuiderSetAside::DefaultsChosen;
    if (ignore_ra_angle) return GuiderSetAside::RaAngleIgnored;
    return GuiderSetAside::None;
}

// Unlike trained_main_calibration, a rate of 0 is copied as it is; hystx and hysty keep the values
// of before.
GuiderDefaults defaults_from_training(GuiderDefaults before, const GuiderTraining& t) {
    before.slewx = t.RA_rate;
    before.slewy = t.Dec_rate;
    before.backlashx = t.RA_backlash;
    before.backlashy = t.Dec_backlash;
    before.theta = t.theta;
    return before;
}

// ---- The one mapping to the user's variables ----

MainCalibration main_calibration() {
    MainCalibration c;
    c.slewx = slewx;
    c.slewy = slewy;
    c.backlashx = backlashx;
    c.backlashy = backlashy;
    c.hystx = hystx;
    c.hysty = hysty;
    return c;
}

void set_main_calibration(const MainCalibration& c) {
    slewx = c.slewx;
    slewy = c.slewy;
    backlashx = c.backlashx;
    backlashy = c.backlashy;
    hystx = c.hystx;
    hysty = c.hysty;
}

GuiderCalibration guider_calibration() {
    GuiderCalibration c;
    c.defaults.slewx = guider_slewx;
    c.defaults.slewy = guider_slewy;
    c.defaults.backlashx = guider_backlashx;
    c.defaults.backlashy = guider_backlashy;
    c.defaults.hystx = guider_hystx;
    c.defaults.hysty = guider_hysty;
    c.defaults.theta = guider_theta;
    c.trained = latest_guider_training;
    // Each flag variable counts as true when it is nonzero.
    c.has_trained = guider_trained != 0;
    c.use_trained = guider_use_trained != 0;
    c.ignore_ra_angle = ignore_RA_angle != 0;
    return c;
}

void set_guider_calibration(const GuiderCalibration& c) {
    // The guider variables are short, so each int figure is narrowed by the cast; the flags below
    // go back as 1 or 0.
    guider_slewx = static_cast<short>(c.defaults.slewx);
    guider_slewy = static_cast<short>(c.defaults.slewy);
    guider_backlashx = static_cast<short>(c.defaults.backlashx);
    guider_backlashy = static_cast<short>(c.defaults.backlashy);
    guider_hystx = static_cast<short>(c.defaults.hystx);
    guider_hysty = static_cast<short>(c.defaults.hysty);
    guider_theta = c.defaults.theta;
    latest_guider_training = c.trained;
    guider_trained = c.has_trained ? 1 : 0;
    guider_use_trained = c.use_trained ? 1 : 0;
    ignore_RA_angle = c.ignore_ra_angle ? 1 : 0;
}

// ---- Texts ----

std::string describe(const MainCalibration& c) {
    char buf[200];
    // snprintf cuts the text at the buffer size, so an overlong text is truncated rather than
    // overflowing.
    std::snprintf(buf, sizeof buf, "slewx %d px/s, slewy %d px/s, backlashx %d, backlashy %d, hystx %d, hysty %d",
                  c.slewx, c.slewy, c.backlashx, c.backlashy, c.hystx, c.hysty);
    return buf;
}

std::string describe(const GuiderTraining& t) {
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "trained: RA %d,%d (rate %d px/s), Dec %d,%d (rate %d px/s), backlash RA %d, Dec %d, theta %.3f rad, "
                  "quadrant %d",
                  t.RA_x, t.RA_y, t.RA_rate, t.Dec_x, t.Dec_y, t.Dec_rate, t.RA_backlash, t.Dec_backlash,
                  static_cast<double>(t.theta), t.quadrant);
    return buf;
}

// None gives an empty text; the return after the switch covers a value outside the enum.
const char* set_aside_text(GuiderSetAside why) {
    switch (why) {
        case GuiderSetAside::None: return "";
        case GuiderSetAside::NotTrained: return "no guider training yet";
        case GuiderSetAside::DefaultsChosen: return "Use Default chosen";
        case GuiderSetAside::RaAngleIgnored: return "Ignore RA Angle is ticked";
    }
    return "";
}

// Trained values in use: their rates, backlashes, angle and quadrant, with the hysteresis taken
// from the defaults because a training measures none. Otherwise the defaults are shown, headed by
// a reason only when a training exists but is set aside.
std::string describe(const GuiderCalibration& c) {
    char buf[400];
    const GuiderSetAside why = c.set_aside();
    if (why == GuiderSetAside::None) {
        const GuiderTraining& t = c.trained;
        std::snprintf(buf, sizeof buf,
                      "trained: RA_rate %d, Dec_rate %d, RA_backlash %d, Dec_backlash %d, theta %.3f, quadrant %d, "
                      "hystx %d, hysty %d",
                      t.RA_rate, t.Dec_rate, t.RA_backlash, t.Dec_backlash, static_cast<double>(t.theta), t.quadrant,
                      c.defaults.hystx, c.defaults.hysty);
        return buf;
    }
    const GuiderDefaults& d = c.defaults;
    std::string head = "default";
    // NotTrained leaves a bare "default" head, since there is nothing set aside to explain.
    if (why != GuiderSetAside::NotTrained) head += std::string(" (trained values set aside: ") + set_aside_text(why) + ")";
    std::snprintf(buf, sizeof buf, "%s: slewx %d px/s, slewy %d px/s, backlashx %d, backlashy %d, hystx %d, hysty %d",
                  head.c_str(), d.slewx, d.slewy, d.backlashx, d.backlashy, d.hystx, d.hysty);
    return buf;
}

std::string guider_status_text(const GuiderCalibration& c) {
    // NotTrained and DefaultsChosen fall through to the plain default text; of the set-aside
    // reasons, only the ignored RA angle is named here.
    switch (c.set_aside()) {
        case GuiderSetAside::None: return "Using Trained Vals";
        case GuiderSetAside::RaAngleIgnored: return "Using Default Vals (Ignore RA Angle)";
        case GuiderSetAside::NotTrained:
        case GuiderSetAside::DefaultsChosen: break;
    }
    return "Using Default Vals";
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    latest_guider_training};
}  // namespace
