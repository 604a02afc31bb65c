// The exposure controller: the main-camera command, the exposure run with its
// timing, waits, readout, calibration, accumulation, display and saving, and
// focus mode inside the camera dialog.
#pragma once
#include "capture/exposure_run.h"
#include "capture/run_choices.h"
#include "platform/dialog.h"

class THVDialog;



// The control of the run in progress, or of the last run once it has ended.
const RunControl& run_control();

// "HVK R4 Camera &Interface": the camera dialog, then the exposure run it asks for.
void HV_Control();
// The same with a machine that takes over between two frames of the run (and
// between two pictures of a continuous run or a series) and hands back; none:
// as HV_Control. Its waits (a stop ends them) and image showing are performed;
// it is answered "not done" for anything else.
void HV_Control_between(RunMachine* between_frames);
// Ends one exposure's processing: history, display, auto-save.
void CmShowImage();
// Focus mode, run from the camera dialog's Start button.
void focus_mode_run(THVDialog& dialog);

