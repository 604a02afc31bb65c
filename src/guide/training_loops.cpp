#include "guide/training_loops.h"

#include <cstdio>
#include <string>

#include "camera/camera.h"
#include "camera/readout.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window.h"
#include "guide/centroid.h"
#include "guide/guide_log.h"
#include "guide/guide_settings.h"
#include "guide/guider_bitmap.h"
#include "guide/guiding.h"
#include "guide/guiding_state.h"
#include "platform/host.h"
#include "scope/mount_link.h"
#include "scope/scope_state.h"
#include "scope/telescope.h"
#include "settings/settings.h"

namespace {

// The first main-camera training since start wakes the relays.
int fst_run = 1;

// The letter the link sends for a direction, after the swap options.
char letter_for(scope::Direction d) {
    switch (d) {
        case scope::Direction::North: return north_letter;
        case scope::Direction::South: return south_letter;
        case scope::Direction::East: return east_letter;
        case scope::Direction::West: return west_letter;
    }
    return north_letter;
}

// One training pulse through the mount link, in the direction the swap
// options make of `d`.
void training_pulse(scope::Direction d, int ms) {
    if (const auto to = scope::direction_of(letter_for(d))) scope::mount_link().pulse(*to, ms);
}

// One search's outcome: whether the routine succeeded and the star's position
// (whole pixels and tenths). A search that finds no new centroid leaves the
// last one known.
struct Search {
    bool ok = false;
    StarAt at;
    int xdec = 0, ydec = 0;
    double x() const { return at.x + xdec * 0.1; }
    double y() const { return at.y + ydec * 0.1; }
};

// The main camera's centroid on `plane` (the guide frame while training).
Search main_search(StarAt from, const unsigned short* plane, const Search& last) {
    const Centroid c = find_centre(from.x, from.y, plane, cur_rad);
    record_centre(c);
    if (c.status == CentroidStatus::Found) return {true, {c.x, c.y}, c.xdec, c.ydec};
    Search kept = last;
    kept.ok = c.status == CentroidStatus::Nothing;
    return kept;
}

// The guider camera's centroid on its plane.
Search guider_search(StarAt from, const unsigned short* plane, const Search& last) {
    const Centroid c = guider_find_centre(from.x, from.y, plane, cur_rad);
    record_guider_centre(c);
    if (c.status != CentroidStatus::Outside) return {true, {c.x, c.y}, c.xdec, c.ydec};
    Search kept = last;
    kept.ok = false;
    return kept;
}

StarAt plus(StarAt a, StarAt b) { return {a.x + b.x, a.y + b.y}; }

}  // namespace

// ---- Main camera ----

void do_CmTrainGuide(unsigned short* fredptr) {
    if (telescope == 'n' || !camera().found() || !picked_star) {
        messages(53);
        return;
    }
    comm_check();
    if (scope::mount_link().abilities().wake_before_first_training && fst_run) {
        // The first training after start wakes the socket's relays once each way.
        fst_run = 0;
        for (const char d : {north_letter, south_letter, east_letter, west_letter}) {
            if (const auto to = scope::direction_of(d)) scope::mount_link().pulse(*to, 50);
        }
    }
    // The guide frame around the picked star gives the star's place in it.
    const StarPos in_frame = calc_guideframe();
    xcent = in_frame.x;
    ycent = in_frame.y;
    guiding = 1;
    training = 1;
    continuous = 0;
    cur_rad = star_mask;
    const MainCalibration before = main_calibration();
    guide_log_begin(GuideLogCamera::TrainMain, exposure, describe(before),
                    "training time " + std::to_string(slewdefault) + " s");

    MainTrainingRun run(slewdefault, before.hystx, before.hysty);
    Search last{true, {xcent, ycent}};
    TrainingAsk ask = run.start(last.at);
    while (ask.pulse()) {
        training_pulse(ask.dir, ask.ms);
        // Command 889's work, run here directly: the same frame is read and
        // shown whether or not a main window is there to route the command.
        GuideTelescope();
        const Search first = main_search(ask.search, fredptr, last);
        const Search second = main_search(plus(first.at, ask.second_offset), fredptr, first);
        // The main training works in whole pixels of the guide frame.
        guide_log_step(second.at.x, second.at.y, letter_for(ask.dir), ask.ms);
        last = second;
        ask = run.next(second.ok, second.at);
    }

    if (ask.kind == TrainingAsk::Kind::Done) {
        const MainTraining& t = run.figures();
        char buf[120];
        std::snprintf(buf, sizeof buf, "slewx = %5d, slewy = %5d\nbacklashx = %5d, backlashy = %5d", t.slewx,
                      t.slewy, t.backlashx, t.backlashy);
        messages(50, buf);
        const MainCalibration after = trained_main_calibration(before, t);
        set_main_calibration(after);
        SaveINIFile(ini_file);
        guide_log_result("trained: " + describe(after));
    } else {
        guide_log_result("unchanged (training aborted): " + describe(before));
    }
    guide_log_end();
    training = 0;
    guiding = 0;
    tracking = 0;
    if (picked_star) {
        pick_star_small = pick_small;
        xcent = pick_xcent;
        ycent = pick_ycent;
    }
}

