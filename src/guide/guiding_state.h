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
