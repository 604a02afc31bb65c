/*
 * Drives guiding on the main camera, the self-guiding frames and the guider camera, and runs the
 * guider information window. Each mode builds a run object and steps it; the drivers turn the
 * actions it returns into frame reads, centroid searches, mount pulses, log entries and window
 * updates, and feed back an event per action. The guider and self-guiding runs live at file scope
 * so that repeated calls of GuiderAutoGuide or SelfGuide continue where the last one yielded.
 * Correction rules read the calibration again for each correction, and the last correction
 * directions are shared by all modes.
 */
#include "guide/guiding.h"

#include <cstdio>
#include <string>
#include <utility>

#include "camera/commands.h"
#include "camera/readout.h"
#include "core/command_ids.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "core/window.h"
#include "guide/centroid.h"
#include "guide/guide_graph.h"
#include "guide/guide_log.h"
#include "guide/guide_runs.h"
#include "guide/guide_settings.h"
#include "guide/guider_bitmap.h"
#include "guide/guiding_state.h"
#include "platform/host.h"
#include "scope/mount_link.h"
#include "scope/scope_state.h"
#include "scope/telescope.h"
#include "settings/settings.h"

// Windows register these callbacks; each helper below calls its hook only when it is set, so
// guiding also runs with no window attached.
GuideWindowHooks guide_window_hooks;

namespace {
// The guider information window while one is open.
TGInfoDialog* guider_info_window = nullptr;
// The guiding graph under the guider's picture, in dialog units.
constexpr platform::Rect kGuiderGraph{0, 208, 360, 336};
// The graph kept across guider sessions; open_guider_info resets it.
GuideGraphView g_guider_graph;
// The caption of the guider information window.
char guider_info_caption[80] = "Guiding Info";
// The last guider pulse lengths with the default values, which the guider
// information window shows.
unsigned short slew_time_x = 0, slew_time_y = 0;
// What runs between two corrections (none unless set).
GuideBetweenHook g_between;
}  // namespace

// Moves the hook in; an empty one turns between_corrections into a no-op.
void set_guide_between_hook(GuideBetweenHook hook) { g_between = std::move(hook); }

namespace {

void info_open() {
    if (guide_window_hooks.open) guide_window_hooks.open();
}
void info_update() {
    if (guide_window_hooks.update) guide_window_hooks.update();
}
void info_close() {
    if (guide_window_hooks.close) guide_window_hooks.close();
}
void info_set_caption(const char* text) {
    // Copies with truncation into the fixed info_caption buffer before the caption hook reads it.
    std::snprintf(info_caption, sizeof info_caption, "%s", text);
    if (guide_window_hooks.caption) guide_window_hooks.caption();
}
// Shows the frame just read (the guide frame while tracking).
void show_frame() {
    if (guide_window_hooks.show_frame) guide_window_hooks.show_frame();
}

void guider_caption(const char* text) {
    std::snprintf(guider_info_caption, sizeof guider_info_caption, "%s", text);
    // The caption is stored even without a window, and ginfo_template uses it when one opens.
    if (guider_info_window) guider_info_window->SetCaption(guider_info_caption);
}
void guider_info_update() {
    if (guider_info_window) guider_info_window->InfoUpdate();
}

// One main-camera guide frame into the image plane.
void read_guide_frame() {
    // Points the main views at the main image plane before the guide readout fills it.
    charimageptr = reinterpret_cast<char*>(image_int);
    intimageptr = image_int;
    HV_camera_guide();
}

// One self-guiding frame into the image plane.
void read_selfguide_frame() {
    charimageptr = reinterpret_cast<char*>(image_int);
    intimageptr = image_int;
    HV_camera_selfguide();
}

// The guider views on the guider planes.
void point_guider_planes() {
    guider_image.guider3 = &image_guider_int;
    imageptr = image_guider_int;
    guider_imageptr = image_guider_int;
    charguiderimageptr = reinterpret_cast<unsigned char*>(image_guider_int);
    guider_trialptr = trial_guider_int;
    guider_darkframeptr = guider_darkframe_int;
}

void read_guider_frame() {
    HV_guider_camera_read();
    report_guider_bmp(write_guider_bmp());
}

std::string main_threshold_text() {
    return ignore_small ? "ra > 1.000 px, dec > 5.000 px, glitch > 5.000 px"
                        : "ra > 0.050 px, dec > 0.030 px, glitch > 5.000 px";
}

std::string guider_threshold_text(const GuiderCalibration& c) {
    if (c.uses_trained()) return "none (trained mode)";
    return ignore_small ? "0.300 px, glitch > 8.000 px" : "0.030 px, glitch > 8.000 px";
}

}  // namespace

