// The program's focus, guide, self-guide and guider frames and the field
// correction after a full-resolution frame, on the program's camera.
//
// The routines here read their inputs from the process-wide state (ccd_frame,
// interlaced_line, the exposure settings and the plane pointers) and hand them
// to the exposure call (camera/exposure_call.h) on the program's camera, which
// does the work with explicit values. Each blocks the user-interface thread
// until its transfer has ended. The software waits go through
// platform::sleep_until and handle no messages.
#pragma once

#include "camera/frame_assembly.h"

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

// ---- Readout routines ----

// The guider frame: each byte v becomes the sample v × 256 in the plane at charguiderimageptr.
void HV_autoguider_read();
// Empties the guider sensor: a guider read whose reply is discarded, then two guider clears.
void HV_autoguider_clear();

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

