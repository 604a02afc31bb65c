#include "guide/guiding.h"

#include <cstdio>
#include <string>

#include "camera/commands.h"
#include "camera/readout.h"
#include "core/command_ids.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window.h"
#include "guide/centroid.h"
#include "guide/guide_graph.h"
#include "guide/guide_log.h"
#include "guide/guide_settings.h"
#include "guide/guider_bitmap.h"
#include "guide/guiding_state.h"
#include "platform/host.h"
#include "scope/mount_link.h"
#include "scope/scope_state.h"
#include "scope/telescope.h"
#include "settings/settings.h"

GuideWindowHooks guide_window_hooks;
TGInfoDialog* guider_info_window = nullptr;

namespace {
// The guiding graph under the guider's picture, in dialog units.
constexpr platform::Rect kGuiderGraph{0, 208, 360, 336};
GuideGraphView g_guider_graph;
}  // namespace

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
    std::snprintf(info_caption, sizeof info_caption, "%s", text);
    if (guide_window_hooks.caption) guide_window_hooks.caption();
}
// Shows the frame just read (the guide frame while tracking).
void show_frame() {
    if (guide_window_hooks.show_frame) guide_window_hooks.show_frame();
}

void guider_caption(const char* text) {
    std::snprintf(guider_info_caption, sizeof guider_info_caption, "%s", text);
    if (guider_info_window) guider_info_window->SetCaption(guider_info_caption);
}
void guider_info_update() {
    if (guider_info_window) guider_info_window->InfoUpdate();
}

