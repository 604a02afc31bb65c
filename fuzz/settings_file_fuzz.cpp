// The settings-file loader: any bytes, read as the settings record. Every
// input starts from the same settings. The only file the loader may write is
// the settings file itself (a damaged field makes it rewrite the file from the
// settings in force), and that lives in the scratch folder: the folder fields
// are only held, never used, while loading.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "camera/commands.h"
#include "core/file_io.h"
#include "core/state.h"
#include "files/auto_save.h"
#include "files/file_commands.h"
#include "files/fits.h"
#include "guide/guide_settings.h"
#include "scope/scope_state.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "fuzz_support.h"

namespace {

unsigned char start_record[kSettingsRecordSize];
std::string settings_path;

void prepare_settings() {
    // The start record restores the saved exposure settings too, so that no
    // input inherits them from the one before.
    const int saved = use_saved_values;
    use_saved_values = 1;
    build_settings_record(start_record);
    use_saved_values = saved;
    settings_path = settings_host_path(ini_file);
    FUZZ_CHECK(settings_path.rfind(fuzz::scratch_folder(), 0) == 0);
}

bool settings_file_exists() { return ::access(settings_path.c_str(), F_OK) == 0; }

bool letters_valid() {
    return ((north_letter == 'n' && south_letter == 's') || (north_letter == 's' && south_letter == 'n')) && ((east_letter == 'e' && west_letter == 'w') || (east_letter == 'w' && west_letter == 'e'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare();
    static const bool ready = (prepare_settings(), true);
    (void)ready;

    std::remove(settings_path.c_str());
    FUZZ_CHECK(LoadINIBytes(start_record, sizeof start_record, ini_file) == 0);
    FUZZ_CHECK(!settings_file_exists());   // a sound record needs no repair

    const long boxes = fuzz::boxes_shown();
    const int r = LoadINIBytes(data, size, ini_file);
    FUZZ_CHECK(r == 0 || r == 2);   // a repair in the scratch folder does not fail
    FUZZ_CHECK(fuzz::boxes_shown() - boxes <= 1);

    // What the loader takes is what the program can hold.
    FUZZ_CHECK(backlashx >= 0 && backlashx <= 20 && backlashy >= 0 && backlashy <= 20);
    FUZZ_CHECK(guider_backlashx >= 0 && guider_backlashx <= 30 && guider_backlashy >= 0 && guider_backlashy <= 30);
    FUZZ_CHECK(Max_Filters >= 1 && Max_Filters <= 8);
    FUZZ_CHECK(telescope == 'l' || telescope == 'n' || telescope == 'b');
    FUZZ_CHECK(letters_valid());
    FUZZ_CHECK(slewcom >= '1' && slewcom <= '5');
    FUZZ_CHECK(fuzz::terminated(auto_save_subdir) && fuzz::terminated(auto_save_dir));
    for (const auto* text : {&FITS_Obj, &FITS_Tel, &FITS_Ins, &FITS_Obs, &FITS_Src, &FITS_Filter}) {
        FUZZ_CHECK(fuzz::terminated(*text));
    }
    FUZZ_CHECK(fuzz::terminated(FITS_His) && fuzz::terminated(FITS_Com));
    for (const auto& name : Filterbox_Filter_Name) FUZZ_CHECK(fuzz::terminated(name));

    if (settings_file_exists()) {
        // A repaired file reads back whole, with nothing left to repair.
        FUZZ_CHECK(r == 0);
        std::vector<unsigned char> written;
        FUZZ_CHECK(read_whole_file(settings_path, kSettingsRecordSize, written) == WholeFile::Ok);
        FUZZ_CHECK(written.size() == kSettingsRecordSize);
        std::remove(settings_path.c_str());
        FUZZ_CHECK(LoadINIBytes(written.data(), written.size(), ini_file) == 0);
        FUZZ_CHECK(!settings_file_exists());
    }
    return 0;
}
