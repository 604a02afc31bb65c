#include "files/auto_save.h"

#include <cstdio>
#include <ctime>

#include "core/state.h"
#include "core/state_reset.h"
#include "files/fits.h"
#include "platform/paths.h"

namespace {
const char auto_save_name[100] = "IMG";   // file name stem; nothing changes it
}  // namespace

unsigned int auto_save_num = 0;
int auto_save_fits = 0;
char auto_save_subdir[80] = "";

std::string auto_save_path(unsigned int number) {
    const std::string dir = auto_save_dir;
    // The stored folder is a drive path ("c:\AUTOSAVE") or a folder of this host.
    const char sep = platform::is_drive_path(dir) ? '\\' : '/';
    return dir + sep + auto_save_name + std::to_string(number) + ".FIT";
}

std::int64_t mid_exposure() {
    // In floating point, truncated toward zero to whole seconds.
    const double mid = static_cast<double>(start_exp) + static_cast<double>(end_exp - start_exp) * 0.5;
    return static_cast<std::int64_t>(mid);
}

void stamp_observation_time(std::int64_t t) {
    // From here on clock instants convert to UT as local clock time + FITS_Diff.
    set_ut_offset(FITS_Diff);
    const std::tm ut = ut_time(t);
    std::snprintf(FITS_Time, sizeof FITS_Time, "%02d:%02d:%02d", ut.tm_hour, ut.tm_min, ut.tm_sec);
    // The whole year is written, so dates outside 2000 … 2099 stay right.
    std::snprintf(FITS_Date, sizeof FITS_Date, "%04d-%02d-%02d", ut.tm_year + 1900, ut.tm_mon + 1, ut.tm_mday);
}

int auto_save(unsigned short* fredptr) {
    auto_save_num = auto_save_num > 65529 ? 1 : auto_save_num + 1;
    const std::string name = auto_save_path(auto_save_num);
    stamp_observation_time(mid_exposure());

    const int written =
        SaveFITSFile(name, fredptr, FITS_Obj, FITS_Obs, FITS_Date, FITS_Tel, FITS_Ins, FITS_Com, FITS_His, 0);
    if (written != 0) return written;
    // The settings file keeps the new number for the next run.
    return SaveINIFile(ini_file);
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    auto_save_fits, auto_save_num, auto_save_subdir};
}  // namespace