// One main-camera guide frame into the image plane.
void read_guide_frame() {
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

MainGuideParams main_guide_params(const MainCalibration& c) {
    MainGuideParams p;
    static_cast<MainCalibration&>(p) = c;
    p.ignore_small = ignore_small;
    p.switching = switching;
    p.letters = {n, s, e, w};
    return p;
}

GuiderDefaultParams guider_default_params(const GuiderCalibration& c) {
    GuiderDefaultParams p;
    static_cast<GuiderDefaults&>(p) = c.defaults;
    p.ignore_small = ignore_small;
    p.letters = {n, s, e, w};
    return p;
}

GuiderTrainedParams guider_trained_params(const GuiderCalibration& c) {
    GuiderTrainedParams p;
    static_cast<GuiderTraining&>(p) = c.trained;
    p.hystx = c.defaults.hystx;
    p.hysty = c.defaults.hysty;
    p.letters = {n, s, e, w};
    return p;
}

void send_guide_pulse(char dir, int ms) {
    platform::beep();
    if (const auto d = scope::direction_of(dir)) scope::mount_link().pulse(*d, ms);
    platform::beep();
}

int guide_telescope(unsigned short* fredptr) {
    if (find_centre(x1, y1_, fredptr, cur_rad) != 0 || !centre_star_seen()) {
        guiding = 0;
        selfguiding = 0;
        tracking = 0;
        guide_log_lost(x1 + x1dec * 0.1, y1_ + y1dec * 0.1);
        return 3;
    }
    x3 = guide_error(x1, x1dec, xcent, xcentdec);
    y3 = guide_error(y1_, y1dec, ycent, ycentdec);
    const Correction c = main_correction(x3, y3, main_guide_params(main_calibration()), lastslewx, lastslewy);
    if (c.ra.sent()) send_guide_pulse(c.ra.dir, c.ra.ms);
    if (c.dec.sent()) send_guide_pulse(c.dec.dir, c.dec.ms);
    guide_log_correction(xcent + xcentdec * 0.1, ycent + ycentdec * 0.1, c);
    return 0;
}

int guider_guide_telescope(unsigned short* /*fredptr*/) {
    if (guider_find_centre(x1, y1_, imageptr, cur_rad) != 0 || !centre_star_seen()) {
        guider_guiding_failed = 1;
        guide_log_lost(x1 + x1dec * 0.1, y1_ + y1dec * 0.1);
        return 3;
    }
    x3 = guide_error(x1, x1dec, guider_xcent, guider_xcentdec);
    y3 = guide_error(y1_, y1dec, guider_ycent, guider_ycentdec);
    const GuiderCalibration cal = guider_calibration();
    Correction c;
    if (cal.uses_trained()) {
        c = guider_trained_correction(x3, y3, guider_trained_params(cal), lastslewx, lastslewy);
    } else {
        c = guider_default_correction(x3, y3, guider_default_params(cal), lastslewx, lastslewy);
        if (c.ra.corrected) slew_time_x = static_cast<unsigned short>(c.ra.ms);
        if (c.dec.corrected) slew_time_y = static_cast<unsigned short>(c.dec.ms);
    }
    if (c.ra.sent()) send_guide_pulse(c.ra.dir, c.ra.ms);
    if (c.dec.sent()) send_guide_pulse(c.dec.dir, c.dec.ms);
    guide_log_correction(guider_xcent + guider_xcentdec * 0.1, guider_ycent + guider_ycentdec * 0.1, c);
    return 0;
}

void guiding_log_end() { guide_log_end(); }

// ---- The guide frame the main training reads ----

void GuideTelescope() {
    read_guide_frame();
    clear_messages(0);
    show_frame();
}

// ---- Main-camera guiding ----

void CmStartGuide() {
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
    calc_guideframe();
    end_loop = 0;
    x1 = xcent;
    y1_ = ycent;
    guide_log_begin(GuideLogCamera::Main, exposure, describe(main_calibration()), main_threshold_text());
    bool opened = false;
    while (continuous) {
        clear_messages(0);
        read_guide_frame();
        if (fst) {
            if (find_centre(xcent, ycent, image_int, cur_rad) != 0) {
                continuous = 0;
                end_loop = 1;
            } else {
                find_centre(xcent, ycent, image_int, cur_rad);
            }
            x1 = xcent;
            y1_ = ycent;
            x1dec = xcentdec;
            y1dec = ycentdec;
            fst = 0;
            std::snprintf(info_caption, sizeof info_caption, "%s", "Guiding Info");
            info_open();
            opened = true;
            got_guide_image = 1;
        }
        clear_messages(0);
        if (!end_loop) {
            show_frame();
            if (guide_telescope(image_int) != 0) continuous = 0;
            info_update();
        }
    }
    guide_log_end();
    messages(51);
    if (opened) info_close();
    fst = 1;
    end_loop = 0;
    focus_frame_reset();
    xcent = old_xcent;
    ycent = old_ycent;
}

// ---- Self-guiding ----

int StartSelfGuide() {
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
    calc_guideframe();
    end_loop = 0;
    x1 = xcent;
    y1_ = ycent;
    info_set_caption("Guiding Info - stabilising");
    for (int i = 0; i < 3; ++i) {
        read_selfguide_frame();
        if (i == 0) {
            first_selfguide = 1;
            got_guide_image = 1;
        }
        show_frame();
        info_update();
    }
    if (find_centre(x1, y1_, imageptr, cur_rad) != 0) {
        guiding = 0;
        tracking = 0;
        return 3;
    }
    x1 = xcent;
    y1_ = ycent;
    x1dec = xcentdec;
    y1dec = ycentdec;
    info_set_caption("Guiding Info");
    read_selfguide_frame();
    find_centre(x1, y1_, imageptr, cur_rad);
    x1 = xcent;
    y1_ = ycent;
    x1dec = xcentdec;
    y1dec = ycentdec;
    guide_log_begin(GuideLogCamera::Self, selfguiding_exposure, describe(main_calibration()), main_threshold_text());
    return 0;
}

void SelfGuide() {
    read_selfguide_frame();
    if (selfguiding_darkframe) return;
    show_frame();
    if (guide_telescope(imageptr) != 0) {
        selfguiding = 0;
        guiding = 0;
        return;
    }
    info_update();
}

void SwitchSelfGuide() {
    info_set_caption("Guiding Info - Switching Guiding Frame");
    first_selfguide = 1;
    for (int i = 0; i < 2; ++i) {
        read_selfguide_frame();
        show_frame();
    }
    auto retake = [] {
        if (selfguiding_darkframe) return;
        find_centre(x1, y1_, imageptr, cur_rad);
        x1 = xcent;
        y1_ = ycent;
        x1dec = xcentdec;
        y1dec = ycentdec;
    };
    retake();
    info_set_caption(selfguiding_darkframe ? "Guiding Info - Darkframe in Progress" : "Guiding Info");
    read_selfguide_frame();
    retake();
}

// ---- Guider-camera guiding ----

int StartGuiderAutoGuide() {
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
    auto_guider_training = 0;
    cur_rad = star_mask;
    end_loop = 0;
    HV_autoguider_clear();
    HV_autoguider_clear();
    read_guider_frame();
    guider_find_centre(guider_pick_xcent, guider_pick_ycent, guider_imageptr, cur_rad);
    x1 = guider_xcent;
    y1_ = guider_ycent;
    x1dec = guider_xcentdec;
    y1dec = guider_ycentdec;
    {
        const GuiderCalibration cal = guider_calibration();
        guide_log_begin(GuideLogCamera::Guider, guider_exposure, describe(cal), guider_threshold_text(cal));
    }
    guider_caption("Guiding Info - stabilising");
    guider_info_update();
    clear_messages(0);
    got_guide_image = 1;
    if (guider_guide_telescope(guider_imageptr) != 0) guider_guiding_failed = 1;
    for (int i = 0; i < 2; ++i) {
        HV_autoguider_clear();
        read_guider_frame();
        guided_image = 1;
        const int r = guider_guide_telescope(guider_imageptr);
        if (i == 0 && r != 0) guider_guiding_failed = 1;
        guider_info_update();
        clear_messages(0);
    }
    guider_caption("Guiding Info");
    guider_info_update();
    HV_autoguider_clear();
    HV_guider_camera_read();
    guider_info_update();
    clear_messages(0);
    return 0;
}

void GuiderAutoGuide() {
    point_guider_planes();
    read_guider_frame();
    guided_image = 1;
    if (guider_guide_telescope(guider_imageptr) != 0) {
        guider_guiding_failed = 1;
    } else {
        guider_info_update();
    }
}

// ---- The guider information window ----

namespace {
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
    std::snprintf(buf, sizeof buf, "%1.1f", guider_xcent + guider_xcentdec * 0.1);
    SetDlgItemText(kX, buf);
    std::snprintf(buf, sizeof buf, "%1.1f", guider_ycent + guider_ycentdec * 0.1);
    SetDlgItemText(kY, buf);
    std::snprintf(buf, sizeof buf, "%1.1f", x3 * 0.001);
    SetDlgItemText(kDx, buf);
    std::snprintf(buf, sizeof buf, "%1.1f", y3 * 0.001);
    SetDlgItemText(kDy, buf);
    std::snprintf(buf, sizeof buf, "%5d", slew_time_x);
    SetDlgItemText(kSlewX, buf);
    std::snprintf(buf, sizeof buf, "%5d", slew_time_y);
    SetDlgItemText(kSlewY, buf);
    EnableControl(kStop, guider_guiding_standalone != 0);
    SetCaption(guider_info_caption);
    Invalidate();
}

void TGInfoDialog::EvCommand(int id) {
    if (id == kStop) {
        guider_guiding_standalone = 0;
        InfoUpdate();
        return;
    }
    TDialog::EvCommand(id);
}

void TGInfoDialog::EvPaint(platform::DC& dc) {
    g_guider_graph.Paint(dc, MapDialogRect(kGuiderGraph), guide_history_title());
    if (!guided_image && !guider_picked_star) return;
    platform::Dib dib;
    if (load_guider_picture(dib)) dc.DrawDib(10, 45, dib);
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
    if (guider_info_window) return;
    guider_info_window = new TGInfoDialog();
    g_guider_graph.Reset();
    guider_info_window->Create();
}

void close_guider_info() {
    if (!guider_info_window) return;
    guider_info_window->Destroy();
    delete guider_info_window;
    guider_info_window = nullptr;
}
