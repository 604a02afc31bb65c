// Guiding: the drivers of the guiding runs (guide_runs.h) with the camera, the
// mount link, the windows and the guide log: main-camera guiding (Start
// Auto-Guiding), the self-guiding steps the exposure run calls, guider-camera
// guiding; and the main-camera training's commands.
#pragma once
#include <functional>

#include "guide/corrections.h"
#include "platform/dialog.h"

// The main information window ("Guiding Info") belongs to the exposure run;
// guiding opens, refreshes, re-captions and closes it through these, which
// the exposure run sets. Each is called only when set.
struct GuideWindowHooks {
    void (*open)() = nullptr;      // create and show it (caption info_caption)
    void (*update)() = nullptr;    // refresh its values and picture
    void (*caption)() = nullptr;   // take over info_caption
    void (*close)() = nullptr;     // destroy it
    void (*show_frame)() = nullptr;  // show the frame just read (the display refresh)
};
extern GuideWindowHooks guide_window_hooks;

// The inputs of the corrections: a calibration and the options in force.
MainGuideParams main_guide_params(const MainCalibration& c);
GuiderDefaultParams guider_default_params(const GuiderCalibration& c);
GuiderTrainedParams guider_trained_params(const GuiderCalibration& c);

// Sends one guide pulse of `ms` in direction `dir` by the link in use: beep,
// pulse, beep.
void send_guide_pulse(char dir, int ms);

// Command 889: exposes and reads one guide frame into the image plane and shows it.
void GuideTelescope();
// "Train Auto-Guiding" (training_loops.cpp): the main-camera training on
// plane `fredptr`; the command then clears the pick.
void CmTrainGuide();
void do_CmTrainGuide(unsigned short* fredptr);
// "Start Auto-Guiding": guides on the main camera's guide frame until a key
// press or the star is lost, then shows message 51.
void CmStartGuide();

// Self-guiding, called by the exposure run: 0 ready, 1 not possible, 3 star not found.
int StartSelfGuide();
void SelfGuide();
void SwitchSelfGuide();

// Guider-camera guiding: 0 ready, 1 not possible.
int StartGuiderAutoGuide();
void GuiderAutoGuide();

// What a guiding run does between two corrections, before its next frame:
// the place where another run may take the mount over and hand it back. None
// unless set; an empty hook removes it.
using GuideBetweenHook = std::function<void()>;
void set_guide_between_hook(GuideBetweenHook hook);

// Ends the guide log's run when one is open (the exposure run calls it when
// self-guiding or guider guiding ends).
void guiding_log_end();

// The guider information window (resource 25, caption guider_info_caption).
class TGInfoDialog : public platform::TDialog {
public:
    TGInfoDialog();
    static constexpr int kResource = 25;
    static constexpr int kX = 918;
    static constexpr int kY = 919;
    static constexpr int kDx = 920;
    static constexpr int kDy = 921;
    static constexpr int kSlewX = 922;
    static constexpr int kSlewY = 923;
    static constexpr int kStop = 924;
    void EvInitDialog() override { InfoUpdate(); }
    void EvCommand(int id) override;
    void EvPaint(platform::DC& dc) override;
    void InfoUpdate();
};
void open_guider_info();
void close_guider_info();
