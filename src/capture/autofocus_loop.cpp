/*
 * Runs autofocus against the real devices by driving an AutofocusRun step machine. run_autofocus
 * first checks that no other run blocks it, that the mount link has a focuser, that the exposure
 * is short, and that the camera is ready. It then loops: each Move answer becomes a timed
 * slow-speed focuser move, and each Measure answer becomes a focus frame read into a private
 * buffer and measured. Every pass pumps the window, so a key or mouse press, the Stop button
 * (through stopit) or closing the assistant ends the loop. Afterwards it puts back
 * run_in_progress, resets the assistant's buttons, shows the outcome, notes figures and beeps.
 */
#include "capture/autofocus_loop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "camera/commands.h"
#include "camera/readout.h"
#include "camera/transport.h"
#include "capture/autofocus.h"
#include "capture/focus_assistant.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "platform/figures.h"
#include "platform/host.h"
#include "scope/mount_link.h"

namespace {

// True only while run_autofocus is inside its loop; it blocks a second run and is the only time
// stop_autofocus raises stopit.
bool g_running = false;
// Set when the Autofocus button is pressed during focus mode; take_autofocus_request reads it once
// and clears it, so each hand-over happens at most once.
bool g_requested = false;

// The frames autofocus measures: its own buffer, so the planes the user
// sees are left alone.
unsigned short g_frame[kFocusSamples];

// Lets the window live while waiting until `end`; a key or mouse-button
// press stops the run. False when stopped.
bool wait_until(std::uint32_t end) {
    for (;;) {
        if (stopit) return false;
        const std::uint32_t now = timeGetTime();
        // The difference is computed unsigned and then read as signed, so the wait stays right
        // when timeGetTime wraps: end 5 and now 4294967290 give left = 11 ms.
        const auto left = static_cast<std::int32_t>(end - now);
        if (left <= 0) return true;
        // Pumps for at most 20 ms at a time, so stopit set by any source is seen within about 20
        // ms; any press sets it.
        platform::pump([](platform::Press) { stopit = 1; }, static_cast<std::uint32_t>(std::min(left, 20)));
    }
}

// A zero wait handles pending input without blocking; the result is false once stopit is set,
// whoever set it.
bool pump_for_stop() {
    platform::pump([](platform::Press) { stopit = 1; }, 0);
    return !stopit;
}

// One timed move at the slow speed; the focuser is stopped however the wait ends.
bool timed_move(int ms) {
    scope::MountLink& link = scope::mount_link();
    // The sign of ms picks the direction (positive is In) and its magnitude is both the duration
    // passed to the link and the wait below.
    link.start_focus_for(ms > 0 ? scope::FocusDirection::In : scope::FocusDirection::Out, scope::FocusSpeed::Slow,
                         std::abs(ms));
    const bool completed = wait_until(timeGetTime() + static_cast<std::uint32_t>(std::abs(ms)));
    // Called whether the wait ran out or was cut short, so a stop never leaves the focuser moving.
    link.stop_focus();
    return completed;
}

// A focus frame of the camera dialog's exposure into g_frame, measured.
StarSize take_frame(int& gain) {
    // The readout goes where charimageptr points; it is aimed at g_frame only for this read and
    // then put back.
    char* const saved = charimageptr;
    charimageptr = reinterpret_cast<char*>(g_frame);
    show_wait_cursor();
    max_value = HV_camera_read();
    restore_cursor();
    charimageptr = saved;
    // With stretch on all images the gain is 1; otherwise it is the factor for the dialog's
    // focus_stretch (10 to 16).
    gain = max_stretch ? 1 : focus_gain_factor(focus_stretch);
    return measure_focus_frame(g_frame);
}

std::string fixed(double v, int places) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    return buf;
}

bool camera_found() {
    const CameraReady ready = camera_ready();
    // Message 50 shows the reason camera_ready gave.
    if (!ready.ready) messages(50, ready.reason.c_str());
    return ready.ready;
}

void report(const char* result, const AutofocusRun& run) {
    std::vector<platform::Figure> f{platform::Figure::Text("result", result),
                                    platform::Figure::Number("points", static_cast<double>(run.points().size()), 0),
                                    platform::Figure::Number("position", run.position(), 0)};
    // The fitted best position and its HFD are noted only when the last fit succeeded; the
    // measured hfd only after a Done, since final_hfd stays 0 otherwise.
    if (run.curve().status == VCurveStatus::Fitted) {
        f.push_back(platform::Figure::Number("best", run.curve().best_position, 0));
        f.push_back(platform::Figure::Number("fit_hfd", run.curve().best_hfd));
    }
    if (run.final_hfd() > 0) f.push_back(platform::Figure::Number("hfd", run.final_hfd()));
    if (!run.failure().empty()) f.push_back(platform::Figure::Text("reason", run.failure()));
    platform::note_figures("autofocus", f);
}

}  // namespace


void stop_autofocus() {
    // Does nothing when no run is going, so a Stop press while idle leaves stopit alone.
    if (g_running) stopit = 1;
}

void request_autofocus() {
    if (g_running) return;
    // Only focus mode hands over: the flag is set and focus mode is told to stop; any other run
    // simply ignores the request.
    if (run_in_progress) {
        // Focus mode hands over as it ends; any other run is left alone.
        if (focus_mode) {
            g_requested = true;
            stopit = 1;
        }
        return;
    }
    run_autofocus();
}

