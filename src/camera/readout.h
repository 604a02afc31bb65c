// Readout of the camera's read commands into image planes: field placement
// into alternate rows, odd-row interpolation, the field-variation correction,
// and the small focus, guide and guider frames with their gain steps.
//
// The routines here read their inputs from the process-wide state (the mode
// flags, ccd_frame, interlaced_line, the exposure settings and the plane
// pointers) and hand them to the exposure call (camera/exposure_call.h),
// which does the work with explicit values; new code calls it directly. Each
// blocks the user-interface thread until its transfer has ended. The software
// waits go through platform::sleep_until and handle no messages.
#pragma once

// ---- Guider camera settings ----
extern char exp_guider_range;       // unit of the guider exposure: 'h' 10 ms, 't' 100 ms, else 1000 ms
extern short exp_guider_value;      // guider exposure in those units
extern int guider_exposure;         // guider exposure in ms, computed before each guider read
extern int guider_use_darkframe;    // subtract the guider dark frame
extern int guider_taking_darkframe; // the frame being read is itself a guider dark frame
extern int guider_use_median;       // apply the guider noise filter
extern int guider_stretch;          // guider gain step 5 … 8 (8: no gain)

// ---- Focus ----
extern int max_value;               // peak of the last focus frame, divided by 4

// Geometry of the replies.
constexpr int kFieldRows = 290;          // rows of one field
constexpr int kFullWidth = 752;          // samples per row of a full-width read
constexpr int kFullHeight = 580;         // rows of a full frame
constexpr int kFocusSize = 128;          // the focus and guide frames are 128 × 128
constexpr long kFocusSamples = 16384;    // 128 × 128
constexpr long kGuiderSamplesRead = 145000;  // 500 × 290

// ---- Readout routines ----

// One main-camera field into the plane at charimageptr, row r to row
// 2r + interlaced_line. The first read of an exposure above 500 ms while
// download_time still holds 3000 measures the transfer time into download_time.
void HV_first_read();
// One binned read (376 × 290, both fields) copied to the start of the plane at charimageptr.
void HV_binned_read();
// The 128 × 128 focus frame at focus_x, focus_y to the start of the plane at charimageptr.
void HV_focus_read();
// The same frame for self-guiding, delayed by selfguiding_exposure.
void HV_guide_read();
// The guider frame: each byte v becomes the sample v × 256 in the plane at charguiderimageptr.
void HV_autoguider_read();
// Empties the guider sensor: a guider read whose reply is discarded, then two guider clears.
void HV_autoguider_clear();

// Fills the odd rows 1 … 577 of a 752 × 580 plane with the mean of the rows
// above and below. Row 579 is left as it was.
void fill_binned(unsigned short* fredptr);
// Corrects the odd rows of a 752 × 580 plane so that their brightness response
// matches the even rows, by a gain fitted linearly against brightness.
void correct_variation(unsigned short* fredptr);

// Takes one focus frame; returns its peak (sample / 4) over the frame's
// inner area. The caller stores it in max_value.
int HV_camera_read();
// Takes one guide frame from the main camera.
void HV_camera_guide();
// Takes one self-guiding frame while the main exposure integrates.
void HV_camera_selfguide();
// Takes one guider-camera frame into the plane at guider_imageptr, with dark
// subtraction, noise filter and gain as set.
void HV_guider_camera_read();

// After the second field of a full-resolution frame: when apply_correction is
// set, corrects the image plane by correct_variation (mild_correction) or by
// the vertical smoothing filter with the undo plane.
void field_correction();

// ---- Pieces of the routines above, usable on any buffer ----

// Places one field of 290 rows of 752 little-endian samples (as the camera
// sends them) into rows line, line + 2, … of a 752 × 580 plane.
void place_field(const unsigned char* src, unsigned short* plane, int line);
// Peak of a 128 × 128 frame: the largest sample / 4 over rows 12 … 125 and
// columns 5 … 125 whose upper neighbour / 4 also exceeds the peak so far.
int focus_peak(const unsigned short* frame);
// Gain factor of a focus_stretch step: 2 to the power 16 − step, at most 65535.
int focus_gain_factor(int step);
// Gain factor of a guider_stretch step: 5 → 8, 6 → 4, 7 → 2, otherwise 1.
int guider_gain_factor(int step);
// Multiplies `count` samples by `factor`, limited to 65535.
void apply_gain(unsigned short* samples, long count, int factor);
// Subtracts a dark frame from the 145000 samples of a guider frame; never below 0.
void guider_dark_subtract(unsigned short* frame, const unsigned short* dark);
// The guider noise filter over rows 1 … 288 and columns 1 … 498 of a 500 × 290
// frame (the conditional median of radius 1 and power 0.6): a sample that
// differs from its 3 × 3 median by more than 0.6 of the
// neighbourhood's range becomes the median. `work` receives the filtered
// samples first; the border keeps its values.
void guider_noise_filter(unsigned short* frame, unsigned short* work);
