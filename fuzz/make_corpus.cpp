// Writes the seed corpus of every fuzz target with the program's own writers:
// FITS and raw files of both geometries, display bitmaps, settings files, and
// scripts of the kind the headless platform reads.
// Usage: hvk_fuzz_corpus OUTPUT_FOLDER   (fuzz/corpus in the source tree)
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/state.h"
#include "display/display.h"
#include "files/fits.h"
#include "files/auto_save.h"
#include "files/native_file.h"
#include "guide/guide_settings.h"
#include "scope/scope_state.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "camera/commands.h"
#include "fuzz_support.h"
#include "guide/guide_log.h"

namespace fs = std::filesystem;

namespace {

fs::path g_out;
int g_written = 0;

void put(const std::string& target, const std::string& name, const fs::path& from) {
    const fs::path dir = g_out / target;
    fs::create_directories(dir);
    fs::copy_file(from, dir / name, fs::copy_options::overwrite_existing);
    ++g_written;
}

void put_text(const std::string& target, const std::string& name, const std::string& text) {
    const fs::path dir = g_out / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << text;
    ++g_written;
}

// A smooth frame with a few bright stars and the extremes of the range: small
// once compressed, and every sample value class is there.
void fill_frame() {
    for (int y = 0; y < height1; ++y) {
        for (int x = 0; x < width1; ++x) {
            image_int[static_cast<long>(y) * width1 + x] = static_cast<unsigned short>(900 + x + 2 * y);
        }
    }
    const int stars[][2] = {{40, 30}, {200, 150}, {width1 - 20, height1 - 10}};
    for (const auto& st : stars) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const int v = 60000 - 12000 * (dx * dx + dy * dy);
                image_int[static_cast<long>(st[1] + dy) * width1 + st[0] + dx] = static_cast<unsigned short>(v < 0 ? 0 : v);
            }
        }
    }
    image_int[0] = 0;
    image_int[1] = 65535;
    image_int[2] = 32768;
}

// Guide logs as the program writes them: a guider run with pulses, a glitch
// and a lost star, a training and a main-camera run; and the same file cut
// short in its last line, as a crash leaves it.
void write_guide_logs() {
    Correction c;
    c.dx = 1200;
    c.dy = -300;
    c.ra = {true, 'e', 1200, 160, NoPulse::None};
    c.dec = {true, 's', -300, 40, NoPulse::None};
    Correction g;
    g.dx = 11200;
    g.ra.why = g.dec.why = NoPulse::Glitch;
    guide_log_begin(GuideLogCamera::Guider, 500, "default: slewx 6 px/s", "0.030 px, glitch > 8.000 px");
    guide_log_correction(251.3, 140.2, c);
    guide_log_correction(240.1, 140.0, g);
    guide_log_lost(251.4, 140.0);
    guide_log_end();
    guide_log_begin(GuideLogCamera::TrainMain, 1000, "slewx 6", "0.1 px");
    guide_log_step(64.0, 60.0, 'n', 1000);
    guide_log_result("slewx 6 px/s, slewy 6 px/s");
    guide_log_end();
    guide_log_begin(GuideLogCamera::Main, 2000, "slewx 6", "0.1 px");
    guide_log_correction(100.0, 100.0, c);
    const std::string path = guide_log_path();
    guide_log_end();
    put("guide_log", "night.txt", path);
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    put_text("guide_log", "cut.txt", text.substr(0, text.size() - 20));
}

void header_texts() {
    ClearFITSInfo();
    std::strcpy(FITS_Obj, "M 42");
    std::strcpy(FITS_Tel, "Newton 250/1200");
    std::strcpy(FITS_Obs, "A. Observer");
    std::strcpy(FITS_Date, "2025-01-01");
    std::strcpy(FITS_Time, "18:50:00");
    std::strcpy(FITS_Filter, "Red");
    std::strcpy(process_info[0], "Dark frame subtracted");
    std::strcpy(process_info[1], "Flat field applied");
    std::string his(150, 'h');
    std::memcpy(FITS_His, his.c_str(), his.size() + 1);
    std::strcpy(FITS_Com, "Seeing 2\", thin cirrus in the east");
    FITS_Exptime = 12.5;
    FITS_Focallen = 1200.0;
    FITS_Aperture = 250.0;
}

