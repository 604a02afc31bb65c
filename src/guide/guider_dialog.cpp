/*
 * Runs the guider camera's control dialog and the stand-alone guiding that can follow it. The
 * dialog builds its layout from a template, mirrors shared guider state into its controls through
 * Refresh, and changes that state from button, scroll and mouse events. Start, TakeDarkframe and
 * Train each step a run object (start, then next with an event) and perform every action it
 * returns until End, reading frames through the guider planes that point_guider_views sets up
 * first. Closing with "Go to Main Camera" or "Start Guiding" only raises a flag, and
 * HV_Guider_Control sends the matching command once the dialog is gone.
 */
#include "guide/guider_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "camera/readout.h"
#include "camera/transport.h"
#include "core/command_ids.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "core/window.h"
#include "guide/centroid.h"
#include "guide/corrections.h"
#include "guide/guide_log.h"
#include "guide/guide_runs.h"
#include "guide/guide_settings.h"
#include "guide/guider_bitmap.h"
#include "guide/guiding.h"
#include "guide/guiding_state.h"
#include "guide/training.h"
#include "guide/training_loops.h"
#include "platform/host.h"
#include "scope/mount_link.h"
#include "scope/scope_state.h"
#include "scope/telescope.h"
#include "settings/settings.h"

// Set by TakeDarkframe once a dark frame is stored; Refresh and the Apply Darkframe check box read
// it.
int guider_darkframe_loaded = 0;
// Raised by "Select Guide Star"; the next left-button release consumes it and clears it again.
int guider_pick_star = 0;
// Exit flags read by HV_Guider_Control after Execute returns; the buttons set them and then close
// the dialog.
int start_guider = 0;
int start_maincam_request = 0;