// Copies the calibration into the base part of the parameters, then adds the global switches and
// the four direction letters as they are now.
MainGuideParams main_guide_params(const MainCalibration& c) {
    MainGuideParams p;
    static_cast<MainCalibration&>(p) = c;
    p.ignore_small = ignore_small;
    p.switching = switching;
    p.letters = {north_letter, south_letter, east_letter, west_letter};
    return p;
}

GuiderDefaultParams guider_default_params(const GuiderCalibration& c) {
    GuiderDefaultParams p;
    static_cast<GuiderDefaults&>(p) = c.defaults;
    p.ignore_small = ignore_small;
    p.letters = {north_letter, south_letter, east_letter, west_letter};
    return p;
}

// The trained values supply the rates, and the hysteresis comes from the defaults.
GuiderTrainedParams guider_trained_params(const GuiderCalibration& c) {
    GuiderTrainedParams p;
    static_cast<GuiderTraining&>(p) = c.trained;
    p.hystx = c.defaults.hystx;
    p.hysty = c.defaults.hysty;
    p.letters = {north_letter, south_letter, east_letter, west_letter};
    return p;
}

// Beeps before and after the pulse; a letter that direction_of does not know still beeps but moves
// nothing.
void send_guide_pulse(char dir, int ms) {
    platform::beep();
    if (const auto d = scope::direction_of(dir)) scope::mount_link().pulse(*d, ms);
    platform::beep();
}

void guiding_log_end() { guide_log_end(); }

// ---- The guide frame the main training reads ----

void GuideTelescope() {
    read_guide_frame();
    clear_messages(0);
    show_frame();
}

// ---- The drivers of the guiding runs ----

