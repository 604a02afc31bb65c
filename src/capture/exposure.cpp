#include "capture/exposure.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "calib/accumulate.h"
#include "calib/calibration.h"
#include "camera/commands.h"
#include "camera/exposure_call.h"
#include "camera/exposure_time.h"
#include "camera/readout.h"
#include "camera/readout_modes.h"
#include "camera/transport.h"
#include "capture/camera_dialog.h"
#include "capture/run_guiding.h"
#include "core/command_ids.h"
#include "core/messages.h"
#include "core/planes.h"
#include "core/run_machine.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "core/window.h"
#include "display/display.h"
#include "files/auto_save.h"
#include "files/file_commands.h"
#include "files/fits.h"
#include "guide/centroid.h"
#include "guide/guiding.h"
#include "guide/guiding_state.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "settings/settings.h"

char selfguiding_exp_range = 's';
int selfguiding_exp_value = 0;
int selfguidinghigh = 0;
int selfguiding21 = 0;
int highres21_selfguide = 0;
int focus_wait = 0;
int start_autoguidercam = 0;
int darkframes = 0;
int selfguidingframes = 0;

namespace {

void run_selfguide_end();

// The last exposure used self-guiding.
int last_selfguided = 0;

// The run in progress, its parameters, and a copy of its control that the
// steps performed for it read (the frame's read, the wait's watch).
ExposureRun* g_run = nullptr;
RunParams g_params;
RunControl g_control;

// The run's part of the stop actions: the series and continuous exposures end
// and the exposure of a series goes back to its first step.
void stop_run() {
    if (g_run) {
        g_run->stop();
        g_control = g_run->control();
    }
    if (series_exposure) exposure = g_params.ms;
}

// Whether the last frame read was dark-subtracted and flat-fielded: the
// history names only what was done to the frame shown.
bool g_dark_applied = false;
bool g_flat_applied = false;

// Progress steps of one exposure: longer exposures move the bar more often.
int progress_steps() {
    if (exp_range == 'm' || (exp_range == 's' && exp_value >= 13)) return 20;
    if (exp_range == 's' && exp_value >= 5) return 6;
    return 2;
}

bool before(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) < 0; }

// Halfway through a self-guided full-resolution exposure the first field is
// read out and kept in the trial plane; the sensor is wiped and guiding goes
// on in the first field's rows while the second field takes the second half.
// The wait starts again for that half, its progress bar from the middle.
void switch_field(RunProgress& win, ExposureWait& wait, std::uint32_t& next_step, int t) {
    switching = 1;
    switched_frame = 1;
    HV_clearvert();
    std::snprintf(info_caption, sizeof info_caption, "%s", "Guiding Info - Downloading Image");
    run_guiding::info_caption_update();
    tracking = 0;
    ExposureRequest first;
    first.mode = ReadoutMode::Field;
    first.ms = g_control.ms;
    first.field = 1;
    first.line = 0;
    first.plane = *image.fred3;
    read_frame(first);
    backup_image(*image.fred3, trial_int);
    HV_wiper();
    tracking = 1;
    SwitchSelfGuide();
    HV_clearvert();
    HV_wiper();
    clear_messages(0);
    ::progress = 128;
    win.Update();
    const std::uint32_t now = timeGetTime();
    // A stop asked for while the field was switched still ends the wait.
    wait.restart(now, end_loop ? now : now + static_cast<std::uint32_t>(g_control.ms / 2));
    next_step = now + static_cast<std::uint32_t>(g_control.ms / t);
    if (selfguiding_darkframe) selfguidingframes = 0;
    switching = 0;
}

