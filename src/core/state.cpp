/*
 * Holds the program's shared state as globals: the frame geometry, the image and guider planes
 * with their views and pointers, the display tables, the run and guiding flags, and file names.
 * RZ_binned recomputes every geometry value from binned. init_planes binds the views to their
 * planes and fills a start image, so it must run before any view is used. kDefaults registers the
 * starting values so reset_program_state() can put them back, and kPlanes adds a reset step that
 * zeroes the planes and pixel buffers.
 */
#include "core/state.h"

#include <cstring>

#include "core/state_reset.h"

// These start values are what RZ_binned computes in the binned case: 376 × 290 + 4 = 109044
// samples, and 376 × 290 / 16 = 6815.
int binned = 1;
int width1 = 376;
int width1_10 = 3760;
int width2 = 375;
int width3 = 752;
float width1f = 376.0f;
int height1 = 290;
int height2 = 289;
float height1f = 290.0f;
long intlength = 109044;
int writefile16 = 6815;

// Call after changing binned; every derived value follows width1 and height1. Unbinned gives 752 ×
// 580, so intlength is 436164, writefile16 is 27260 and width3 is 1504, and that geometry also
// forces Big and Geo to 0.
void RZ_binned() {
    if (binned) {
        width1 = 376;
        height1 = 290;
    } else {
        width1 = 752;
        height1 = 580;
        Big = 0;
        Geo = 0;
    }
    width1_10 = width1 * 10;
    width2 = width1 - 1;
    width3 = width1 * 2;
    width1f = static_cast<float>(width1);
    height2 = height1 - 1;
    height1f = static_cast<float>(height1);
    intlength = static_cast<long>(width1) * height1 + 4;
    writefile16 = width1 * height1 / 16;
}

// Each plane holds kPlaneSamples; the copies in planes.cpp clamp intlength to that size.
unsigned short image_int[kPlaneSamples];
unsigned short trial_int[kPlaneSamples];
unsigned short undo_int[kPlaneSamples];
unsigned short save_int[kPlaneSamples];
unsigned short comparison_int[kPlaneSamples];
unsigned short image_guider_int[kGuiderSamples];
unsigned short trial_guider_int[kGuiderSamples];
unsigned short guider_darkframe_int[kGuiderSamples];

// Empty until init_planes points each view at its plane.
PlaneView image{};
PlaneView trial{};
PlaneView undo{};
PlaneView save{};
PlaneView comparison{};
GuiderView guider_image{};
GuiderView guider_trial{};
GuiderView guider_darkframe{};

unsigned short* imageptr = nullptr;
char* charimageptr = nullptr;
unsigned short* intimageptr = nullptr;
unsigned short* guider_imageptr = nullptr;
unsigned char* charguiderimageptr = nullptr;
unsigned short* guider_trialptr = nullptr;
unsigned short* guider_darkframeptr = nullptr;

unsigned char pixels_c[kPlaneSamples];
unsigned char pixels_bmp[kPlaneSamples];
unsigned char newpixels_c[872322];
unsigned char pixels_int[872328];
// 17 entries of 39 characters plus a terminator; add_process_info fills only the first 15.
char process_info[17][40];

char exp_range = 's';
int exp_value = 1;
int exposure = 0;
int min_exp = 1, max_exp = 300;
int no_images = 1;
int total_images = 1;
int series_exposure = 0;
int continuous = 0;
int continuous_delay = 0;
int exposure_delay = 0;
int pause_secs = 10;
long start_exp = 0, end_exp = 0;

int binned21 = 0;
int highres_intl = 0;
int highres_nonintl = 0;
unsigned char ccd_frame = 3;
int interlaced_line = 0;
int apply_correction = 1;
int mild_correction = 0;
int disable_interrupts = 1;
int focus_mode = 0;
// The same centre that focus_frame_reset puts back.
int focus_x = 312, focus_y = 65;
int focus_stretch = 14;
int max_stretch = 0;

int Debug_Mode = 0;
int Show_Interface_Details = 0;

int run_in_progress = 0;
int quit_after_run = 0;
int stopit = 0;
int end_loop = 0;
int tracking = 0;
int guiding = 0;
int training = 0;
int selfguiding = 0;
int selfguiding_darkframe = 0;
int guider_guiding = 0;
int switch_frame = 0;
int ignore_small = 0;
int switched_frame = 0;

unsigned long ticks = 0;
// stop_actions copies ticks here, and clear_messages reads the low 32 bits as a millisecond
// deadline against the platform clock.
unsigned long endticks = 0;

int Geo = 0;
int Big = 0;
int colour_palette = 0;
int stretch_palette = 0;
unsigned int black = 0, white = 0, oldblack = 0, oldwhite = 0;
unsigned int table[257];
unsigned short stretch_table[32768];
int most_pop = 0;
int focus_stretch_only = 0;
void* main_window_handle = nullptr;
platform::Color greyPal[256];
int back_r = 192, back_g = 192, back_b = 192;
int back_changed = 0;

int pick_star = 0, focus_frame = 0, photometry = 0, merging = 0, row_plot = 0, blinking = 0;

int darkframe_remove = 0, flatfield_remove = 0;
int darkframe_loaded = 0, flatfield_loaded = 0;
char DarkFileName[50];
char FlatFileName[50];