namespace {

// The directions of the last RA and Dec corrections sent to the mount, which
// the backlash terms follow. They outlast a run, as the mount's gears keep
// the side they were last driven to.
char g_last_ra = 'e', g_last_dec = 'n';

// Reads the main calibration anew for each correction, so settings changed during guiding apply
// from the next correction on.
CorrectionRule main_rule() {
    return [](int dx, int dy) {
        return main_correction(dx, dy, main_guide_params(main_calibration()), g_last_ra, g_last_dec);
    };
}

// Chooses trained or default corrections at each call, so the dialog's Use Default button takes
// effect during guiding.
CorrectionRule guider_rule() {
    return [](int dx, int dy) {
        const GuiderCalibration cal = guider_calibration();
        if (cal.uses_trained()) {
            return guider_trained_correction(dx, dy, guider_trained_params(cal), g_last_ra, g_last_dec);
        }
        return guider_default_correction(dx, dy, guider_default_params(cal), g_last_ra, g_last_dec);
    };
}

// Sends RA and then Dec, each only when that axis has a pulse to send.
void send_correction(const Correction& c) {
    if (c.ra.sent()) send_guide_pulse(c.ra.dir, c.ra.ms);
    if (c.dec.sent()) send_guide_pulse(c.dec.dir, c.dec.ms);
}

void between_corrections() {
    if (g_between) g_between();
}

// The reference and the last error are what the information windows mark and show.
void show_reference(const GuideRunBase& run) {
    // Without a reference yet, the windows keep the last marked one.
    if (!run.has_reference()) return;
    x1 = run.reference().x;
    y1_ = run.reference().y;
}
void show_error(const GuideRunBase& run) {
    x3 = run.dx();
    y3 = run.dy();
}

// The main camera's star was lost: guiding, self-guiding and tracking end.
void main_star_lost(StarPos ref) {
    guiding = 0;
    selfguiding = 0;
    tracking = 0;
    guide_log_lost(ref.fx(), ref.fy());
}

void main_correction_sent(const GuideRunBase& run, const GuideAct& a) {
    show_error(run);
    send_correction(a.correction);
    guide_log_correction(a.at.fx(), a.at.fy(), a.correction);
}

// File-scope runs stepped across calls; StartSelfGuide and StartGuiderAutoGuide replace them with
// fresh runs.
SelfGuideRun g_self({}, main_rule());
GuiderGuideRun g_guider(guider_rule());
// A step called before any start adopts the windows' marked reference instead.
bool g_self_started = false, g_guider_started = false;

// A step asked for before any start guides on the reference the windows mark.
StarPos marked_reference() { return {x1, y1_}; }

// Performs the self-guiding run's actions until it yields or ends.
GuideAct drive_self(GuideAct a) {
    using K = GuideAct::Kind;
    // Performs actions until the run yields or ends, so each SelfGuide call does one guiding step
    // and then returns control.
    for (;;) {
        GuideEvent ev;
        switch (a.kind) {
            case K::Caption: info_set_caption(a.text); break;
            case K::ReadFrame:
                read_selfguide_frame();
                // The first frame of a run also sets the flags that tell the windows a guide image
                // exists.
                if (a.first) {
                    first_selfguide = 1;
                    got_guide_image = 1;
                }
                ev.kind = GuideEvent::Kind::Frame;
                break;
            case K::ShowFrame: show_frame(); break;
            case K::UpdateInfo: info_update(); break;
            case K::Measure: {
                const Centroid c = find_centre(a.at.x, a.at.y, imageptr, cur_rad);
                record_centre(c);
                ev = GuideEvent::measured(c);
                break;
            }
            case K::Lost: main_star_lost(a.at); break;
            case K::Correct: main_correction_sent(g_self, a); break;
            case K::Between: between_corrections(); break;
            case K::Yield:
            case K::End: return a;
            default: break;
        }
        // Each event carries the dark-frame switch, so the run sees a change made between steps.
        ev.dark = selfguiding_darkframe != 0;
        a = g_self.next(ev);
        // Updates the marked reference after every step, so the windows follow a reference the run
        // has just taken.
        show_reference(g_self);
    }
}

// Performs the guider run's actions until it yields.
GuideAct drive_guider(GuideAct a) {
    using K = GuideAct::Kind;
    // Like drive_self for the guider camera; a frame is written to the display file only when the
    // action asks to show it.
    for (;;) {
        GuideEvent ev;
        switch (a.kind) {
            case K::ClearGuider: HV_autoguider_clear(); break;
            case K::ReadFrame:
                if (a.show) {
                    read_guider_frame();
                    // The first shown frame does not set guided_image, so the windows keep the
                    // pick cross until guiding frames follow.
                    if (!a.first) guided_image = 1;
                } else {
                    HV_guider_camera_read();
                }
                ev.kind = GuideEvent::Kind::Frame;
                break;
            case K::Measure: {
                // The first search is from the picked star on the guider plane,
                // the corrections' on the plane being guided.
                const Centroid c = guider_find_centre(a.at.x, a.at.y, a.first ? guider_imageptr : imageptr, cur_rad);
                record_guider_centre(c);
                ev = GuideEvent::measured(c);
                break;
            }
            case K::BeginLog: {
                const GuiderCalibration cal = guider_calibration();
                guide_log_begin(GuideLogCamera::Guider, guider_exposure, describe(cal), guider_threshold_text(cal));
                break;
            }
            case K::Caption: guider_caption(a.text); break;
            case K::UpdateInfo: guider_info_update(); break;
            case K::ClearMessages:
                clear_messages(0);
                if (a.first) got_guide_image = 1;
                break;
            case K::Lost:
                // The lost star sets the failure flag that ends Guider_Start_Standalone's loop.
                guider_guiding_failed = 1;
                guide_log_lost(a.at.fx(), a.at.fy());
                break;
            case K::Correct: {
                show_error(g_guider);
                // Only default-mode pulse lengths go to the info window's slew-time fields;
                // trained corrections leave them as they were.
                if (!guider_calibration().uses_trained()) {
                    if (a.correction.ra.corrected) slew_time_x = static_cast<unsigned short>(a.correction.ra.ms);
                    if (a.correction.dec.corrected) slew_time_y = static_cast<unsigned short>(a.correction.dec.ms);
                }
                send_correction(a.correction);
                guide_log_correction(a.at.fx(), a.at.fy(), a.correction);
                break;
            }
            case K::Between: between_corrections(); break;
            case K::Yield:
            case K::End: return a;
            default: break;
        }
        a = g_guider.next(ev);
        show_reference(g_guider);
    }
}

}  // namespace