// The watch over an exposure in seconds or minutes, as the check of its
// wait: progress, periodic clears of the vertical registers, the interlace
// beep, the field switch of self-guiding, guiding, and the stopping pump.
std::function<bool(ExposureWait&)> long_wait_check(RunProgress& win) {
    struct Watch {
        bool begun = false;
        int t = 2;
        std::uint32_t next_step = 0, next_clear = 0, half_time = 0, beep_time = 0;
        bool beeped = false;
    };
    auto watch = std::make_shared<Watch>();
    return [&win, watch](ExposureWait& wait) {
        Watch& w = *watch;
        const int ms = g_control.ms;
        if (!w.begun) {
            w.begun = true;
            w.t = progress_steps();
            const std::uint32_t start = wait.start();
            w.next_step = start + static_cast<std::uint32_t>(ms / w.t);
            w.next_clear = start + 10000;
            w.half_time = start + static_cast<std::uint32_t>(ms / 2);
            const int link_ms = camera().link_ms();
            w.beep_time = start + static_cast<std::uint32_t>(link_ms + link_ms / 50);
        }
        const std::uint32_t n = timeGetTime();
        if (highres_intl && !selfguiding && !w.beeped && !before(n, w.beep_time)) {
            platform::beep();
            w.beeped = true;
        }
        if (!before(n, w.next_clear)) {
            HV_clearvert();
            w.next_clear += 10000;
        }
        if (!before(n, w.next_step)) {
            ::progress += 256 / w.t;
            win.Update();
            w.next_step += static_cast<std::uint32_t>(ms / w.t);
        }
        if (selfguiding && switch_frame && !switched_frame && !before(n, w.half_time)) {
            switch_field(win, wait, w.next_step, w.t);
            if (end_loop) return true;
        }
        if (run_guiding::guiding_wait_pass()) {
            // Guiding ended the exposure (its star lost, or the guider failed):
            // the wait ends now, after this pass's messages.
            wait.restart(static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks));
            clear_messages(0);
            return true;
        }
        clear_messages(0);
        return end_loop != 0;
    };
}

// The check of a wait that only handles messages.
bool pump_check(ExposureWait&) {
    clear_messages(0);
    return end_loop != 0;
}

// The second exposure of the non-interlaced mode: the sensor was cleared for it.
void second_exposure(RunProgress& win) {
    ExposureRequest r;
    r.ms = g_control.ms;
    r.clear = SensorClear::None;
    if (exp_range == 's' || exp_range == 'm') {
        win.Caption("SECOND EXPOSURE");
        ::progress = 0;
        r.started = [&win] {
            win.Show();
            return true;
        };
        r.check = long_wait_check(win);
    } else {
        r.wait = g_control.ms > 1000;
        r.check = pump_check;
    }
    expose(r);
}

// The mode of the frame as the camera dialog's flags give it.
ReadoutMode frame_mode() {
    if (binned) return ReadoutMode::Binned;
    if (highres_intl) return ReadoutMode::Progressive;
    if (highres_nonintl) return ReadoutMode::Interlaced;
    if (binned21) return ReadoutMode::FastHighRes;
    return ReadoutMode::Field;
}

// Reads the frame of the current mode; false when the second exposure of the
// non-interlaced mode was stopped and the frame is not complete.
bool readout(RunProgress& win) {
    std::string caption = "READ RZ CAMERA";
    if (g_control.left >= 2) {
        caption += " (Left - " + std::to_string(g_control.left) + ")";
    } else {
        caption += binned ? " - takes 1 - 2 seconds" : " - takes 3 - 4 seconds";
    }
    win.Caption(caption);
    const bool after_selfguiding = last_selfguided && (selfguiding || selfguiding_darkframe);
    run_selfguide_end();
    if (after_selfguiding) {
        ccd_frame = switch_frame ? 2 : 1;
        if (selfguidinghigh) {
            binned = 0;
            RZ_binned();
            highres21_selfguide = selfguiding21;
        }
    } else {
        ccd_frame = highres_intl ? 1 : 3;
    }
    if (!(exp_range == 's' || exp_range == 'm')) win.Show();

    ModeReadout r;
    r.mode = frame_mode();
    r.ms = g_control.ms;
    r.plane = *image.fred3;
    r.first_field = ccd_frame;
    // The field read at half time of a switched exposure goes into the even
    // rows, under the second field read into the odd rows.
    if (r.mode != ReadoutMode::Binned && after_selfguiding && switched_frame) r.kept_field = trial_int;
    r.between_fields = [&win] {
        win.Caption("READ RZ CAMERA - Interlaced");
        return true;
    };
    r.second_exposure = [&win] {
        ccd_frame = 3;
        second_exposure(win);
        if (end_loop) return false;
        win.Caption("READ RZ CAMERA - Interlaced(2nd Exposure)");
        HV_clearvert();
        return true;
    };
    r.correct_fields = [](unsigned short*) { field_correction(); };
    return !read_mode(camera(), r).stopped;
}


// ---- The steps of a run ----

