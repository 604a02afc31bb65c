// The guiding state: what the guiding runs (guiding.cpp), the guider
// camera's dialog, the exposure run's self-guiding and the camera dialogs
// share while guiding runs. The runs keep their own reference, errors and
// correction directions (guide_runs.h); what is here is shown or chosen by the user.
#pragma once

extern int x1, y1_;                    // the guide star's reference position the information windows mark (y1_: the C library owns y1)
extern int x3, y3;                     // the last guiding error the information windows show, thousandths of a pixel
extern int got_guide_image;            // a guide frame has been taken: the windows mark the reference
extern int guided_image;               // a guider frame has been taken: the guider windows show it
extern int first_selfguide;            // the self-guiding frame is (re)started (1)
extern int switching;                  // the controller is switching the self-guiding frame
extern int guider_guiding_failed;      // the guider correction lost the star
extern int guider_guiding_standalone;  // guider-camera guiding runs without a main exposure
extern int guider_picked_star;         // a guider star has been picked
extern int guider_pick_xcent, guider_pick_ycent;  // where it was picked
extern int got_guidercam;              // the guider dialog has been used once

// ---- Trainings ----
// The trainings keep their positions in their step machines (training.h) and
// the latest guider training in one value (guide_calibration.h); what stays
// here is the user's state around them.
extern int guider_trained;             // a guider training has completed
extern int guider_use_trained;         // guiding is to use it (0; "Use Default" toggles it)