// ---- Main-camera guiding ----

void CmStartGuide() {
    using K = GuideAct::Kind;
    // Needs a telescope and a camera (message 55) and a picked star (message 53) before anything
    // changes.
    if (telescope == 'n' || !camera().found()) {
        messages(55);
        return;
    }
    if (!picked_star) {
        messages(53);
        return;
    }
    comm_check();
    guiding = 1;
    training = 0;
    continuous = 1;
    continuous_delay = 0;
    cur_rad = star_mask;
    const StarPos in_frame = calc_guideframe();
    xcent = in_frame.x;
    ycent = in_frame.y;
    end_loop = 0;
    // A local run, so main guiding runs to its end within this call instead of yielding like the
    // others.
    MainGuideRun run(shown_centre(), main_rule());
    show_reference(run);
    guide_log_begin(GuideLogCamera::Main, exposure, describe(main_calibration()), main_threshold_text());
    bool opened = false;
    GuideAct a = run.start();
    while (!a.is(K::End)) {
        GuideEvent ev;
        switch (a.kind) {
            case K::ReadFrame:
            case K::Between:
                // A key press (or the star lost) ended guiding meanwhile.
                if (!continuous) {
                    a = run.next(GuideEvent::stopped());
                    continue;
                }
                if (a.is(K::Between)) {
                    between_corrections();
                    break;
                }
                clear_messages(0);
                read_guide_frame();
                ev = GuideEvent::frame(end_loop != 0);
                break;
            case K::Measure: {
                const Centroid c = find_centre(a.at.x, a.at.y, image_int, cur_rad);
                record_centre(c);
                ev = GuideEvent::measured(c);
                break;
            }
            case K::OpenInfo:
                // An ending info step also stops the loop through continuous and end_loop.
                if (a.ending) {
                    continuous = 0;
                    end_loop = 1;
                }
                std::snprintf(info_caption, sizeof info_caption, "%s", "Guiding Info");
                info_open();
                opened = true;
                got_guide_image = 1;
                break;
            case K::ClearMessages: clear_messages(0); break;
            case K::ShowFrame: show_frame(); break;
            case K::Lost:
                main_star_lost(a.at);
                continuous = 0;
                break;
            case K::Correct: main_correction_sent(run, a); break;
            case K::UpdateInfo: info_update(); break;
            default: break;
        }
        // A key press ends guiding even while the message line is cleared.
        ev.stop = ev.stop || end_loop != 0;
        a = run.next(ev);
        show_reference(run);
    }
    // After the run ends, the log is closed, its final message shown, the info window closed if
    // this call opened it, and the centre restored.
    continuous = 0;
    guide_log_end();
    messages(a.message);
    if (opened) info_close();
    end_loop = 0;
    focus_frame_reset();
    xcent = old_xcent;
    ycent = old_ycent;
}

// ---- Self-guiding ----

int StartSelfGuide() {
    // Returns 1 when not ready, 3 when the run already ended during its start, and 0 when guiding
    // may continue.
    imageptr = image_int;
    invalidate_window();
    if (telescope == 'n' || !camera().found()) {
        messages(55);
        return 1;
    }
    if (!picked_star) {
        messages(53);
        return 1;
    }
    comm_check();
    info_set_caption("Guiding Info - Creating Guiding Frame");
    training = 0;
    continuous_delay = 0;
    cur_rad = star_mask;
    const StarPos in_frame = calc_guideframe();
    xcent = in_frame.x;
    ycent = in_frame.y;
    end_loop = 0;
    // A fresh run replaces any earlier one, starting from the centre the windows show.
    g_self = SelfGuideRun(shown_centre(), main_rule());
    g_self_started = true;
    show_reference(g_self);
    if (drive_self(g_self.start()).is(GuideAct::Kind::End)) {
        guiding = 0;
        tracking = 0;
        return 3;
    }
    // The log begins only once the start has yielded without ending.
    guide_log_begin(GuideLogCamera::Self, selfguiding_exposure, describe(main_calibration()), main_threshold_text());
    return 0;
}