// What the shown image needs of the settings a run changes before it reads a
// frame: a run that ends before its first frame restores it, so the shown
// image, its caption and what the savers write of it stay as they were.
struct ShownImage {
    int binned_, binned21_, highres_intl_, highres_nonintl_;
    char name[sizeof image_name];
    double pixwidth, pixheight, exptime;
    long start, end;
};

ShownImage shown_image() {
    ShownImage m{binned, binned21, highres_intl, highres_nonintl, {}, FITS_Pixwidth, FITS_Pixheight, FITS_Exptime,
                 start_exp, end_exp};
    std::memcpy(m.name, image_name, sizeof m.name);
    return m;
}

void restore_shown_image(const ShownImage& m) {
    binned = m.binned_;
    binned21 = m.binned21_;
    highres_intl = m.highres_intl_;
    highres_nonintl = m.highres_nonintl_;
    RZ_binned();
    std::memcpy(image_name, m.name, sizeof image_name);
    FITS_Pixwidth = m.pixwidth;
    FITS_Pixheight = m.pixheight;
    FITS_Exptime = m.exptime;
    start_exp = m.start;
    end_exp = m.end;
}

// The camera command clears the marked stars of a merge before and after a run.
void clear_merge_marks() {
    orig_avg = 0;
    orig_x = orig_y = 0;
    merge_x = merge_y = 0;
}

// Entry: the run's flags from their idle state, the default calibration file
// names, the image plane bound.
void run_entry() {
    g_control = RunControl{};
    end_loop = 0;
    switched_frame = 0;
    switching = 0;
    pick_star = 0;
    if (!DarkFileName[0]) std::snprintf(DarkFileName, sizeof DarkFileName, "%s", "c:\\dark.def");
    if (!FlatFileName[0]) std::snprintf(FlatFileName, sizeof FlatFileName, "%s", "c:\\flat.def");
    image.fred3 = &image_int;
    darkframe_loaded = 0;
    flatfield_loaded = 0;
    last_selfguided = 0;
}

// Finds the camera when it has not been found yet; false (after saying so)
// when there is none.
bool run_connect() {
    if (!camera().found() && LoadINIFile() != 0) messages(1);
    const CameraReady ready = camera_ready();
    if (!ready.ready) messages(50, ready.reason.c_str());
    return ready.ready;
}

// The camera dialog; false when it was left without Take Photo (focus mode's
// last frame is then shown, and the guider camera opened when asked for).
bool run_dialog() {
    clear_merge_marks();
    no_images = 1;
    set_focus_mode_runner(focus_mode_run);
    THVDialog dialog;
    if (dialog.Execute() == 1) return true;
    if (focus_mode) {
        show_wait_cursor();
        image_prepare();
        restore_cursor();
        focus_mode = 0;
    }
    if (start_autoguidercam) {
        start_autoguidercam = 0;
        send_command(CM_GUIDERCAMERA);
    }
    return false;
}

// Set-up of the run: geometry, pixel size, exposure lengths, the switch to
// two exposures when the field transfer is longer than the exposure.
void run_setup() {
    RZ_binned();
    stopit = 1;
    focus_mode = 0;
    FITS_Pixwidth = binned ? 0.0232 : 0.0116;
    FITS_Pixheight = binned ? 0.0224 : 0.0112;
    image.fred3 = &image_int;
    undo.fred3 = &undo_int;
    exposure = exposure_ms(exp_value, exp_range);
    selfguiding_exposure =
        selfguiding_darkframe ? 100 : exposure_ms(selfguiding_exp_value, selfguiding_exp_range, ExposureUnits::UpToSeconds);
    if (highres_intl &&
        mode_for_exposure(ReadoutMode::Progressive, exposure, camera().link_ms()) == ReadoutMode::Interlaced) {
        highres_intl = 0;
        highres_nonintl = 1;
    }
    FITS_Exptime = 0;
    show_wait_cursor();
    std::snprintf(image_name, sizeof image_name, "%s", "RZ Camera Image");
}

// Second `i` of the count-down of `total` seconds before the first exposure,
// one beep a second.
void run_start_delay(RunProgress& win, int i, int total) {
    if (i == 0) {
        ::progress = 0;
        win.Show();
    }
    if (i < total) {
        win.Caption("EXPOSURE DELAY (Left - " + std::to_string(total - i) + ")");
        one_sec_delay(1);
        ::progress += 255 / total;
        win.Update();
        platform::beep();
    }
    if (i + 1 >= total) {
        win.Destroy();
        ::progress = 0;
    }
}