void CmTrainGuide() {
    image.fred3 = &image_int;
    do_CmTrainGuide(image_int);
    // The guide frame moved with the star: a new star must be picked before
    // guiding, and the window must no longer mark the old pick.
    picked_star = 0;
    end_loop = 0;
    invalidate_window();
}

// ---- Guider camera ----

bool run_guider_training(GuiderTrainingRun& run, const GuiderTrainingView& view) {
    const int g = guider_slewdefault;
    const GuiderCalibration before = guider_calibration();
    guide_log_begin(GuideLogCamera::TrainGuider, guider_exposure, "training time unit " + std::to_string(g) + " s",
                    "none");
    Search last{true, {guider_pick_xcent, guider_pick_ycent}};
    TrainingAsk ask = run.start(last.at);
    while (ask.pulse()) {
        if (ask.pause_ms > 0) {
            view.caption(ask.pause_what);
            platform::sleep_until(timeGetTime() + static_cast<std::uint32_t>(ask.pause_ms));
        }
        view.caption(ask.what);
        training_pulse(ask.dir, ask.ms);
        platform::sleep_until(timeGetTime() + 200);
        HV_autoguider_clear();
        HV_guider_camera_read();
        report_guider_bmp(write_guider_bmp());
        const Search first = guider_search(ask.search, guider_imageptr, last);
        const Search second = guider_search(plus(first.at, ask.second_offset), guider_imageptr, first);
        last = second;
        const TrainingAsk given = ask;
        ask = run.next(second.ok, second.at);
        guide_log_step(second.x(), second.y(), letter_for(given.dir), given.ms);
        if (!second.ok) break;
        view.refresh();
    }

    const bool completed = ask.kind == TrainingAsk::Kind::Done;
    if (completed) {
        GuiderCalibration after = before;
        after.trained = run.figures();
        after.has_trained = true;
        after.use_trained = true;
        set_guider_calibration(after);
        const GuiderTraining& t = after.trained;
        char buf[400];
        std::snprintf(buf, sizeof buf,
                      "slew RA = %5d,%5d, %5d\nslew Dec = %5d, %5d, %5d\nbacklash RA = %5d, %5d, %5d\n"
                      "backlash Dec = %5d, %5d, %5d\nTheta = %.3f",
                      t.RA_x, t.RA_y, t.RA_rate, t.Dec_x, t.Dec_y, t.Dec_rate, t.RA_backx, t.RA_backy,
                      t.RA_backlash, t.Dec_backx, t.Dec_backy, t.Dec_backlash, static_cast<double>(t.theta));
        messages(50, buf);
        SaveINIFile(ini_file);
        guide_log_result(describe(t) + "; guiding uses " + describe(after));
    } else {
        guide_log_result("unchanged (training aborted): " + describe(before));
    }
    guide_log_end();
    return completed;
}
