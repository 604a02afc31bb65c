// The guiding state: what the guiding loops (guiding.cpp), the guider
// camera's dialog, the exposure run's self-guiding and the camera dialogs
// share while guiding runs.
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

// ---- Main-camera training ----
extern int fst_run;                    // first main-camera training since start (1)
extern int train_y[5], train_x[5];     // y1 … y5 and x1 … x5: the star after each step

// ---- Guider-camera training ----
extern int guider_startx, guider_starty;        // the picked star the training started from
extern int guider_posx[8], guider_posy[8];      // guider_pos0x … guider_pos7x and their rows
extern short guider_training_pos;               // index of the last position found, 0 … 7
extern int guider_training;                     // the guider training runs
extern int RA_x, RA_y, Dec_x, Dec_y;            // star motion per second of west / north pulse
extern int RA_rate, Dec_rate;                   // their lengths, at least 1
extern int RA_backx, RA_backy, RA_backlash;     // RA backlash vector and length
extern int Dec_backx, Dec_backy, Dec_backlash;  // Dec backlash vector and length
extern float theta;                             // angle of the RA axis, radians
extern int quadrant;                            // 1 … 3 from the signs of RA_x, RA_y
extern int guider_trained;                      // trained values exist
extern int guider_use_trained;                  // guiding uses them (0)
