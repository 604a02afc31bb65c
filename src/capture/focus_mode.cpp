// Focus mode: repeated focus frames from the camera dialog's Start button.
#include "capture/autofocus_loop.h"
#include "capture/camera_dialog.h"
#include "capture/exposure.h"
#include "capture/focus_assistant.h"
#include "capture/focus_run.h"
#include "camera/readout.h"
#include "core/messages.h"
#include "core/run_machine.h"
#include "core/state.h"
#include "display/display.h"
#include "platform/host.h"
#include "settings/settings.h"

namespace {

// Performs focus mode's actions with the camera, the dialog and the focus assistant.
class FocusPump final : public RunPerformer {
public:
    explicit FocusPump(THVDialog& dialog) : dialog_(dialog) {}

    // Carries out each action that FocusModeRun asks for and returns the event that run_pump feeds
    // back into the run's next().
    RunEvent perform(const RunAction& a) override {
        using K = RunAction::Kind;
        using E = RunEvent::Kind;
        switch (a.kind) {
        case K::Read:
            show_wait_cursor();
            // The Max Value returned by the read is kept until Show passes it to the assistant
            // with the frame.
            max_value = HV_camera_read();
            restore_cursor();
            return {E::FrameRead};
        case K::Show:
            // The assistant may have been closed, and then only the dialog shows the frame. The
            // gain is 1 under max_stretch, otherwise the focus stretch's factor.
            if (TFocusAssistant* assistant = focus_assistant()) {
                assistant->AddFrame(image_int, measure_focus_frame(image_int),
                                    max_stretch ? 1 : focus_gain_factor(focus_stretch), max_value);
            }
            dialog_.Refresh();
            image_prepare();
            dialog_.Invalidate();
            return {E::Shown};
        case K::Wait:
            // The pause always runs its full length, since nothing checks stopit while sleeping.
            platform::sleep_until(timeGetTime() + static_cast<std::uint32_t>(a.ms));
            return {E::TimePassed};
        case K::Step:
            return {E::StepDone, step(a.step)};
        // Expose and Done are not focus-mode actions. They fall through to a StepDone that is not
        // ok.
        case K::Expose:
        case K::Done:
            break;
        }
        return {E::StepDone, false};
    }

private:
    // Returns the step's ok flag. Only Ask can return false because of the user, and an unknown
    // step also returns false.
    static bool step(int s) {
        switch (s) {
        case FocusModeRun::Poll:
            // A left button pressed while focus mode pumps ends it.
            platform::pump([](platform::Press p) {
                // Sets stopit, the flag the run's StopToken was given, so the run ends at its next
                // stop check.
                if (p == platform::Press::LeftButton) stopit = 1;
            }, 0);
            return true;
        case FocusModeRun::Beep:
            platform::beep();
            return true;
        case FocusModeRun::Ask:
            if (platform::message_box("Press OK to take next frame or Cancel to stop focus mode",
                                      "HVK_R2 - Focus Mode", platform::Buttons::OkCancel) == platform::IDCANCEL) {
                stopit = 1;
                return false;
            }
            return true;
        default:
            return false;
        }
    }

    THVDialog& dialog_;
};

}  // namespace

void focus_mode_run(THVDialog& dialog) {
    imageptr = *image.fred3;
    image.fred3 = &image_int;
    charimageptr = reinterpret_cast<char*>(image_int);
    stopit = 0;
    // A minutes exposure or a value of 100 or more ends here without starting focus mode. The
    // image pointers have already been switched and stopit cleared by this point.
    if (exp_range == 'm' || exp_value >= 100) return;
    focus_mode = 1;
    run_in_progress = 1;
    // The focus assistant shows each frame's star size beside the dialog.
    open_focus_assistant_from_camera_dialog(dialog);
    if (TFocusAssistant* a = focus_assistant()) a->ShowAutofocus(nullptr);   // the history again
    // focus_wait and focus_delay are passed by reference, so the user's changes during the run
    // apply as each frame ends.
    FocusModeRun run(focus_wait, focus_delay, StopToken(&stopit));
    FocusPump pump(dialog);
    run_pump(run, pump);
    // run_in_progress is cleared before the autofocus request is honoured, so run_autofocus starts
    // with no run in progress.
    run_in_progress = 0;
    // The assistant's Autofocus button was pressed during focus mode.
    if (take_autofocus_request() && !quit_after_run) run_autofocus();
}