fs::path save_fits(const char* name, bool is_binned, int sbig) {
    fuzz::set_geometry(is_binned);
    fill_frame();
    header_texts();
    FITS_SBIG = sbig;
    const fs::path p = fs::path(fuzz::scratch_folder()) / name;
    if (SaveFITSFile(p.string(), image_int, FITS_Obj, FITS_Obs, FITS_Date, FITS_Tel, FITS_Ins, FITS_Com, FITS_His,
                     0) != 0) {
        fuzz::fail(__FILE__, __LINE__, "the FITS writer failed");
    }
    return p;
}

fs::path save_raw(const char* name, bool is_binned) {
    fuzz::set_geometry(is_binned);
    fill_frame();
    const fs::path p = fs::path(fuzz::scratch_folder()) / name;
    if (SaveHVFile(p.string()) != 0) fuzz::fail(__FILE__, __LINE__, "the raw writer failed");
    return p;
}

fs::path save_settings(const char* name) {
    if (SaveINIFile(ini_file) != 0) fuzz::fail(__FILE__, __LINE__, "the settings writer failed");
    const fs::path p = fs::path(fuzz::scratch_folder()) / name;
    fs::copy_file(settings_host_path(ini_file), p, fs::copy_options::overwrite_existing);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    g_out = fs::absolute(argv[1]);   // before the scratch folder becomes the working directory
    fuzz::prepare();

    const fs::path fit_binned = save_fits("binned.fit", true, 0);
    const fs::path fit_unsigned = save_fits("binned_unsigned.fit", true, 1);
    const fs::path fit_full = save_fits("full.fit", false, 0);
    const fs::path raw_binned = save_raw("binned.raw", true);
    const fs::path raw_full = save_raw("full.raw", false);

    put("fits_load", "binned.fit", fit_binned);
    put("fits_load", "binned_unsigned.fit", fit_unsigned);
    put("fits_load", "full.fit", fit_full);
    put("trial_load", "binned.fit", fit_binned);
    put("trial_load", "full.fit", fit_full);
    put("trial_load", "binned.raw", raw_binned);
    put("raw_image", "binned.raw", raw_binned);
    put("raw_image", "full.raw", raw_full);
    put("raw_image", "binned_unsigned.fit", fit_unsigned);
    put("calibration", "binned.raw", raw_binned);
    put("calibration", "binned_unsigned.fit", fit_unsigned);
    put("calibration", "full.fit", fit_full);

    // The display files: the main picture and a focus frame.
    fuzz::set_geometry(true);
    fill_frame();
    image_prepare();
    put("display_bmp", "main.bmp", display_path(kDisplayFile));
    if (write_bmp(pixels_c, pixels_bmp, 1, 0) != 0) fuzz::fail(__FILE__, __LINE__, "the focus bitmap failed");
    put("display_bmp", "focus.bmp", display_path(kFocusDisplayFile));

    // The settings file as a new installation writes it, and one a user has changed.
    put("settings_file", "defaults.ini", save_settings("defaults.ini"));
    use_saved_values = 1;
    exp_value = 300;
    telescope = 'l';
    backlashx = 7;
    Max_Filters = 5;
    std::strcpy(Filterbox_Filter_Name[1], "Halpha");
    std::strcpy(auto_save_subdir, "c:\\images\\m42");
    header_texts();
    put("settings_file", "changed.ini", save_settings("changed.ini"));

    // Scripts.
    put_text("script", "history.txt", "# Show the processing history, then the about box.\ncommand 17\nwait 2000\n"
                                      "command 113\n");
    put_text("script", "camera.txt",
             "command 12\ndialog 7 click 704\ndialog 7 type 105 3\ndialog 7 click 1\n"
             "at 20000 dialog 7 click 108\nat 65000 key esc\nbox OK\nfile c:\\autosave\\a b.fit\n");
    put_text("script", "mouse.txt", "key ctrl+p\nclick 120 80 left\nmove 10 20\nfile cancel\n\tat 5 wait 10\n");

    // Guide logs, written by the guide log itself.
    write_guide_logs();

    std::printf("%d corpus files written under %s\n", g_written, g_out.c_str());
    return 0;
}
