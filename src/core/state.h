// Process-wide state: image geometry, image planes and their views, byte
// buffers, and the settings and flags that several subsystems share. Every
// variable starts from its documented default; the settings file overrides the
// persisted ones at start-up.
#pragma once
#include <cstdint>

#include "platform/types.h"

// ---- Image geometry (binned 376 × 290 by default; RZ_binned() rewrites all) ----
extern int binned;          // 1: binned 376 × 290 frame, 0: full 752 × 580 frame (persisted)
extern int width1;          // samples per row
extern int width1_10;       // ten times width1
extern int width2;          // last column index
extern int width3;          // bytes per row of 16-bit samples
extern float width1f;       // width1 as a float
extern int height1;         // rows
extern int height2;         // last row index
extern float height1f;      // height1 as a float
extern long intlength;      // samples that whole-plane operations process: width1 * height1 + 4
extern int writefile16;     // number of 16-sample blocks: width1 * height1 / 16

void RZ_binned();

// ---- Image planes ----
constexpr int kPlaneSamples = 436164;        // 752 × 580 + 4
constexpr int kPlaneBytes = 872324;
constexpr int kGuiderSamples = 145080;       // 500 × 290 + 80 never read
constexpr int kGuiderBytes = 290160;
constexpr int kGuiderWidth = 500;
constexpr int kGuiderHeight = 290;

extern unsigned short image_int[kPlaneSamples];       // the current image
extern unsigned short trial_int[kPlaneSamples];       // work plane for filters and accumulation
extern unsigned short undo_int[kPlaneSamples];        // copy restored by Undo
extern unsigned short save_int[kPlaneSamples];        // saved copy for accumulation and merging
extern unsigned short comparison_int[kPlaneSamples];  // comparison image for blinking

extern unsigned short image_guider_int[kGuiderSamples];      // current guider frame
extern unsigned short trial_guider_int[kGuiderSamples];      // guider work plane
extern unsigned short guider_darkframe_int[kGuiderSamples];  // guider dark frame

// A main plane seen as 16-bit samples or as the bytes of little-endian samples.
union PlaneView {
    unsigned short (*fred3)[kPlaneSamples];
    unsigned char (*fred2)[kPlaneBytes];
};
// A guider plane, likewise.
union GuiderView {
    unsigned short (*guider3)[kGuiderSamples];
    unsigned char (*guider2)[kGuiderBytes];
};

extern PlaneView image;        // bound to image_int at start-up
extern PlaneView trial;        // trial_int
extern PlaneView undo;         // undo_int
extern PlaneView save;         // save_int
extern PlaneView comparison;   // comparison_int
extern GuiderView guider_image;       // image_guider_int
extern GuiderView guider_trial;       // trial_guider_int
extern GuiderView guider_darkframe;   // guider_darkframe_int

// Raw pointers that readout and processing routines use as current source or destination.
extern unsigned short* imageptr;             // plane of focus/guide/self-guide reads and centroids
extern char* charimageptr;                   // byte destination of main-camera readouts
extern unsigned short* intimageptr;          // 16-bit alias of the readout destination
extern unsigned short* guider_imageptr;      // current guider frame
extern unsigned char* charguiderimageptr;    // byte destination of the guider readout
extern unsigned short* guider_trialptr;      // guider work plane
extern unsigned short* guider_darkframeptr;  // guider dark frame

// ---- Byte buffers ----
extern unsigned char pixels_c[kPlaneSamples];  // 8-bit display image
extern unsigned char pixels_bmp[kPlaneSamples];  // 8-bit display image
extern unsigned char newpixels_c[872322];      // guider display and TIFF work area
extern unsigned char pixels_int[872328];       // FITS file data before conversion
extern char process_info[17][40];              // processing history, first 15 entries used

// ---- Exposure settings (persisted) ----
extern char exp_range;         // unit of exp_value: 'q' 1 ms, 'h' 10 ms, 't' 100 ms, 's' 1 s, 'm' 1 min
extern int exp_value;          // exposure length in units of exp_range
extern int exposure;           // exposure length in ms, computed before each exposure
extern int min_exp, max_exp;   // range of exp_value in the camera dialog
extern int no_images;          // exposures still to take in the run; 1 ends a run
extern int total_images;       // exposures requested for the run
extern int series_exposure;    // exposure series selected
extern int continuous;         // repeat exposures until stopped
extern int continuous_delay;   // seconds between continuous exposures
extern int exposure_delay;     // count down pause_secs before the first exposure
extern int pause_secs;         // length of that countdown in seconds
extern long start_exp, end_exp;  // start and end of the current exposure (calendar seconds)