// Self-guiding and guider guiding start before the wait of an exposure.
void run_guiding_start(RunProgress& win) {
    run_guiding::selfguide_lost = false;
    if (selfguiding) {
        got_guide_image = 0;
        first_selfguide = 1;
        imageptr = *image.fred3;
        selfguidingframes = 0;
        std::snprintf(info_caption, sizeof info_caption, "%s",
                      selfguiding_darkframe ? "Guiding Info - Darkframe in Progress" : "Guiding Info - Checking Telescope");
        run_guiding::info_open();
        last_selfguided = 1;
        if (!selfguiding_darkframe) {
            // The guide frames are read in the camera mode of the self-guided exposure.
            if (selfguidinghigh && binned) {
                binned = 0;
                highres_intl = 1;
                RZ_binned();
            } else if (!selfguidinghigh && !binned) {
                binned = 1;
                binned21 = 0;
                highres_intl = 0;
                highres_nonintl = 0;
                RZ_binned();
            }
            if (StartSelfGuide() != 0) {
                run_guiding::info_close();
                win.Destroy();
                selfguiding = 0;
                end_loop = 1;
                g_control.left = 0;
                return;
            }
        }
        HV_wiper();
    }
    if (guider_guiding && !run_guiding::guider_started) {
        guider_guiding_failed = 0;
        open_guider_info();
        guider_image.guider3 = &image_guider_int;
        guider_imageptr = image_guider_int;
        charguiderimageptr = reinterpret_cast<unsigned char*>(image_guider_int);
        guider_darkframeptr = guider_darkframe_int;
        run_guiding::guider_started = true;
        if (StartGuiderAutoGuide() != 0) {
            continuous = 0;
            end_loop = 1;
            close_guider_info();
        }
    }
}

// Self-guiding ends with the exposure's wait: the guide frame is no longer
// followed and the information window goes.
void run_selfguide_end() {
    if (!last_selfguided || !(selfguiding || selfguiding_darkframe || info_window)) return;
    tracking = 0;
    selfguiding = 0;
    run_guiding::info_close();
    selfguiding_darkframe = 0;
    guiding_log_end();
}

// Guider guiding stops after the last exposure of a run.
void run_guider_stop(bool last) {
    if (!run_guiding::guider_started || !last) return;
    guider_guiding = 0;
    run_guiding::guider_started = false;
    close_guider_info();
    guiding_log_end();
}

// One exposure: clears the camera and waits the exposure out (a stop asked for
// between exposures drops it at once).
void run_expose(RunProgress& win) {
    if (g_control.continuous) {
        FITS_Exptime = g_control.ms / 1000.0;
        start_exp = static_cast<long>(platform::calendar_now());
    } else {
        FITS_Exptime += g_control.ms / 1000.0;
    }
    std::string caption = "EXPOSURE UNDERWAY";
    if (g_control.left >= 2) caption += " (Left - " + std::to_string(g_control.left) + ")";
    win.Caption(caption);
    ::progress = 0;

    clear_messages(0);
    ExposureRequest r;
    r.ms = g_control.ms;
    const bool long_range = exp_range == 's' || exp_range == 'm';
    r.started = [&win, long_range] {
        EchoCCD();
        run_guiding_start(win);
        if (end_loop) return false;
        if (long_range) win.Show();
        return true;
    };
    if (long_range) {
        r.check = long_wait_check(win);
    } else {
        r.wait = g_control.ms >= 1000;
        r.clears = WaitClears::AfterEachSleep;
    }
    expose(r);
    if (run_guiding::selfguide_lost) {
        run_guiding::info_close();
        win.Destroy();
        guiding_log_end();
        messages(57);
    }
    if (selfguiding_darkframe) selfguidingframes = darkframes;
}