namespace {

// kHundredths, kTenths and kSeconds reset max_guider_exp to 500, 100 or 10, and the spin arrows
// keep exp_guider_value between these two limits.
short min_guider_exp = 1, max_guider_exp = 10;  // limits of exp_guider_value (1, 10)
int guider_exposure_delay = 0;                  // "1 Sec Pause" between continuous frames (0)
std::string darkframe_base_text;                // exposure of the stored dark frame: value and unit word
std::string guider_darkframe_text;              // the dark-frame status text
// Only EvMouseMove sets these; Refresh writes them back so the readout survives a full refresh.
unsigned short guiderwrk_x = 0, guiderwrk_y = 0, guiderwrk_val = 0;  // pixel under the mouse and its value >> 8

constexpr const char* kHelpCaption = "HVK_Q4_USB - Control QZ Guider Camera";
constexpr const char* kHelpText =
    "Select exposure range using Radio buttons on right of dialog Window \nVary exposure time using scroll "
    "arrows,and take exposure by pressing the 'Start' button\n\nRepeated exposures of 0.01 to 10 seconds will be "
    "made, \n\nPress the 'Stop' button to cease taking exposures.\n\nSelect a star to guide on by first pressing the "
    "'Select Guide Star' button and then choosing a star\n\nAfter picking a star you may select training which will "
    "correct for orientation.\nThe Default button will reset back to stored guide rates and standard orientation";

// Builds the dialog layout; controls with id -1 are labels, frames and paint areas that no handler
// addresses, and c shifts the whole right-hand column at once.
platform::DialogTemplate guider_template() {
    using K = platform::ControlKind;
    using D = TGHVDialog;
    platform::DialogTemplate t;
    t.resource = D::kResource;
    t.caption = D::kCaption;
    t.width = 560;
    t.height = 262;
    const int c = 300;  // the controls' column, right of the picture
    t.controls = {
        {-1, K::PaintArea, "", {0, 20, 296, 200}},
        {-1, K::StaticText, "x", {5, 4, 12, 12}},
        {D::kMouseX, K::ReadOnlyEdit, "", {13, 3, 43, 13}},
        {-1, K::StaticText, "y", {48, 4, 55, 12}},
        {D::kMouseY, K::ReadOnlyEdit, "", {56, 3, 86, 13}},
        {-1, K::StaticText, "val", {91, 4, 104, 12}},
        {D::kMouseVal, K::ReadOnlyEdit, "", {105, 3, 135, 13}},
        {-1, K::StaticText, "Selected     x", {140, 4, 190, 12}},
        {D::kPickX, K::ReadOnlyEdit, "", {191, 3, 221, 13}},
        {-1, K::StaticText, "y", {226, 4, 233, 12}},
        {D::kPickY, K::ReadOnlyEdit, "", {234, 3, 264, 13}},

        {-1, K::GroupBox, "Exposure", {c, 2, c + 120, 62}},
        {D::kHundredths, K::RadioButton, "Hundredths", {c + 5, 12, c + 60, 22}, true},
        {D::kTenths, K::RadioButton, "Tenths", {c + 5, 24, c + 60, 34}},
        {D::kSeconds, K::RadioButton, "Seconds", {c + 5, 36, c + 60, 46}},
        {-1, K::StaticText, "Value", {c + 65, 12, c + 90, 20}},
        {D::kValue, K::ReadOnlyEdit, "", {c + 65, 22, c + 95, 32}},
        {D::kSpin, K::VScroll, "", {c + 98, 20, c + 108, 34}},
        {-1, K::StaticText, "Stretch Image", {c + 125, 4, c + 185, 12}},
        {-1, K::StaticText, "5 bit", {c + 125, 14, c + 145, 22}},
        {D::kStretch, K::HScroll, "", {c + 147, 14, c + 200, 22}},
        {-1, K::StaticText, "8 bit", {c + 202, 14, c + 222, 22}},
        {D::kStretchValue, K::ReadOnlyEdit, "", {c + 225, 13, c + 245, 23}},

        {D::kSelect, K::Button, "Select Guide Star", {c + 125, 28, c + 195, 42}},
        {D::kStart, K::DefaultButton, "Start", {c + 125, 46, c + 160, 60}},
        {D::kStop, K::Button, "Stop", {c + 163, 46, c + 198, 60}},
        {D::kPause, K::CheckBox, "1 Sec Pause", {c + 202, 46, c + 255, 58}},

        {-1, K::GroupBox, "Calibration", {c, 66, c + 255, 153}},
        {-1, K::StaticText, "Default", {c + 60, 74, c + 100, 82}},
        {-1, K::StaticText, "Latest", {c + 110, 74, c + 150, 82}},
        {-1, K::StaticText, "R.A.", {c + 5, 85, c + 55, 93}},
        {D::kDefRA, K::Edit, "", {c + 60, 84, c + 100, 94}},
        {D::kLatRA, K::ReadOnlyEdit, "", {c + 110, 84, c + 150, 94}},
        {-1, K::StaticText, "Dec", {c + 5, 97, c + 55, 105}},
        {D::kDefDec, K::Edit, "", {c + 60, 96, c + 100, 106}},
        {D::kLatDec, K::ReadOnlyEdit, "", {c + 110, 96, c + 150, 106}},
        {-1, K::StaticText, "RA Backlash", {c + 5, 109, c + 55, 117}},
        {D::kDefRABack, K::Edit, "", {c + 60, 108, c + 100, 118}},
        {D::kLatRABack, K::ReadOnlyEdit, "", {c + 110, 108, c + 150, 118}},
        {-1, K::StaticText, "Dec Backlash", {c + 5, 121, c + 55, 129}},
        {D::kDefDecBack, K::Edit, "", {c + 60, 120, c + 100, 130}},
        {D::kLatDecBack, K::ReadOnlyEdit, "", {c + 110, 120, c + 150, 130}},
        {-1, K::StaticText, "RA Angle", {c + 5, 133, c + 55, 141}},
        {D::kDefAngle, K::Edit, "", {c + 60, 132, c + 100, 142}},
        {D::kLatAngle, K::ReadOnlyEdit, "", {c + 110, 132, c + 150, 142}},
        {D::kTrain, K::Button, "Train", {c + 160, 74, c + 250, 86}},
        // The calibration guiding uses, and why the trained one is set aside: a
        // whole line, so the reason fits.
        {D::kStatus, K::StaticText, "", {c + 5, 143, c + 250, 151}},
        {D::kUseDefault, K::Button, "Use Default", {c + 160, 98, c + 250, 110}},
        {D::kChangeDefaults, K::Button, "Change Defaults", {c + 160, 112, c + 250, 124}},
        {D::kSaveLatest, K::Button, "Save Latest", {c + 160, 126, c + 250, 138}},

        {D::kIgnoreBacklash, K::CheckBox, "Ignore Backlash", {c, 154, c + 80, 164}},
        {D::kIgnoreAngle, K::CheckBox, "Ignore RA Angle", {c, 166, c + 80, 176}},
        {D::kSwapNS, K::CheckBox, "Swap n/s direction", {c + 85, 154, c + 170, 164}},
        {D::kSwapEW, K::CheckBox, "Swap e/w direction", {c + 85, 166, c + 170, 176}},
        {-1, K::StaticText, "Move Telescope", {c + 180, 152, c + 250, 160}},
        {D::kMoveV, K::VScroll, "", {c + 205, 162, c + 215, 186}},
        {D::kMoveH, K::HScroll, "", {c + 185, 188, c + 235, 196}},

        {D::kDarkStatus, K::StaticText, "", {5, 204, 200, 212}},
        {D::kTakeDark, K::Button, "Take Darkframe", {5, 216, 75, 230}},
        {D::kApplyDark, K::CheckBox, "Apply Darkframe", {80, 218, 150, 228}},
        {D::kMedian, K::CheckBox, "Apply Median Filter to all Images", {155, 218, 290, 228}},

        {D::kGoMain, K::Button, "Go to Main Camera", {c, 240, c + 75, 256}},
        {D::kStartGuiding, K::Button, "Start Guiding", {c + 80, 240, c + 150, 256}},
        {D::kHelp, K::Button, "Help", {c + 155, 240, c + 195, 256}},
        {D::kClose, K::Button, "Close", {c + 200, 240, c + 250, 256}},
    };
    return t;
}

// Points the guider views and raw plane pointers at the guider planes; Start, TakeDarkframe, Train
// and HV_Guider_Control call it before they read or write a frame, so those pointers are set
// before use.
void point_guider_views() {
    guider_image.guider3 = &image_guider_int;
    guider_trial.guider3 = &trial_guider_int;
    guider_darkframe.guider3 = &guider_darkframe_int;
    guider_imageptr = image_guider_int;
    // Aliases the same sample buffer as bytes for code that reads the plane byte by byte.
    charguiderimageptr = reinterpret_cast<unsigned char*>(image_guider_int);
    guider_trialptr = trial_guider_int;
    guider_darkframeptr = guider_darkframe_int;
}

// Draws a cross 41 pixels wide and high centred on (x, y) in the given pen colour, and sets
// centre_it as every cross drawing here does.
void draw_cross(platform::DC& dc, int x, int y, platform::Color c) {
    dc.SelectPen(c);
    dc.MoveTo(x - 20, y);
    dc.LineTo(x + 20, y);
    dc.MoveTo(x, y - 20);
    dc.LineTo(x, y + 20);
    centre_it = 1;
}

std::string int_text(long v) { return std::to_string(v); }

// A press of the left mouse button during the continuous frames stops them.
void pump_frames() {
    // A timeout of 0 lets pending messages run once without waiting; a press sets stopit, which
    // Start passes to the run as ev.stop.
    platform::pump([](platform::Press) { stopit = 1; }, 0);
}

}  // namespace

