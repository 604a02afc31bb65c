// The exposure run's choices that the camera dialog shows and edits and the
// run reads: the self-guiding exposure, focus mode's pause, the guider
// camera's opening, and the frames of a self-guiding dark frame.
#pragma once

extern char selfguiding_exp_range;   // unit of the self-guiding exposure ('s')
extern int selfguiding_exp_value;    // self-guiding exposure in those units (0)
extern int selfguidinghigh;          // self-guiding on a full-resolution exposure
extern int selfguiding21;            // self-guiding on a binned-21 exposure
extern int highres21_selfguide;      // the self-guided exposure was binned-21
extern int focus_wait;               // focus mode asks before each frame
extern int start_autoguidercam;      // open the guider camera control when the dialog closes
extern int darkframes;               // guide frames a matching self-guiding dark frame takes
extern int selfguidingframes;        // guide frames of the last self-guided exposure