// Read by TProgressDialog::ProgressUpdate; the bar's range is 0 … 256.
int progress = 0;
// RunProgress::Caption fills this, cut to 63 characters, and raises changecaption so the next
// update shows it.
char progress_caption[64];
int changecaption = 0;
char info_caption[50] = "Guiding Info";

int xcent = 50, ycent = 50, xcentdec = 0, ycentdec = 0;
int pick_xcent = 0, pick_ycent = 0;
int old_xcent = 64, old_ycent = 64;
int picked_star = 0;
int pick_small = 0;
int pick_star_small = 0;
int cur_rad = 4;
int star_mask = 8;
int centre_it = 0;

char ini_file[25] = "c:\\autosave\\HVK_r4.INI";
char lastfile[100];
char lastdir[100];
char file_name[15];
int eightbit = 0;

platform::Cursor hcurSave = platform::Cursor::Arrow;

// Must run once before the views are used. Only the first 290 rows of 376 samples, the binned
// frame, get the ramp. image, trial and undo start equal, so undo and restore change nothing at
// first.
void init_planes() {
    image.fred3 = &image_int;
    trial.fred3 = &trial_int;
    undo.fred3 = &undo_int;
    save.fred3 = &save_int;
    comparison.fred3 = &comparison_int;
    guider_image.guider3 = &image_guider_int;
    guider_trial.guider3 = &trial_guider_int;
    guider_darkframe.guider3 = &guider_darkframe_int;

    // A grey ramp in the binned geometry, so the first display shows something.
    for (int y = 0; y < 290; ++y) {
        for (int x = 0; x < 376; ++x) {
            const int i = y * 376 + x;
            // Row y gets y × 225, so the last row, 289, reaches 65025, just inside unsigned short;
            // guider rows use 200 and reach 57800.
            const auto v = static_cast<unsigned short>(y * 225);
            image_int[i] = v;
            trial_int[i] = v;
            undo_int[i] = v;
            // save starts zeroed; comparison and trial_guider keep the zero that static storage
            // gave them.
            save_int[i] = 0;
        }
        for (int x = 0; x < kGuiderWidth; ++x) {
            const int i = y * kGuiderWidth + x;
            image_guider_int[i] = static_cast<unsigned short>(y * 200);
            guider_darkframe_int[i] = 0;
        }
    }
    // table is cleared, and greyPal becomes the identity grey ramp, with entry i set to (i, i, i).
    std::memset(table, 0, 256 * sizeof(table[0]));
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        greyPal[i] = {v, v, v};
    }
}

namespace {

// The values above are the program's defaults; reset_program_state() puts them
// back, and empties the image planes and buffers (zero, as at start).
const StateDefaults kDefaults{
    binned, width1, width1_10, width2, width3, width1f, height1, height2, height1f, intlength,
    writefile16, Big, Geo, image, trial, undo, save, comparison, guider_image, guider_trial,
    guider_darkframe, imageptr, charimageptr, intimageptr, guider_imageptr, charguiderimageptr,
    guider_trialptr, guider_darkframeptr, process_info, exp_range, exp_value, exposure, min_exp,
    max_exp, no_images, total_images, series_exposure, continuous, continuous_delay, exposure_delay,
    pause_secs, start_exp, end_exp, binned21, highres_intl, highres_nonintl, ccd_frame,
    interlaced_line, apply_correction, mild_correction, disable_interrupts, focus_mode, focus_x,
    focus_y, focus_stretch, max_stretch, Debug_Mode, Show_Interface_Details, run_in_progress,
    quit_after_run, stopit, end_loop, tracking, guiding, training, selfguiding,
    selfguiding_darkframe, guider_guiding, switch_frame, ignore_small, switched_frame, ticks,
    endticks, colour_palette, stretch_palette, black, white, oldblack, oldwhite, table,
    stretch_table, most_pop, focus_stretch_only, main_window_handle, greyPal, back_r, back_g,
    back_b, back_changed, pick_star, focus_frame, photometry, merging, row_plot, blinking,
    darkframe_remove, flatfield_remove, darkframe_loaded, flatfield_loaded, DarkFileName,
    FlatFileName, progress, progress_caption, changecaption, info_caption, xcent, ycent, xcentdec,
    ycentdec, pick_xcent, pick_ycent, old_xcent, old_ycent, picked_star, pick_small,
    pick_star_small, cur_rad, star_mask, centre_it, ini_file, lastfile, lastdir, file_name,
    eightbit, hcurSave};

// Zeroes every plane and pixel buffer on reset. Each main plane is sized by sizeof image_int
// because all five share that type, and each guider plane by sizeof image_guider_int.
const OnStateReset kPlanes{[] {
    for (unsigned short* plane : {image_int, trial_int, undo_int, save_int, comparison_int})
        std::memset(plane, 0, sizeof image_int);
    for (unsigned short* plane : {image_guider_int, trial_guider_int, guider_darkframe_int})
        std::memset(plane, 0, sizeof image_guider_int);
    for (unsigned char* buffer : {pixels_c, pixels_bmp}) std::memset(buffer, 0, sizeof pixels_c);
    std::memset(newpixels_c, 0, sizeof newpixels_c);
    std::memset(pixels_int, 0, sizeof pixels_int);
}};

}  // namespace