// Keeps the search box of radius cur_rad inside the 500 by 290 picture drawn at (10, 45); with
// cur_rad 15 a click at x 20 is refused, as x must be at least 25.
bool guider_pick_point_ok(int x, int y) {
    return x >= cur_rad + 10 && x <= 510 - cur_rad && y >= cur_rad + 45 && y <= 335 - cur_rad;
}

// The whole layout comes from guider_template; EvInitDialog then fills it through Refresh.
TGHVDialog::TGHVDialog() : TDialog(guider_template()) {}

// Writes the shared state into every control; the picked position shows 0 until a star is picked.
void TGHVDialog::Refresh() {
    CheckDlgButton(kHundredths, exp_guider_range == 'h');
    CheckDlgButton(kTenths, exp_guider_range == 't');
    CheckDlgButton(kSeconds, exp_guider_range == 's');
    SetDlgItemInt(kValue, exp_guider_value);
    // The stretch bar spans 5 to 8, the same bounds EvScroll clamps guider_stretch to.
    SetScrollRange(kStretch, 5, 8);
    SetScrollPos(kStretch, guider_stretch);
    SetDlgItemInt(kStretchValue, guider_stretch);
    SetDlgItemInt(kMouseX, guiderwrk_x);
    SetDlgItemInt(kMouseY, guiderwrk_y);
    SetDlgItemInt(kMouseVal, guiderwrk_val);
    SetDlgItemInt(kPickX, guider_picked_star ? guider_pick_xcent : 0);
    SetDlgItemInt(kPickY, guider_picked_star ? guider_pick_ycent : 0);
    CheckDlgButton(kPause, guider_exposure_delay != 0);
    // The calibration is fetched once so the status line and both columns show the same snapshot.
    const GuiderCalibration cal = guider_calibration();
    SetDlgItemText(kStatus, guider_status_text(cal));
    SetDlgItemText(kDefRA, int_text(cal.defaults.slewx));
    SetDlgItemText(kDefDec, int_text(cal.defaults.slewy));
    SetDlgItemText(kDefRABack, int_text(cal.defaults.backlashx));
    SetDlgItemText(kDefDecBack, int_text(cal.defaults.backlashy));
    SetDlgItemText(kDefAngle, int_text(static_cast<long>(cal.defaults.theta)));
    SetDlgItemText(kLatRA, int_text(cal.trained.RA_rate));
    SetDlgItemText(kLatDec, int_text(cal.trained.Dec_rate));
    SetDlgItemText(kLatRABack, int_text(cal.trained.RA_backlash));
    SetDlgItemText(kLatDecBack, int_text(cal.trained.Dec_backlash));
    SetDlgItemText(kLatAngle, int_text(static_cast<long>(cal.trained.theta)));
    CheckDlgButton(kIgnoreBacklash, ignore_backlash != 0);
    CheckDlgButton(kIgnoreAngle, ignore_RA_angle != 0);
    CheckDlgButton(kSwapNS, north_letter == 's');
    CheckDlgButton(kSwapEW, east_letter == 'w');
    // The dark-frame line joins the stored exposure text with whether the frame is in use.
    if (guider_darkframe_loaded) {
        guider_darkframe_text =
            darkframe_base_text + (guider_use_darkframe ? "darkframe being used" : "darkframe available");
    } else {
        guider_darkframe_text = "No darkframe has been taken";
    }
    SetDlgItemText(kDarkStatus, guider_darkframe_text);
    CheckDlgButton(kApplyDark, guider_use_darkframe != 0);
    CheckDlgButton(kMedian, guider_use_median != 0);
    Invalidate();
}

