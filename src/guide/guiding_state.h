// Guiding state that the exposure controller and the camera dialogs read. The
// guiding loops themselves come with the autoguiding work.
#pragma once

extern int x1, y1_;                    // reference position of the guide star in the plane being guided (y1_: the C library owns y1)
extern int x3, y3;                     // last guiding error in thousandths of a pixel
extern int got_guide_image;            // a guide frame has been taken
extern int guided_image;               // a guider frame has been guided on
extern int first_selfguide;            // the self-guiding frame is (re)started (1)
extern int switching;                  // the controller is switching the self-guiding frame
extern int guider_guiding_failed;      // the guider correction lost the star
extern int guider_guiding_standalone;  // guider-camera guiding runs without a main exposure
extern int guider_picked_star;         // a guider star has been picked
extern int guider_pick_xcent, guider_pick_ycent;  // where it was picked
extern int got_guidercam;              // the guider dialog has been used once

// ---- Guiding loops ----
extern int x1dec, y1dec;               // tenths of the reference position, 0 … 9
extern char lastslewx, lastslewy;      // directions of the previous RA / Dec correction ('e', 'n')
extern int fst;                        // main-camera guiding has not taken its first frame (1)
extern unsigned short slew_time_x, slew_time_y;  // last guider pulse lengths with the default values
extern char guider_info_caption[80];   // caption of the guider information window
extern int auto_guider_training;       // guider training runs from the guider information window (0)

// ---- Trainings ----
// The trainings keep their positions in their step machines (training.h) and
// the latest guider training in one value (guide_calibration.h); what stays
// here is the user's state around them.
extern int fst_run;                    // first main-camera training since start (1)
extern int guider_trained;             // a guider training has completed
extern int guider_use_trained;         // guiding is to use it (0; "Use Default" toggles it)