// ---- Readout mode (the four mode flags are exclusive; persisted) ----
extern int binned21;           // "High Res (Fast)": full-width readout of one summed field
extern int highres_intl;       // "High Res(Progressive)": both fields read from one exposure
extern int highres_nonintl;    // "High Res(Interlaced)": the second field from a second exposure
extern unsigned char ccd_frame;  // field selector sent with the next read (1, 2 or 3)
extern int interlaced_line;    // 0: next field to even rows, 1: to odd rows
extern int apply_correction;   // correct the field brightness difference after a full read
extern int mild_correction;    // ... by the field-variation fit instead of the vertical filter
extern int disable_interrupts; // hold off other activity during readout
extern int focus_mode;         // focus mode active
extern int focus_x, focus_y;   // top-left of the 128 × 128 focus frame
extern int focus_stretch;      // focus-frame gain step and display stretch
extern int max_stretch;        // maximum palette stretch in force

// ---- Camera diagnostics (the link itself is the Camera object, camera/camera.h) ----
extern int Debug_Mode;         // extra diagnostic messages (persisted)
extern int Show_Interface_Details;  // camera-discovery details

// ---- Run control and stop flags ----
extern int run_in_progress;    // an exposure run or focus mode is going on
extern int quit_after_run;     // the user chose to quit: close the window once the run has ended
extern int stopit;             // end the current exposure run
extern int end_loop;           // end the current loop at its next test
extern int tracking;           // star tracking in force
extern int guiding;            // guiding in progress
extern int training;           // guide calibration in progress
extern int selfguiding;        // self-guiding during the exposure
extern int selfguiding_darkframe;  // the run is a self-guiding dark-frame run
extern int guider_guiding;     // guiding from the guider camera
extern int switch_frame;       // self-guiding reads the other field
extern int ignore_small;       // guiding ignores drift below one pixel; centroids then round to whole pixels (0)
extern int switched_frame;

// ---- Millisecond timing ----
extern unsigned long ticks;    // last reading of the millisecond clock
extern unsigned long endticks; // deadline of the wait in progress

// ---- Display state ----
extern int Geo;                // display resampled to the other geometry
extern int Big;                // display enlarged by 50 %
extern int colour_palette;     // false-colour palette
extern int stretch_palette;    // auto contrast stretch palette
extern unsigned int black, white, oldblack, oldwhite;  // stretch limits
extern unsigned int table[257];             // histogram of display values
extern unsigned short stretch_table[32768];  // contrast curve, index sample / 2
extern int most_pop;           // background display level
extern int focus_stretch_only;
extern void* main_window_handle;  // the main window
extern platform::Color greyPal[256];  // grey palette made at start-up
extern int back_r, back_g, back_b;    // background colour around the image
extern int back_changed;              // background colour changed since last erase

// ---- Interaction modes ----
extern int pick_star, focus_frame, photometry, merging, row_plot, blinking;

// ---- Calibration ----
extern int darkframe_remove, flatfield_remove;   // persisted
extern int darkframe_loaded, flatfield_loaded;
extern char DarkFileName[50];
extern char FlatFileName[50];

// ---- Progress reporting ----
extern int progress;               // 0 … 255
extern char progress_caption[64];    // caption of the progress window (wide enough for every caption the program uses)
extern int changecaption;
extern char info_caption[50];      // "Guiding Info"

// ---- Star position ----
extern int xcent, ycent, xcentdec, ycentdec;
extern int pick_xcent, pick_ycent;
extern int old_xcent, old_ycent;
extern int picked_star;
extern int pick_small;         // the star was picked on a binned image (0)
extern int pick_star_small;    // run-time copy of pick_small that guiding consults (0)
extern int cur_rad;
extern int star_mask;
extern int centre_it;

// ---- Files ----
extern char ini_file[25];          // "c:\autosave\HVK_r4.INI"
extern char lastfile[100];
extern char lastdir[100];
extern char file_name[15];
extern int eightbit;               // write FITS files with 8-bit samples

// ---- Wait cursor ----
extern platform::Cursor hcurSave;  // cursor saved while the wait cursor shows

// Binds the plane views and fills the planes and the grey palette as at start-up.
void init_planes();