// Most cases change shared state and fall through to Refresh; the cases that close the dialog,
// show help or pass the id on return at once instead.
void TGHVDialog::EvCommand(int id) {
    switch (id) {
        // Changing the range also resets the value, so a value valid in one range (say 300
        // hundredths) never stays above the new maximum of 100 tenths.
        case kHundredths: max_guider_exp = 500; exp_guider_value = 5; exp_guider_range = 'h'; break;
        case kTenths: max_guider_exp = 100; exp_guider_value = 5; exp_guider_range = 't'; break;
        case kSeconds: max_guider_exp = 10; exp_guider_value = 1; exp_guider_range = 's'; break;
        case kSelect:
            guider_pick_star = 1;
            platform::set_cursor(platform::Cursor::Cross);
            break;
        case kStart: Start(); break;
        case kStop: stopit = 1; break;
        case kPause: guider_exposure_delay = !guider_exposure_delay; break;
        case kTrain: Train(); break;
        case kUseDefault: UseDefault(); break;
        // Reads the five default edits, narrowing them to short and the angle to float from a
        // whole number, stores the result and saves it to the INI file.
        case kChangeDefaults: {
            bool ok = true;
            GuiderCalibration cal = guider_calibration();
            cal.defaults.slewx = static_cast<short>(GetDlgItemInt(kDefRA, &ok));
            cal.defaults.slewy = static_cast<short>(GetDlgItemInt(kDefDec, &ok));
            cal.defaults.backlashx = static_cast<short>(GetDlgItemInt(kDefRABack, &ok));
            cal.defaults.backlashy = static_cast<short>(GetDlgItemInt(kDefDecBack, &ok));
            cal.defaults.theta = static_cast<float>(GetDlgItemInt(kDefAngle, &ok));
            set_guider_calibration(cal);
            SaveINIFile(ini_file);
            break;
        }
        case kSaveLatest: {
            GuiderCalibration cal = guider_calibration();
            // Replaces the defaults with values derived from the latest training, then saves them
            // like Change Defaults.
            cal.defaults = defaults_from_training(cal.defaults, cal.trained);
            set_guider_calibration(cal);
            SaveINIFile(ini_file);
            break;
        }
        case kIgnoreBacklash: ignore_backlash = !ignore_backlash; break;
        case kIgnoreAngle: ignore_RA_angle = !ignore_RA_angle; break;
        case kGoMain:
            start_maincam_request = 1;
            CloseWindow(platform::IDOK);
            return;
        case kStartGuiding:
            start_guider = 1;
            CloseWindow(platform::IDOK);
            return;
        // Swapping the letters makes every later move and pulse for north go out as south; Refresh
        // shows the box checked while north_letter is 's'.
        case kSwapNS: std::swap(north_letter, south_letter); SaveINIFile(ini_file); break;
        case kSwapEW: std::swap(east_letter, west_letter); SaveINIFile(ini_file); break;
        // Turning it off always works, but turning it on needs a stored dark frame; otherwise it
        // stays 0.
        case kApplyDark: guider_use_darkframe = guider_use_darkframe ? 0 : (guider_darkframe_loaded ? 1 : 0); break;
        case kTakeDark: TakeDarkframe(); break;
        case kMedian: guider_use_median = !guider_use_median; break;
        case kHelp: platform::message_box(kHelpText, kHelpCaption); return;
        case kClose: CloseWindow(platform::IDCANCEL); return;
        default: TDialog::EvCommand(id); return;
    }
    Refresh();
}

