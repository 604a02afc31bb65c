// Auto-save: the current image as a 16-bit FITS file under the next number in
// the auto-save folder, stamped with the UT date and time of mid-exposure.
#pragma once
#include <cstdint>
#include <vector>
#include <string>

#include "files/auto_save_folder.h"
#include "settings/settings.h"

// ---- User state: the auto-save settings rows, kept in the settings file ----
extern unsigned int auto_save_num;   // number of the last auto-saved file (default 0)
extern int auto_save_fits;           // save every exposure as FITS (default 0)
extern char auto_save_subdir[80];    // auto-save folder as set in the defaults dialog, at most 79 characters (default "")

// Saves the plane as the next numbered FITS file and then the settings, so the
// number survives. The FITS writer's 1 when the file cannot be written (the
// number stays advanced), otherwise the settings save's result (0, or 3).
int auto_save(unsigned short* fredptr);

// The calendar instant (seconds since 1970) of mid-exposure, start_exp … end_exp,
// truncated toward zero.
std::int64_t mid_exposure();
// Sets FITS_Date ("2025-03-21") and FITS_Time ("21:04:09") to the UT of the
// calendar instant t, with UT = local clock time + FITS_Diff from here on.
void stamp_observation_time(std::int64_t t);

// The path the next-numbered file gets: folder + "\" (or "/" for a host folder)
// + stem + number + ".FIT".
std::string auto_save_path(unsigned int number);

// This folder's rows of the settings file (FITS texts and auto-save), gathered with the
// other owners' rows in ui/settings_table.h.
struct SettingsRow;
const std::vector<SettingsRow>& files_settings_rows();