// Dark subtraction, flat fielding and accumulation onto `a` of a frame that
// was read in full (even when a stop arrived while it was being read); false
// when the accumulation lost its star (the picture ends with this frame).
bool run_calibrate_and_accumulate(bool read, bool accumulate, AccumulationRef& a) {
    if (read && darkframe_remove) {
        image.fred3 = &image_int;
        undo.fred3 = &undo_int;
        const short r = auto_remove(darkframe_loaded, DarkFileName, reinterpret_cast<char*>(undo_int), image_int,
                                    undo_int);
        if (r == kCalibCannotOpen) messages(3);
        else if (r == kCalibNotAccepted) messages(4);
        else darkframe_loaded = 1;
        g_dark_applied = r == kCalibDone;
    } else if (read) {
        g_dark_applied = false;
    }
    if (read && flatfield_remove) {
        image.fred3 = &image_int;
        save.fred3 = &save_int;
        const short r = auto_flatfield(flatfield_loaded, FlatFileName, reinterpret_cast<char*>(save_int), image_int,
                                       save_int);
        if (r == kCalibCannotOpen) messages(5);
        else if (r == kCalibNotAccepted) messages(6);
        else flatfield_loaded = 1;
        g_flat_applied = r == kCalibDone;
    } else if (read) {
        g_flat_applied = false;
    }
    if (read && accumulate && !continuous && !last_selfguided) {
        const short r = slew_sum_alt ? slew_accumulate(image_int, trial_int, a.orig_x, a.orig_y, a.merge_x, a.merge_y,
                                                       a.orig_max, a.orig_avg)
                                     : track_accumulate(image_int, trial_int, a.orig_x, a.orig_y, a.merge_x, a.merge_y,
                                                        a.orig_max, a.orig_avg);
        if (r == kAccumLost) {
            messages(33);
            return false;
        }
        if (r == kAccumNoStar) {
            messages(34);
            return false;
        }
    }
    return true;
}

// The pause between continuous exposures, in minutes, with its progress in 16 steps.
void run_continuous_pause(RunProgress& win) {
    win.Caption("Pause between exposures");
    ::progress = 0;
    win.Show();
    const std::uint32_t start = timeGetTime();
    const std::uint32_t span = static_cast<std::uint32_t>(continuous_delay) * 60000u;
    ticks = start;
    endticks = start + span;
    int step = 0;
    while (before(static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(endticks))) {
        clear_messages(0);
        ticks = timeGetTime();
        const std::uint32_t gone = static_cast<std::uint32_t>(ticks) - start;
        const int due = static_cast<int>(static_cast<std::uint64_t>(gone) * 16 / span);
        if (due > step && step < 16) {
            step = due > 16 ? 16 : due;
            ::progress = step * 16;
            win.Update();
        }
    }
    win.Destroy();
}

// The picked star becomes the star followed again.
void restore_picked_star() {
    pick_star_small = pick_small;
    xcent = pick_xcent;
    ycent = pick_ycent;
}

// End of the run: the series message, the star and merge references reset.
void run_end() {
    if (series_exposure) {
        messages(50, "Exposure Series Completed");
        exposure = g_params.ms;
    }
    if (picked_star) {
        restore_picked_star();
    } else {
        picked_star = 0;
    }
    clear_merge_marks();
    xcent = old_xcent;
    ycent = old_ycent;
    if (!guider_guiding_standalone && !run_guiding::guider_started) {
        x1 = old_xcent;
        y1_ = old_ycent;
    }
    run_guider_stop(true);
    run_selfguide_end();
    first_selfguide = 1;
    switched_frame = 0;
    selfguidinghigh = 0;
    restore_cursor();
}

// The run's parameters from the dialog's choices.
RunParams dialog_params() {
    return RunParams{exposure,   no_images, series_exposure != 0, continuous != 0, exposure_delay != 0,
                     pause_secs, continuous_delay};
}

// A wait of `ms` for a machine the run handed over to, pumping; a stop ends
// it. False when it was stopped.
bool stopping_wait(int ms) {
    const std::uint32_t end = timeGetTime() + static_cast<std::uint32_t>(ms);
    while (!end_loop && before(timeGetTime(), end)) clear_messages(0);
    return !end_loop;
}

// Performs the exposure run's actions with the camera, the progress window
// and the stopping pump. The run proper, with its part of the stop actions,
// begins after the count-down.
class ExposurePump final : public RunPerformer {
public:
    ExposurePump(ExposureRun& run, RunProgress& win) : run_(run), win_(win) {}