bool take_autofocus_request() {
    const bool r = g_requested;
    g_requested = false;
    return r;
}

AutofocusResult run_autofocus() {
    // A focus-mode run is the one run already in progress that autofocus may start from.
    if (g_running || (run_in_progress && !focus_mode)) return AutofocusResult::Refused;
    TFocusAssistant& assistant = open_focus_assistant();
    if (!scope::mount_link().abilities().focuser) {
        assistant.SetStatus(kAutofocusNoFocuser);
        return AutofocusResult::Refused;
    }
    // The value is checked whatever its unit, so hundredths at 150 are refused as well as any
    // minutes setting.
    if (exp_range == 'm' || exp_value >= 100) {
        assistant.SetStatus("Autofocus takes focus frames: choose an exposure below 100 seconds");
        return AutofocusResult::Refused;
    }
    if (!camera_found()) return AutofocusResult::Refused;

    // Kept and restored, so a focus mode that started autofocus still has its own flag afterwards.
    const int was_running = run_in_progress;
    run_in_progress = 1;
    g_running = true;
    // Cleared so that the stop which ended focus mode does not end this run at once.
    stopit = 0;
    assistant.EnableControl(TFocusAssistant::kAutofocus, false);
    assistant.EnableControl(TFocusAssistant::kStop, true);

    // The assistant's settings go to the run, whose constructor clamps them to usable ranges.
    AutofocusRun run(assistant.Settings());
    AutofocusAsk ask = run.start();
    AutofocusResult result = AutofocusResult::Failed;
    for (;;) {
        if (!pump_for_stop()) {
            result = AutofocusResult::Stopped;
            break;
        }
        // The assistant may have been closed meanwhile: that stops the run too.
        if (!focus_assistant()) {
            result = AutofocusResult::Stopped;
            break;
        }
        assistant.SetStatus(ask.what);
        if (ask.kind == AutofocusAsk::Kind::Move) {
            if (!timed_move(ask.ms)) {
                result = AutofocusResult::Stopped;
                break;
            }
            ask = run.moved();
        } else if (ask.kind == AutofocusAsk::Kind::Measure) {
            int gain = 1;
            const StarSize star = take_frame(gain);
            assistant.AddFrame(g_frame, star, gain, max_value);
            // The status text goes with the frame, so that when too many frames in a row miss the
            // star the run can give it as its reason.
            ask = run.frame(star.measured(), star.hfd, star_size_text(star.status));
            assistant.ShowAutofocus(&run);
        } else {
            result = ask.kind == AutofocusAsk::Kind::Done ? AutofocusResult::Done : AutofocusResult::Failed;
            break;
        }
    }

    g_running = false;
    run_in_progress = was_running;
    // The reference is used again only if the assistant still exists; if it was closed, only the
    // figures and the beep follow.
    if (focus_assistant()) {
        assistant.EnableControl(TFocusAssistant::kAutofocus, true);
        assistant.EnableControl(TFocusAssistant::kStop, false);
        switch (result) {
        case AutofocusResult::Done:
            assistant.SetStatus("Best focus " + fixed(run.position(), 0) + " ms from the start: HFD " +
                                fixed(run.final_hfd(), 2) + " px (the fit expects " + fixed(run.curve().best_hfd, 2) +
                                " px)");
            break;
        case AutofocusResult::Stopped:
            assistant.SetStatus(std::string(kAutofocusStopped) + " - the focuser stays where it is");
            break;
        // Failed shows the run's own reason; Refused never reaches here.
        default: assistant.SetStatus(run.failure()); break;
        }
    }
    // Figures are noted for every outcome, including a stop.
    report(result == AutofocusResult::Done ? "done" : result == AutofocusResult::Stopped ? "stopped" : "failed", run);
    platform::beep();
    return result;
}

void CmFocusAssistant() { open_focus_assistant(); }

void CmAutofocus() { run_autofocus(); }

// Greyed without a focuser on the telescope link, and while a run goes on.
platform::CommandState CeAutofocus() { return {scope::mount_link().abilities().focuser && !run_in_progress, false}; }

// The two File entries have labels and help text; the Internal entries have none and carry the
// assistant's Autofocus and Stop presses as commands.
std::vector<CommandEntry> focus_commands() {
    return {
        {CM_FOCUSASSISTANT, MenuId::File, 144, "Focus Assista&nt", false, CmFocusAssistant, nullptr,
         "CmFocusAssistant", "Star size of each focus frame, its history and autofocus"},
        {CM_AUTOFOCUS, MenuId::File, 146, "Autofocus", false, CmAutofocus, CeAutofocus, "CmAutofocus",
         "Step the focuser through focus, fit the V-curve and go to best focus"},
        {CM_AUTOFOCUS_REQUEST, MenuId::Internal, 147, "", false, request_autofocus, nullptr, "request_autofocus", ""},
        {CM_AUTOFOCUS_STOP, MenuId::Internal, 148, "", false, stop_autofocus, nullptr, "stop_autofocus", ""},
    };
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    g_requested, g_running};
}  // namespace