// Spin and stretch changes end in Refresh; telescope moves return early because they change no
// displayed value.
void TGHVDialog::EvScroll(int id, platform::ScrollCode code, int pos) {
    using C = platform::ScrollCode;
    if (id == kSpin) {
        if (code == C::LineUp && exp_guider_value < max_guider_exp) ++exp_guider_value;
        if (code == C::LineDown && exp_guider_value > min_guider_exp) --exp_guider_value;
    } else if (id == kStretch) {
        // Up arrows lower the stretch toward 5 and down arrows raise it toward 8; a drag of the
        // thumb to 9 is clamped to 8.
        if (code == C::LineUp) guider_stretch = std::max(5, guider_stretch - 1);
        if (code == C::LineDown) guider_stretch = std::min(8, guider_stretch + 1);
        if (code == C::PageUp) guider_stretch = 5;
        if (code == C::PageDown) guider_stretch = 8;
        if (code == C::ThumbTrack || code == C::ThumbPosition) guider_stretch = std::clamp(pos, 5, 8);
    } else if (id == kMoveV || id == kMoveH) {
        // An arrow press starts one move; tele_moving blocks a second start until EndScroll, or a
        // mouse-button release, stops it.
        const bool press = code == C::LineUp || code == C::LineDown;
        if (press && !tele_moving) {
            // Up on the vertical bar means north and up on the horizontal bar means west, each
            // through the letters that the swap boxes may have exchanged.
            const char dir = id == kMoveV ? (code == C::LineUp ? north_letter : south_letter) : (code == C::LineUp ? west_letter : east_letter);
            if (const auto d = scope::direction_of(dir)) scope::mount_link().start_move(*d, manual_rate());
            tele_moving = 1;
        } else if (code == C::EndScroll && tele_moving) {
            scope::mount_link().stop_move();
            tele_moving = 0;
        }
        return;
    } else {
        return;
    }
    Refresh();
}

// The picture is loaded from the display file only once a frame was shown or a star picked; the
// green cross marks the pick and the red one the last position of a running training.
void TGHVDialog::EvPaint(platform::DC& dc) {
    if (guided_image || guider_picked_star) {
        platform::Dib dib;
        if (load_guider_picture(dib)) dc.DrawDib(kImageX, kImageY, dib);
    }
    if (guider_picked_star) draw_cross(dc, guider_pick_xcent + kImageX, guider_pick_ycent + kImageY, {0, 255, 0});
    if (training_run_ && training_run_->last_index() >= 0) {
        const StarAt at = training_run_->position(training_run_->last_index());
        draw_cross(dc, at.x + kImageX, at.y + kImageY, {255, 0, 0});
    }
}

