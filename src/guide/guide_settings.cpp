/*
 * Defines the guiding settings with their starting values and the table that ties each one to a
 * byte offset and width in the settings file, with a codec that writes and reads it. The table is
 * built on the first call of guide_settings_rows, and every later call returns that same vector.
 * kDefaults registers the variables so that reset_program_state puts their starting values back.
 */
#include "guide/guide_settings.h"

#include <algorithm>
#include <cmath>

#include "core/state_reset.h"
#include "settings/settings_rows.h"

// ---- Main-camera guiding ----
int slewdefault = 1;
int slewx = 2, slewy = 2;
int backlashx = 0, backlashy = 0;
int hystx = 0, hysty = 0;
int Losmandy_pause = 0;

// ---- Guider-camera guiding ----
int guider_slewdefault = 2;
// The guider values are shorts, so guider_codec stores what it reads through a cast to short.
// guider_slewdefault has no row in the table, so only the reset restores it.
short guider_slewx = 6, guider_slewy = 6;
short guider_backlashx = 0, guider_backlashy = 0;
short guider_hystx = 0, guider_hysty = 0;
float guider_theta = 0.0f;
int ignore_backlash = 1;
int ignore_RA_angle = 1;

using namespace settings_bytes;

namespace {

// A guider value: written as LimitAs in place of 50 or more; invalid on reading
// outside Lo … Hi.
template <auto& V, long LimitAs, int Lo = -32768, int Hi = 32767>
SettingsCodec guider_codec() {
    // Any value of 50 or more is written as LimitAs, so a guider_slewx of 75 goes to the file as
    // 10. Smaller values, negative ones included, are written as they are.
    return {[](unsigned char* p) { put16(p, V >= 50 ? LimitAs : V); },
            [](const unsigned char* p) {
                const int v = get_s16(p);
                // The range is checked on the signed 16-bit value before anything is stored. A
                // guider_backlashx read as 31 is reported Invalid and leaves the variable
                // unchanged.
                if (v < Lo || v > Hi) return SettingsGot::Invalid;
                V = static_cast<short>(v);
                return SettingsGot::Ok;
            }};
}

}  // namespace

const std::vector<SettingsRow>& guide_settings_rows() {
    static const std::vector<SettingsRow> rows = {
        {"slewdefault", 13, 2, s16_codec<slewdefault>()},
        {"slewx", 17, 2, s16_codec<slewx>()},
        {"slewy", 19, 2, s16_codec<slewy>()},
        {"backlashx", 21, 2, s16_range_codec<backlashx, 0, 20>()},
        {"backlashy", 23, 2, s16_range_codec<backlashy, 0, 20>()},
        {"ignore_small", 25, 1, strict_one_zero_codec<ignore_small>()},
        {"hystx", 28, 2, s16_codec<hystx>()},
        {"hysty", 30, 2, s16_codec<hysty>()},
        {"Losmandy_pause", 1175, 1, yes_no_codec<Losmandy_pause>()},
        {"guider_slewx", 1280, 2, guider_codec<guider_slewx, 10>()},
        {"guider_slewy", 1282, 2, guider_codec<guider_slewy, 10>()},
        {"guider_backlashx", 1284, 2, guider_codec<guider_backlashx, 10, 0, 30>()},
        {"guider_backlashy", 1286, 2, guider_codec<guider_backlashy, 0, 0, 30>()},
        {"guider_hystx", 1288, 2, guider_codec<guider_hystx, 10>()},
        {"guider_hysty", 1290, 2, guider_codec<guider_hysty, 10>()},
        {"ignore_backlash", 1292, 1, yes_no_codec<ignore_backlash>()},
        // guider_theta: truncated toward zero to a whole number
        {"guider_theta", 1294, 2,
         {[](unsigned char* p) {
              // NaN and infinity are written as 0. Truncation goes toward zero, so -2.7 becomes
              // -2, and the clamp keeps the value within 16 bits, so 40000.5 is written as 32767.
              const double t = std::isfinite(guider_theta) ? std::trunc(guider_theta) : 0.0;
              put16(p, static_cast<long>(std::clamp(t, -32768.0, 32767.0)));
          },
          [](const unsigned char* p) {
              // Reading accepts any 16-bit value without a range check.
              guider_theta = static_cast<float>(get_s16(p));
              return SettingsGot::Ok;
          }}},
        {"ignore_RA_angle", 1296, 1, yes_no_codec<ignore_RA_angle>()},
    };
    return rows;
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    Losmandy_pause, backlashx, backlashy, guider_backlashx, guider_backlashy, guider_hystx,
    guider_hysty, guider_slewdefault, guider_slewx, guider_slewy, guider_theta, hystx, hysty,
    ignore_RA_angle, ignore_backlash, slewdefault, slewx, slewy};
}  // namespace