    RunEvent perform(const RunAction& a) override {
        using K = RunAction::Kind;
        using E = RunEvent::Kind;
        if (run_.handing_over()) return perform_other(a);
        if (!running_ && !(a.kind == K::Step && a.step == ExposureRun::Delay)) {
            running_ = true;
            total_images = run_.params().count;
            run_stop_hook = stop_run;
        }
        g_control = run_.control();
        switch (a.kind) {
        case K::Expose:
            run_expose(win_);
            // Self-guiding that failed to start drops the exposure's frames.
            return {E::Exposed, g_control.left != 0};
        case K::Read: {
            run_guider_stop(run_.last_exposure());
            const bool read = !end_loop && readout(win_);
            clear_messages(0);
            imageptr = *image.fred3;
            return {E::FrameRead, read};
        }
        case K::Show:
            CmShowImage();
            return {E::Shown};
        case K::Wait:
            return {E::TimePassed, one_sec_delay(a.ms / 1000) == 0};
        case K::Step:
            return {E::StepDone, step(a.step)};
        case K::Done:
            break;
        }
        return {};
    }

private:
    bool step(int s) {
        switch (s) {
        case ExposureRun::Delay:
            run_start_delay(win_, run_.delay_second(), run_.params().delay_seconds);
            if (run_.delay_second() + 1 >= run_.params().delay_seconds) {
                g_params = dialog_params();
                run_.retake_params(g_params);
            }
            return true;
        case ExposureRun::Picture:
            if (run_.new_series_step()) FITS_Exptime = 0;   // the step's FITS files carry its own time
            switched_frame = 0;
            start_exp = static_cast<long>(platform::calendar_now());
            return true;
        case ExposureRun::Calibrate: {
            const bool kept = run_calibrate_and_accumulate(run_.frame_read(), run_.accumulating(), run_.accumulation());
            win_.Destroy();
            focus_stretch_only = 0;
            return kept;
        }
        case ExposureRun::Pause:
            run_continuous_pause(win_);
            return true;
        case ExposureRun::NextFrame:
            if (last_selfguided) {
                got_guide_image = 0;
                first_selfguide = 1;
                selfguidingframes = 0;
                selfguiding = 1;
                switched_frame = 0;
                switching = 0;
            }
            if (picked_star) restore_picked_star();
            return true;
        case ExposureRun::PictureEnd:
            if (g_control.continuous && picked_star) restore_picked_star();
            if (g_control.series) exposure = g_control.ms;
            return true;
        default:
            return false;
        }
    }

    // The actions of the machine the run handed over to between two frames:
    // waits and showing the image.
    RunEvent perform_other(const RunAction& a) {
        using K = RunAction::Kind;
        using E = RunEvent::Kind;
        switch (a.kind) {
        case K::Wait:
            return {E::TimePassed, stopping_wait(a.ms)};
        case K::Show:
            CmShowImage();
            return {E::Shown};
        case K::Expose:
            return {E::Exposed, false};
        case K::Read:
            return {E::FrameRead, false};
        case K::Step:
        case K::Done:
            break;
        }
        return {E::StepDone, false};
    }

    ExposureRun& run_;
    RunProgress& win_;
    bool running_ = false;
};

}  // namespace

const RunControl& run_control() { return g_control; }

void CmShowImage() {
    end_exp = static_cast<long>(platform::calendar_now());
    for (int i = 0; i < 15; ++i) process_info[i][0] = '\0';
    int entry = 0;
    if (darkframe_remove && g_dark_applied) std::snprintf(process_info[entry++], 40, "%s", "Dark Frame Subtracted");
    if (flatfield_remove && g_flat_applied) std::snprintf(process_info[entry], 40, "%s", "Flatfield Applied");
    restore_cursor();
    image_prepare();
    if (auto_save_fits) CmSaveAsFits();
}

void HV_Control() { HV_Control_between(nullptr); }

void HV_Control_between(RunMachine* between_frames) {
    install_guiding_hooks();
    run_guiding::guider_started = false;
    run_entry();
    if (!run_connect()) return;
    const ShownImage before = shown_image();
    if (!run_dialog()) return;
    run_setup();
    run_in_progress = 1;

    g_params = dialog_params();
    ExposureRun run(g_params, StopToken(&end_loop));
    run.set_between_frames(between_frames);
    RunProgress win;
    ExposurePump pump(run, win);
    g_run = &run;
    run_pump(run, pump);
    g_control = run.control();
    g_run = nullptr;

    if (run.frames_read() == 0) restore_shown_image(before);
    run_end();
    run_stop_hook = nullptr;
    run_in_progress = 0;
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    darkframes, focus_wait, highres21_selfguide, last_selfguided, selfguiding21,
    selfguiding_exp_range, selfguiding_exp_value, selfguidingframes, selfguidinghigh,
    start_autoguidercam, g_dark_applied, g_flat_applied, g_params, g_control};
}  // namespace
