// The persisted settings that belong to the settings file itself (the UT
// offset and the camera-operation options), the settings file's loader and
// writer, and the UT time base they fix.
//
// The settings file (ini_file, "c:\autosave\HVK_r4.INI" in the data folder) is
// one packed 1394-byte record. Each subsystem keeps its own persisted variables
// and contributes the rows that map them onto the record (settings_rows.h);
// LoadINIFile fills every one of them from the file and SaveINIFile writes them
// all back. Both fix the time base: from then on UT = local clock time +
// FITS_Diff hours (see ut_time).
#pragma once
#include <cstdint>
#include <ctime>

#include "core/state.h"

// ---- User state: settings rows of the settings file ----
// UT offset (the defaults and FITS dialogs show it).
extern int FITS_Diff;                // hours to add to local clock time to get UT (default 0)

// Camera operation (the defaults dialog shows some; the rest are only kept).
// The rows that are only kept (Mk2_fast_par, default_port, default_speed,
// gotcontrolbox) live with the rows in settings_rows.cpp.
extern int fast_par;                 // fast-transfer option; kept only (default 0)
extern int focus_delay;              // one-second pause between focus frames (default 1)
extern int use_saved_values;         // restore the camera dialog's exposure settings when loading (default 0)
extern char default_back;            // window background: 'l' light grey, 'g' dark grey, 'r' red (default 'l')

// Writes every persisted setting to the settings file at fileTitle (a fixed
// drive-C path is mapped into the data folder; "c:\autosave\HVK_R4.INI" names
// the same file as ini_file). Returns 0 when the whole record was written, 3
// otherwise; a failed write leaves the previous file as it was.
int SaveINIFile(const char* fileTitle = ini_file);
// Loads the settings file. Returns 0 when it was read or, having been missing
// or holding an invalid field, rewritten; 2 when it cannot be read (short file,
// bad fast-transfer byte); 3 when a rewrite failed.
int LoadINIFile(const char* fileTitle = ini_file);

// ---- UT time base ----
// After a settings load or save, UT = local clock time + FITS_Diff hours with no
// daylight saving; before either, UT is the host's own UTC. Every conversion of
// a clock instant into an observation date and time goes through ut_time.

// Fixes the rule UT = local clock time + hours (what a load or save does with
// FITS_Diff; auto-save calls it with FITS_Diff before it stamps a file).
void set_ut_offset(int hours);
// True once the rule has been fixed; the hours it was fixed with.
bool ut_offset_set();
int ut_offset_hours();
// The UT date and time of calendar instant t (seconds since 1970, as
// platform::calendar_now and start_exp/end_exp hold them), broken down.
std::tm ut_time(std::int64_t t);
// ut_time of the platform's calendar clock now.
std::tm ut_now();
