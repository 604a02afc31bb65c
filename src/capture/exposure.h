// The exposure controller: the main-camera command, the exposure run with its
// timing, waits, readout, calibration, accumulation, display and saving, and
// focus mode inside the camera dialog.
#pragma once
#include "capture/exposure_run.h"
#include "platform/dialog.h"

class THVDialog;

extern char selfguiding_exp_range;   // unit of the self-guiding exposure ('s')
extern int selfguiding_exp_value;    // self-guiding exposure in those units (0)
extern int selfguidinghigh;          // self-guiding on a full-resolution exposure
extern int selfguiding21;            // self-guiding on a binned-21 exposure
extern int highres21_selfguide;      // the self-guided exposure was binned-21
extern int focus_wait;               // focus mode asks before each frame
extern int start_autoguidercam;      // open the guider camera control when the dialog closes
extern int darkframes;               // guide frames a matching self-guiding dark frame takes
extern int selfguidingframes;        // guide frames of the last self-guided exposure

// Plugs the run's information window into guiding's window hooks.
void install_guiding_hooks();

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

// The self-guiding information window (resource 22, caption info_caption).
class TInfoDialog : public platform::TDialog {
public:
    TInfoDialog();
    static constexpr int kResource = 22;
    // The star's place and its drift, in pixels.
    static constexpr int kX = 101;
    static constexpr int kY = 102;
    static constexpr int kDx = 103;
    static constexpr int kDy = 104;
    void EvInitDialog() override { InfoUpdate(); }
    void EvPaint(platform::DC& dc) override;
    void InfoUpdate();
    void InfoCaption();
};