// Any left release first stops a manual telescope move, since the scroll arrows may not deliver
// EndScroll.
void TGHVDialog::EvLButtonUp(int x, int y) {
    if (tele_moving) {
        scope::mount_link().stop_move();
        tele_moving = 0;
    }
    // Only a click after "Select Guide Star" picks a star; a click too near the edge shows message
    // 40 and keeps pick mode on for another try.
    if (!guider_pick_star) return;
    if (!guider_pick_point_ok(x, y)) {
        messages(40);
        return;
    }
    // Three searches, each from where the one before put the star.
    StarPos at{x - kImageX, y - kImageY};
    // Each pass searches from the centre the previous pass recorded; the star counts as picked
    // only after the third pass.
    for (int pass = 0; pass < 3; ++pass) {
        // The search falls back to the raw plane when guider_imageptr has not been set yet.
        const Centroid c = guider_find_centre(at.x, at.y, guider_imageptr ? guider_imageptr : image_guider_int,
                                              cur_rad);
        record_guider_centre(c);
        at = shown_guider_centre();
        if (pass == 2) guider_picked_star = 1;
    }
    centre_it = 0;
    guider_pick_xcent = at.x;
    guider_pick_ycent = at.y;
    Refresh();
    char buf[80];
    std::snprintf(buf, sizeof buf, "x position = %5d\ny position = %5d", guider_pick_xcent, guider_pick_ycent);
    messages(50, buf);
    // Pick mode ends only after a successful pick, so the cross cursor stays after a refused
    // click.
    guider_pick_star = 0;
    platform::set_cursor(platform::Cursor::Arrow);
}

void TGHVDialog::EvRButtonUp(int x, int y) {
    if (tele_moving) {
        scope::mount_link().stop_move();
        tele_moving = 0;
    }
    // Sets centre_it before the shared left-button path; that path clears it again once a pick
    // succeeds.
    centre_it = 1;
    EvLButtonUp(x, y);
}

void TGHVDialog::EvMouseMove(int x, int y) {
    // Accepts only points strictly inside the picture, so x 11 to 509 and y 46 to 334 map to
    // samples 1 to 499 and 1 to 289.
    if (!(x > kImageX && x < 510 && y > kImageY && y < 335)) return;
    guiderwrk_x = static_cast<unsigned short>(x - kImageX);
    guiderwrk_y = static_cast<unsigned short>(y - kImageY);
    const unsigned short* plane = guider_imageptr ? guider_imageptr : image_guider_int;
    // Shows the high byte of the 16-bit sample: at x 110, y 145 the sample is (100, 100), and a
    // value of 0x3A00 shows as 58.
    guiderwrk_val = static_cast<unsigned short>(plane[guiderwrk_y * kGuiderWidth + guiderwrk_x] >> 8);
    SetDlgItemInt(kMouseX, guiderwrk_x);
    SetDlgItemInt(kMouseY, guiderwrk_y);
    SetDlgItemInt(kMouseVal, guiderwrk_val);
    Invalidate();
}

// The frames run decides what happens next; this loop only performs each action and returns the
// stop flag and time, until the run answers End.
void TGHVDialog::Start() {
    using K = GuideAct::Kind;
    point_guider_views();
    stopit = 0;
    GuiderFramesRun run(guider_exposure_delay != 0);
    GuideAct a = run.start();
    while (!a.is(K::End)) {
        switch (a.kind) {
            case K::ClearGuider: HV_autoguider_clear(); break;
            case K::ReadFrame:
                show_wait_cursor();
                HV_guider_camera_read();
                restore_cursor();
                // Every frame read is written to the display file so EvPaint and the info window
                // show it.
                guided_image = 1;
                report_guider_bmp(write_guider_bmp());
                Refresh();
                pump_frames();
                break;
            case K::Beep: platform::beep(); break;
            case K::Pump:
                // A positive wait pumps messages for that many milliseconds, still letting a press
                // stop the frames.
                if (a.ms > 0) {
                    platform::pump([](platform::Press) { stopit = 1; }, static_cast<std::uint32_t>(a.ms));
                } else {
                    pump_frames();
                }
                break;
            default: break;
        }
        // The event is built after the action so a press seen while pumping stops the run on this
        // very step.
        GuideEvent ev;
        ev.stop = stopit != 0;
        ev.now = timeGetTime();
        a = run.next(ev);
    }
}