void SelfGuide() {
    if (!g_self_started) {
        g_self.adopt_reference(marked_reference());
        g_self_started = true;
    }
    // An ended step clears both flags, which stops whoever keeps calling SelfGuide.
    if (drive_self(g_self.guide()).is(GuideAct::Kind::End)) {
        selfguiding = 0;
        guiding = 0;
    }
}

void SwitchSelfGuide() {
    if (!g_self_started) {
        g_self.adopt_reference(marked_reference());
        g_self_started = true;
    }
    // The field switch gives a caption action first; the next step is then run with the dark-frame
    // switch as for other steps.
    const GuideAct a = g_self.switch_field();
    info_set_caption(a.text);
    first_selfguide = 1;
    GuideEvent ev;
    ev.dark = selfguiding_darkframe != 0;
    drive_self(g_self.next(ev));
}

// ---- Guider-camera guiding ----

int StartGuiderAutoGuide() {
    // Points the planes first, so the start's first search reads the guider plane; returns 1 when
    // not ready and 0 otherwise.
    point_guider_planes();
    if (telescope == 'n' || !camera().found()) {
        messages(55);
        return 1;
    }
    if (!guider_picked_star) {
        messages(53);
        return 1;
    }
    guider_caption("Guiding Info - Creating Guiding Frame");
    cur_rad = star_mask;
    end_loop = 0;
    g_guider = GuiderGuideRun(guider_rule());
    g_guider_started = true;
    // Starts from the picked position and the centre shown, running until the run first yields.
    drive_guider(g_guider.start({guider_pick_xcent, guider_pick_ycent}, shown_guider_centre()));
    return 0;
}

void GuiderAutoGuide() {
    // The planes are pointed again at every step, since the dialog's own handlers set imageptr
    // elsewhere.
    point_guider_planes();
    if (!g_guider_started) {
        g_guider.adopt_reference(marked_reference());
        g_guider_started = true;
    }
    drive_guider(g_guider.guide());
}

// ---- The guider information window ----

namespace {
// Builds the info window's layout; the caption comes from guider_info_caption, and the graph's
// paint area is the same rectangle the graph is drawn into.
platform::DialogTemplate ginfo_template() {
    using K = platform::ControlKind;
    platform::DialogTemplate t;
    t.resource = TGInfoDialog::kResource;
    t.caption = guider_info_caption;
    t.width = 360;
    t.height = 338;
    t.controls = {
        {-1, K::StaticText, "x", {5, 5, 15, 13}},
        {TGInfoDialog::kX, K::ReadOnlyEdit, "", {16, 4, 50, 14}},
        {-1, K::StaticText, "y", {55, 5, 65, 13}},
        {TGInfoDialog::kY, K::ReadOnlyEdit, "", {66, 4, 100, 14}},
        {-1, K::StaticText, "dx", {105, 5, 115, 13}},
        {TGInfoDialog::kDx, K::ReadOnlyEdit, "", {116, 4, 150, 14}},
        {-1, K::StaticText, "dy", {155, 5, 165, 13}},
        {TGInfoDialog::kDy, K::ReadOnlyEdit, "", {166, 4, 200, 14}},
        {-1, K::StaticText, "Slew time x axis", {5, 18, 70, 26}},
        {TGInfoDialog::kSlewX, K::ReadOnlyEdit, "", {72, 17, 110, 27}},
        {-1, K::StaticText, "Slew time y axis", {115, 18, 180, 26}},
        {TGInfoDialog::kSlewY, K::ReadOnlyEdit, "", {182, 17, 220, 27}},
        {TGInfoDialog::kStop, K::Button, "Stop Guiding", {240, 10, 300, 26}},
        {-1, K::PaintArea, "", {0, 30, 360, 250}},
        {-1, K::PaintArea, "", kGuiderGraph},
    };
    return t;
}
}  // namespace

