// Focus mode: repeated focus frames from the camera dialog's Start button.
#include "capture/autofocus_loop.h"
#include "capture/camera_dialog.h"
#include "capture/exposure.h"
#include "capture/focus_assistant.h"
#include "camera/readout.h"
#include "core/messages.h"
#include "core/state.h"
#include "display/display.h"
#include "platform/host.h"
#include "settings/settings.h"

void focus_mode_run(THVDialog& dialog) {
    imageptr = *image.fred3;
    image.fred3 = &image_int;
    charimageptr = reinterpret_cast<char*>(image_int);
    stopit = 0;
    if (exp_range == 'm' || exp_value >= 100) return;
    focus_mode = 1;
    run_in_progress = 1;
    // The focus assistant shows each frame's star size beside the dialog.
    open_focus_assistant_from_camera_dialog();
    if (TFocusAssistant* a = focus_assistant()) a->ShowAutofocus(nullptr);   // the history again
    // A left button pressed while focus mode pumps ends it.
    auto pump = [] {
        platform::pump([](platform::Press p) {
            if (p == platform::Press::LeftButton) stopit = 1;
        }, 0);
    };
    while (!stopit) {
        pump();
        if (stopit) break;
        show_wait_cursor();
        max_value = HV_camera_read();
        restore_cursor();
        if (TFocusAssistant* a = focus_assistant()) {
            a->AddFrame(image_int, measure_focus_frame(image_int), max_stretch ? 1 : focus_gain_factor(focus_stretch));
        }
        dialog.Refresh();
        image_prepare();
        dialog.Invalidate();

        pump();
        if (stopit) break;
        platform::beep();
        if (focus_wait) {
            if (platform::message_box("Press OK to take next frame or Cancel to stop focus mode",
                                      "HVK_R2 - Focus Mode", platform::Buttons::OkCancel) == platform::IDCANCEL) {
                stopit = 1;
            }
        } else if (focus_delay) {
            platform::sleep_until(timeGetTime() + 1000);
        }
    }
    run_in_progress = 0;
    // The assistant's Autofocus button was pressed during focus mode.
    if (take_autofocus_request() && !quit_after_run) run_autofocus();
}