// Clears the loaded flag first, so a failed dark frame leaves none marked as available.
void TGHVDialog::TakeDarkframe() {
    using K = GuideAct::Kind;
    point_guider_views();
    guider_darkframe_loaded = 0;
    guider_taking_darkframe = 1;
    GuiderDarkRun run(exp_guider_range, exp_guider_value);
    GuideAct a = run.start();
    while (!a.is(K::End)) {
        GuideEvent ev;
        switch (a.kind) {
            case K::ClearGuider: HV_autoguider_clear(); break;
            case K::ReadFrame:
                HV_guider_camera_read();
                guider_taking_darkframe = 0;
                // A failed bitmap write is reported and passed on as ev.ok, letting the run decide
                // whether to store the frame.
                ev.ok = report_guider_bmp(write_guider_bmp());
                break;
            case K::StoreDark:
                guided_image = 1;
                // Copies the whole just-read plane as the dark frame, and keeps the run's exposure
                // text for the status line.
                std::memcpy(guider_darkframe_int, image_guider_int,
                            sizeof(unsigned short) * kGuiderWidth * kGuiderHeight);
                darkframe_base_text = a.text;
                guider_darkframe_loaded = 1;
                break;
            default: break;
        }
        a = run.next(ev);
    }
}

// Toggles between trained and default calibration only when a training exists; without one
// use_trained is always false.
void TGHVDialog::UseDefault() {
    GuiderCalibration cal = guider_calibration();
    cal.use_trained = cal.has_trained && !cal.use_trained;
    set_guider_calibration(cal);
    SetDlgItemText(kUseDefault, cal.use_trained || !cal.has_trained ? "Use Defaults" : "Use Trained");
}

// Training needs a picked star; without one the button does nothing.
void TGHVDialog::Train() {
    if (!guider_picked_star) return;
    point_guider_views();
    imageptr = image_guider_int;
    GuiderTrainingRun run(guider_slewdefault);
    // The run is local, so the pointer lets EvPaint draw its track while it runs and is cleared
    // before the run goes out of scope.
    training_run_ = &run;
    GuiderTrainingView view;
    // The caption and refresh callbacks let the training loop report progress through this dialog.
    view.caption = [this](const char* what) { SetCaption(std::string(kCaption) + " - Training / " + what); };
    view.refresh = [this] { Refresh(); };
    run_guider_training(run, view);
    training_run_ = nullptr;
    SetCaption(kCaption);
    Refresh();
}

// Prepares the display file and camera, runs the dialog modally, and then acts on the exit flags.
void HV_Guider_Control() {
    // A pick left pending from an earlier session must not capture the first click.
    if (guider_pick_star) guider_pick_star = 0;
    point_guider_views();
    // Writes the current guider plane to the display file before the dialog opens, so its first
    // paint has a picture.
    report_guider_bmp(write_guider_bmp());
    if (!camera().found() && LoadINIFile() != 0) messages(1);
    // Stops with the readiness reason shown when the camera cannot be used.
    if (const CameraReady ready = camera_ready(false); !ready.ready) {
        messages(50, ready.reason.c_str());
        return;
    }
    drive_check();
    comfound = 1;
    {
        TGHVDialog dialog;
        dialog.Execute();
    }
    got_guidercam = 1;
    // The flags are copied and cleared so the next opening starts without a pending request.
    const bool maincam = start_maincam_request != 0;
    const bool guide = start_guider != 0;
    start_maincam_request = 0;
    if (maincam) send_command(CM_CAMERA);
    if (guide) send_command(CM_GUIDER_STANDALONE);
    start_guider = 0;
    invalidate_window();
}

// Stand-alone guiding: starts once unless it is already running, then repeats guiding steps until
// they fail or the info window's Stop clears guider_guiding_standalone.
void Guider_Start_Standalone() {
    if (!guider_guiding_standalone) {
        guider_guiding_failed = 0;
        open_guider_info();
        point_guider_views();
        guider_guiding_standalone = 1;
        // A failed start undoes the flag and closes the info window it had just opened.
        if (StartGuiderAutoGuide() != 0) {
            guider_guiding_standalone = 0;
            close_guider_info();
            return;
        }
    }
    do {
        GuiderAutoGuide();
        if (guider_guiding_failed) break;
        // Pumping messages between steps is what lets the Stop button be pressed and seen by the
        // loop condition.
        platform::pump({}, 0);
    } while (guider_guiding_standalone == 1);
    // Every way out of the loop ends the log, clears both flags and closes the info window.
    guiding_log_end();
    start_guider = 0;
    guider_guiding_standalone = 0;
    close_guider_info();
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    darkframe_base_text, guider_darkframe_text, guider_darkframe_loaded, guider_exposure_delay,
    guider_pick_star, guiderwrk_val, guiderwrk_x, guiderwrk_y, max_guider_exp, min_guider_exp,
    start_guider, start_maincam_request};
}  // namespace