TGInfoDialog::TGInfoDialog() : TDialog(ginfo_template()) {}

void TGInfoDialog::InfoUpdate() {
    char buf[32];
    const StarPos star = shown_guider_centre();
    // Shows whole pixels plus tenths: x 120 with xdec 7 shows "120.7".
    std::snprintf(buf, sizeof buf, "%1.1f", star.x + star.xdec * 0.1);
    SetDlgItemText(kX, buf);
    std::snprintf(buf, sizeof buf, "%1.1f", star.y + star.ydec * 0.1);
    SetDlgItemText(kY, buf);
    // The errors are kept in thousandths of a pixel: x3 of 1500 shows "1.5".
    std::snprintf(buf, sizeof buf, "%1.1f", x3 * 0.001);
    SetDlgItemText(kDx, buf);
    std::snprintf(buf, sizeof buf, "%1.1f", y3 * 0.001);
    SetDlgItemText(kDy, buf);
    std::snprintf(buf, sizeof buf, "%5d", slew_time_x);
    SetDlgItemText(kSlewX, buf);
    std::snprintf(buf, sizeof buf, "%5d", slew_time_y);
    SetDlgItemText(kSlewY, buf);
    // Stop is enabled only during stand-alone guiding, the one loop that reads the flag it clears.
    EnableControl(kStop, guider_guiding_standalone != 0);
    SetCaption(guider_info_caption);
    Invalidate();
}

void TGInfoDialog::EvCommand(int id) {
    if (id == kStop) {
        // Clearing the flag ends Guider_Start_Standalone's loop at its next check, after the
        // current step.
        guider_guiding_standalone = 0;
        InfoUpdate();
        return;
    }
    TDialog::EvCommand(id);
}

void TGInfoDialog::EvPaint(platform::DC& dc) {
    // The graph is always painted, and the picture only after a frame or a pick; the offsets 10
    // and 45 place it as in the dialog.
    g_guider_graph.Paint(dc, MapDialogRect(kGuiderGraph), guide_history_title());
    if (!guided_image && !guider_picked_star) return;
    platform::Dib dib;
    if (load_guider_picture(dib)) dc.DrawDib(10, 45, dib);
    // Before guiding frames exist the green pick cross is drawn; afterwards a blue cross with a
    // 10-pixel gap marks the reference.
    if (guider_picked_star && !guided_image) {
        const int cx = guider_pick_xcent + 10, cy = guider_pick_ycent + 45;
        dc.SelectPen({0, 255, 0});
        dc.MoveTo(cx - 20, cy);
        dc.LineTo(cx + 20, cy);
        dc.MoveTo(cx, cy - 20);
        dc.LineTo(cx, cy + 20);
        centre_it = 1;
    }
    if (guided_image && got_guide_image) {
        const int cx = x1 + 10, cy = y1_ + 45;
        dc.SelectPen({0, 0, 255});
        for (const int sgn : {-1, 1}) {
            dc.MoveTo(cx + sgn * 5, cy);
            dc.LineTo(cx + sgn * 20, cy);
            dc.MoveTo(cx, cy + sgn * 5);
            dc.LineTo(cx, cy + sgn * 20);
        }
        centre_it = 1;
    }
}

void open_guider_info() {
    // Only one window exists at a time; a second open does nothing.
    if (guider_info_window) return;
    guider_info_window = new TGInfoDialog();
    g_guider_graph.Reset();
    set_guider_graph_viewer(guider_info_window);
    guider_info_window->Create();
}

void close_guider_info() {
    if (!guider_info_window) return;
    // The graph loses its viewer before the window is destroyed and deleted.
    set_guider_graph_viewer(nullptr);
    guider_info_window->Destroy();
    delete guider_info_window;
    guider_info_window = nullptr;
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    guider_info_window, g_guider_graph};
}  // namespace
