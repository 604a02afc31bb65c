// The guiding settings kept in the settings file: training times, drift
// rates, backlash and hysteresis of main-camera and guider-camera guiding.
#pragma once
#include <vector>
#include "core/state.h"  // ignore_small, which the centroid's rounding reads too

// ---- Main-camera guiding ----
extern int slewdefault;              // main-camera guide-training time in seconds: 1, 2, 4, 8 (default 1)
extern int slewx, slewy;             // main-camera drift, pixels per second in RA and Dec (default 2, 2)
extern int backlashx, backlashy;     // main-camera backlash in RA and Dec, 0 … 20 (default 0, 0)
extern int hystx, hysty;             // main-camera hysteresis in RA and Dec, 100 ms units, 0 … 20 (default 0, 0)
extern int Losmandy_pause;           // 70 ms pause when a correction changes direction (default 0)

// ---- Guider-camera guiding ----
extern int guider_slewdefault;       // guider-camera training time unit in seconds: 1, 2, 4, 8 (default 2; not kept in the file)
extern short guider_slewx, guider_slewy;          // default pixels per second in RA and Dec (default 6, 6)
extern short guider_backlashx, guider_backlashy;  // default backlash in RA and Dec, 0 … 30 (default 0, 0)
extern short guider_hystx, guider_hysty;          // hysteresis in RA and Dec, 0 … 20 (default 0, 0)
extern float guider_theta;           // default RA angle, kept as a whole number in the file (default 0.0)
extern int ignore_backlash;          // guiding ignores backlash (default 1)
extern int ignore_RA_angle;          // guiding ignores the RA angle (default 1)

// This folder's rows of the settings file (guiding rates, backlash, hysteresis), gathered with the
// other owners' rows in ui/settings_table.h.
struct SettingsRow;
const std::vector<SettingsRow>& guide_settings_rows();
