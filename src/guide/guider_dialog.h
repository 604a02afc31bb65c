// The guider camera's control dialog ("Auto Guider Camera Control"):
// continuous guider frames, the guider dark frame, picking a guide star on the
// guider image, the guider training, the default and trained calibration
// values, manual telescope moves, and the start of stand-alone guiding.
#pragma once
#include <string>

#include "platform/dialog.h"

class GuiderTrainingRun;

// ---- Dialog state ----
extern int guider_darkframe_loaded;            // a guider dark frame has been taken
extern int guider_pick_star;                   // the next click on the guider image picks a star
extern int start_guider;                       // "Start Guiding" was pressed: command 890 after closing
extern int start_maincam_request;              // "Go to Main Camera" was pressed: command 12 after closing

class TGHVDialog : public platform::TDialog {
public:
    TGHVDialog();
    static constexpr int kResource = 24;
    static constexpr const char* kCaption = "Auto Guider Camera Control";
    enum : int {
        kSpin = 810, kHundredths = 811, kTenths = 812, kSeconds = 813, kValue = 814,
        kStretch = 815, kStretchValue = 816, kMouseX = 818, kMouseY = 819, kPickX = 820, kPickY = 821,
        kSelect = 822, kStart = 823, kStop = 824, kPause = 826, kMouseVal = 827, kTrain = 828,
        kStatus = 832, kUseDefault = 833,
        kDefRA = 861, kDefDec = 862, kDefRABack = 863, kDefDecBack = 864, kDefAngle = 865,
        kLatRA = 866, kLatDec = 867, kLatRABack = 868, kLatDecBack = 869, kLatAngle = 870,
        kChangeDefaults = 871, kSaveLatest = 872, kIgnoreBacklash = 873, kGoMain = 874,
        kSwapNS = 875, kSwapEW = 876, kStartGuiding = 878, kIgnoreAngle = 885,
        kMoveV = 911, kMoveH = 912, kDarkStatus = 913, kApplyDark = 914, kTakeDark = 915, kMedian = 916,
        kHelp = 9, kClose = 2,
    };
    // Where the guider picture's top-left corner is, in client pixels.
    static constexpr int kImageX = 10;
    static constexpr int kImageY = 45;

    void EvInitDialog() override { Refresh(); }
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;
    void EvPaint(platform::DC& dc) override;
    void EvLButtonUp(int x, int y) override;
    void EvRButtonUp(int x, int y) override;
    void EvMouseMove(int x, int y) override;

    // Writes every value into the controls and repaints.
    void Refresh();
    // The buttons' work, callable directly.
    void Start();
    void TakeDarkframe();
    void Train();
    void UseDefault();

private:
    // The guider training while it runs, for painting its track.
    const GuiderTrainingRun* training_run_ = nullptr;
};

// "AutoGuider Camera" (Ctrl+G): prepares and runs the dialog, then acts on its exit buttons.
void HV_Guider_Control();
// Command 890: stand-alone guider guiding.
void Guider_Start_Standalone();
// Whether a click at (x, y) of the dialog lies where a star may be picked (cur_rad from the edges).
bool guider_pick_point_ok(int x, int y);
