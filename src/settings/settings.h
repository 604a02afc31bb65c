// The persisted settings that no other subsystem holds, the settings file's
// loader and writer, and the UT time base they fix.
//
// The settings file (ini_file, "c:\autosave\HVK_r4.INI" in the data folder) is
// one packed 1394-byte record. LoadINIFile fills the globals below (and those
// of core/state.h, camera/commands.h and camera/readout.h that the record
// holds) from it; SaveINIFile writes them all back. Both fix the time base:
// from then on UT = local clock time + FITS_Diff hours (see ut_time).
#pragma once
#include <cstdint>
#include <ctime>

#include "core/state.h"

// ---- Auto-save and FITS header texts kept from run to run ----
extern unsigned int auto_save_num;   // number of the last auto-saved file (default 0)
extern int auto_save_fits;           // save every exposure as FITS (default 0)
extern char auto_save_subdir[80];    // auto-save folder as set in the defaults dialog, at most 79 characters (default "")
extern char auto_save_dir[100];      // folder auto-saved files go to (default "c:\AUTOSAVE")
extern int FITS_Diff;                // hours to add to local clock time to get UT (default 0)
extern char FITS_Obj[70];            // OBJECT text (default "")
extern char FITS_Tel[70];            // TELESCOP text (default "")
extern char FITS_Ins[70];            // INSTRUME text (default "Halvorn CCD")
extern char FITS_Obs[70];            // OBSERVER text (default "")
extern char FITS_Src[70];            // ORIGIN text (default "")
extern char FITS_His[257];           // HISTORY text, up to 256 characters (default "")
extern char FITS_Com[257];           // COMMENT text, up to 256 characters (default "")
extern char FITS_Filter[70];         // FILTER text (default "None")
extern double FITS_Aperture;         // aperture, square inches (default 0.0)
extern double FITS_Focallen;         // focal length, inches (default 0.0)
extern int FITS_SBIG;                // FITS unsigned integer format (default 0)
extern int Filter_Index;             // file type preselected in the next file dialog: 1 native, 2 FITS, 3 all (default 3)

// ---- Camera operation ----
extern int fast_par;                 // fast-transfer option; kept only (default 0)
extern int Mk2_fast_par;             // Mk 2 variant of the fast-transfer option; kept only (default 0)
extern int default_port;             // port selection 0 … 3; kept only (default 0)
extern int default_speed;            // speed selection 1 … 3; kept only (default 1)
extern int focus_delay;              // one-second pause between focus frames (default 1)
extern int gotcontrolbox;            // a control box is present (default 0)
extern int use_saved_values;         // restore the camera dialog's exposure settings when loading (default 0)
extern char default_back;            // window background: 'l' light grey, 'g' dark grey, 'r' red (default 'l')

// ---- Telescope and main-camera guiding ----
extern char slewcom;                 // serial port choice of the telescope, '1' … '5' (default '1')
extern int slewdefault;              // main-camera guide-training time in seconds: 1, 2, 4, 8 (default 1)
extern int slewx, slewy;             // main-camera drift, pixels per second in RA and Dec (default 2, 2)
extern int backlashx, backlashy;     // main-camera backlash in RA and Dec, 0 … 20 (default 0, 0)
extern int hystx, hysty;             // main-camera hysteresis in RA and Dec, 100 ms units, 0 … 20 (default 0, 0)
extern int ignore_small;             // ignore drift below one pixel (default 0)
extern int Losmandy_pause;           // 70 ms pause when a correction changes direction (default 0)
extern char n, s, e, w;              // letters sent for north, south, east, west (default 'n', 's', 'e', 'w')

// ---- Guider camera guiding ----
extern int guider_slewdefault;       // guider-camera training time unit in seconds: 1, 2, 4, 8 (default 2)
extern short guider_slewx, guider_slewy;          // default pixels per second in RA and Dec (default 6, 6)
extern short guider_backlashx, guider_backlashy;  // default backlash in RA and Dec, 0 … 30 (default 0, 0)
extern short guider_hystx, guider_hysty;          // hysteresis in RA and Dec, 0 … 20 (default 0, 0)
extern float guider_theta;           // default RA angle, kept as a whole number in the file (default 0.0)
extern int ignore_backlash;          // guiding ignores backlash (default 1)
extern int ignore_RA_angle;          // guiding ignores the RA angle (default 1)

// ---- Filter wheel ----
extern int filter_wheel;             // a filter wheel is fitted (default 0)
extern char Filterbox_Filter_Name[8][10];  // filter names, zero-terminated (default "Blank", "Filter 2" … "Filter 8")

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
