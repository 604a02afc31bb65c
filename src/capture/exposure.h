// The exposure controller: the main-camera command, the exposure run with its
// timing, waits, readout, calibration, accumulation, display and saving, and
// focus mode inside the camera dialog.
#pragma once
#include "platform/dialog.h"

class THVDialog;

extern char selfguiding_exp_range;   // unit of the self-guiding exposure ('s')
extern int selfguiding_exp_value;    // self-guiding exposure in those units (0)
extern int selfguidinghigh;          // self-guiding on a full-resolution exposure
extern int selfguiding21;            // self-guiding on a binned-21 exposure
extern int highres21_selfguide;      // the self-guided exposure was binned-21
extern int last_selfguided;          // the last exposure used self-guiding
extern int focus_wait;               // focus mode asks before each frame
extern int start_autoguidercam;      // open the guider camera control when the dialog closes
extern int start_maincam;            // set by the guider dialog's exit buttons
extern int pick_star_save;           // pick mode was on when the camera command started
extern int darkframes;               // guide frames a matching self-guiding dark frame takes
extern int selfguidingframes;        // guide frames of the last self-guided exposure

// Where guiding plugs into the exposure run. Each hook is called when set;
// guiding sets them (and the availability flags) when it is built in.
struct ExposureHooks {
    bool (*wait_pass)() = nullptr;       // every pass of an exposure's wait loop; true ends the wait
    void (*field_switch)() = nullptr;    // between the first and the second field of a full-resolution read
    void (*after_readout)() = nullptr;   // once a frame has been read in full
    bool selfguiding_available = false;        // self-guiding can run in this version
    bool guider_guiding_available = false;     // guider-camera guiding can run in this version
};
extern ExposureHooks exposure_hooks;
// Plugs guiding into the run and its information window into guiding.
void install_guiding_hooks();

// What a run was asked for, read from the camera dialog's choices when it starts.
struct RunParams {
    int ms = 0;               // the first exposure in milliseconds
    int count = 1;            // frames of one exposure, summed or averaged when more than one
    bool series = false;      // five exposures, each four times as long as the one before
    bool continuous = false;  // exposures until the run is stopped
};

// How far a run has got; the stop actions end its continuous and series parts.
struct RunControl {
    bool continuous = false;  // exposures go on
    bool series = false;      // the series goes on
    int series_left = 5;      // steps of the series still to take
    int ms = 0;               // the exposure of the current step
    int left = 1;             // frames of the current exposure still to take
};
// The control of the run in progress, or of the last run once it has ended.
const RunControl& run_control();

// "HVK R4 Camera &Interface": the camera dialog, then the exposure run it asks for.
void HV_Control();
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
