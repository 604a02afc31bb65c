#include "capture/camera_dialog.h"

#include "camera/exposure_time.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "calib/accumulate.h"
#include "camera/commands.h"
#include "capture/exposure.h"
#include "camera/readout.h"
#include "core/messages.h"
#include "core/state.h"
#include "display/display.h"
#include "files/auto_save.h"
#include "guide/guiding_state.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "settings/settings.h"

const char kCameraHelpText[] =
    "Select exposure range using Radio buttons on left of dialog Window \nSelect anti-smear status using "
    "checkbox\nVary exposure time using scroll arrows,and take exposure by pressing the 'Take Photo' button\n\nThe "
    "Focus mode allows repeated exposures of 0.01 to 10 seconds to be made, and displays the value of the most "
    "saturated pixel. In a starfield, altering the focus until the maximum value is returned will give a good "
    "indication of best focus.\n\nIt is posssible to use an 'slew and sum' mode, which will automatically sum images "
    "together, taking into account small amounts of drift in the telescope drive. To do this simply change the "
    "number of exposures from 1 to any value less than 100.\n\nPress Right Hand mouse button anywhere in HVK_R4 "
    "Window to pematurely terminate an exposure.\n\nThe delay option gives an audible 10 second countdown to the "
    "exposure start\n\nIf multiple is used to control Continuous mode Slew&Sum is disabled";

const char* exposure_unit_word(char range) {
    switch (range) {
    case 'q': return "thousandths";
    case 'h': return "hundredths";
    case 't': return "tenths";
    case 's': return "seconds";
    default: return "minutes";
    }
}

namespace {

// Where the focus frame's picture goes, in dialog units: with the classic
// 8-point dialog font this is client pixel (373, 157).
constexpr int kFocusFrameLeft = 249;
constexpr int kFocusFrameTop = 97;

using platform::ControlKind;
using K = ControlKind;

platform::DialogTemplate camera_template() {
    platform::DialogTemplate t;
    t.resource = THVDialog::kResource;
    t.caption = "RZ Control Interface";
    t.width = 460;
    t.height = 252;
    t.controls = {
        // Exposure range and value.
        {-1, K::GroupBox, "Exposure Range", {5, 4, 110, 80}},
        {701, K::RadioButton, "Thousandth's", {11, 15, 106, 25}, true},
        {702, K::RadioButton, "Hundredth's", {11, 27, 106, 37}},
        {703, K::RadioButton, "Tenth's", {11, 39, 106, 49}},
        {704, K::RadioButton, "Seconds", {11, 51, 106, 61}},
        {705, K::RadioButton, "Minutes", {11, 63, 106, 73}},
        {-1, K::GroupBox, "Exposure Value", {5, 82, 110, 126}},
        {104, K::HScroll, "", {11, 94, 104, 104}},
        {105, K::Edit, "Exposure Value", {38, 108, 76, 120}},
        // Readout mode.
        {-1, K::GroupBox, "Camera Binning", {5, 128, 110, 190}},
        {126, K::RadioButton, "Standard (rz410)", {11, 138, 108, 148}, true},
        {127, K::RadioButton, "High Res (Fast)", {11, 150, 108, 160}},
        {128, K::RadioButton, "High Res(Progressive)", {11, 162, 108, 172}},
        {129, K::RadioButton, "High Res(Interlaced)", {11, 174, 108, 184}},
        // Filter wheel.
        {-1, K::GroupBox, "Filter Wheel", {5, 192, 110, 246}},
        {12, K::Button, "First", {10, 203, 41, 215}},
        {13, K::Button, "Next", {43, 203, 74, 215}},
        {14, K::Button, "Prev", {76, 203, 106, 215}},
        {10, K::ReadOnlyEdit, "", {10, 221, 30, 233}},
        {11, K::ReadOnlyEdit, "", {34, 221, 106, 233}},
        // Multiple exposures, continuous and series.
        {-1, K::GroupBox, "Multiple Exposure Options", {114, 4, 240, 158}},
        {-1, K::StaticText, "No of Exposures", {119, 14, 235, 22}},
        {111, K::HScroll, "", {119, 24, 205, 33}},
        {112, K::ReadOnlyEdit, "", {208, 23, 235, 34}},
        {106, K::CheckBox, "Average Multiple Exposures", {119, 37, 238, 47}},
        {115, K::CheckBox, "Alternative Slew Method", {119, 49, 238, 59}},
        {117, K::CheckBox, "Delay before exposure", {119, 61, 238, 71}},
        {118, K::CheckBox, "Continuous Mode", {119, 73, 238, 83}},
        {-1, K::StaticText, "Delay between exposures (mins)", {119, 85, 238, 93}},
        {119, K::HScroll, "", {119, 95, 205, 104}},
        {120, K::ReadOnlyEdit, "", {208, 94, 235, 105}},
        {710, K::CheckBox, "Series Exposure", {119, 108, 238, 118}},
        {-1, K::StaticText, "(1,4,16,64,256x)", {131, 119, 238, 127}},
        {116, K::CheckBox, "Auto Save Image", {119, 130, 238, 140}},
        {-1, K::StaticText, "Last File no.", {119, 144, 170, 152}},
        {121, K::ReadOnlyEdit, "", {172, 142, 235, 153}},
        // Saving and calibration.
        {-1, K::StaticText, "Directory", {114, 163, 150, 171}},
        {139, K::ReadOnlyEdit, "", {152, 161, 240, 172}},
        {113, K::CheckBox, "Auto-Remove Dark Frame", {114, 176, 240, 186}},
        {114, K::ReadOnlyEdit, "", {114, 187, 240, 198}},
        {122, K::CheckBox, "Auto-Apply Flatfield", {114, 201, 240, 211}},
        {123, K::ReadOnlyEdit, "", {114, 212, 240, 223}},
        {125, K::CheckBox, "Auto Exposure Mode", {114, 228, 240, 238}},
        // Focus mode.
        {-1, K::GroupBox, "Focus Mode", {246, 4, 456, 84}},
        {107, K::Button, "Start", {252, 14, 296, 28}},
        {108, K::Button, "Stop", {300, 14, 344, 28}},
        {-1, K::StaticText, "Max Value", {350, 17, 394, 25}},
        {109, K::ReadOnlyEdit, "", {396, 14, 452, 27}},
        {-1, K::StaticText, "10bit", {252, 33, 276, 41}},
        {124, K::VScroll, "Stretch", {258, 42, 268, 68}},
        {-1, K::StaticText, "16bit", {252, 70, 276, 78}},
        {-1, K::StaticText, "Stretch", {278, 38, 310, 46}},
        {130, K::ReadOnlyEdit, "", {278, 49, 300, 60}},
        {-1, K::StaticText, "1k", {303, 51, 314, 59}},
        {132, K::CheckBox, "Pause between focus frames", {318, 36, 454, 46}},
        {131, K::CheckBox, "Use Stretch on all Images", {318, 52, 454, 62}},
        // The focus frame is painted inside this frame.
        {-1, K::GroupBox, "Focus Frame", {kFocusFrameLeft - 3, kFocusFrameTop - 9, 336, 182}},
        // Self-guiding.
        {-1, K::GroupBox, "SelfGuiding Options", {340, 88, 456, 182}},
        {135, K::CheckBox, "Self-Guide Next Exposure", {344, 98, 455, 108}},
        {138, K::CheckBox, "Take matching Darkframe", {344, 110, 455, 120}},
        {-1, K::StaticText, "Value", {344, 125, 368, 133}},
        {133, K::ReadOnlyEdit, "", {370, 123, 392, 134}},
        {134, K::ReadOnlyEdit, "", {394, 123, 453, 134}},
        {-1, K::StaticText, "No of Guider frames", {344, 139, 420, 147}},
        {140, K::ReadOnlyEdit, "", {422, 137, 453, 148}},
        {-1, K::StaticText, "Resolution", {344, 152, 453, 160}},
        {136, K::ReadOnlyEdit, "", {344, 162, 453, 173}},
        // Run description and guider camera state.
        {-1, K::StaticText, "Camera Mode", {246, 186, 336, 194}},
        {17, K::ReadOnlyEdit, "", {246, 195, 336, 206}},
        {-1, K::StaticText, "Guider Camera", {340, 186, 456, 194}},
        {18, K::ReadOnlyEdit, "", {340, 195, 456, 206}},
        // Exit buttons.
        {1, K::DefaultButton, "Take Photo", {246, 212, 312, 228}},
        {15, K::Button, "AutoGuide Photo", {316, 212, 384, 228}},
        {16, K::Button, "Go To Autoguider", {388, 212, 456, 228}},
        {2, K::Button, "Cancel", {246, 232, 312, 248}},
        {9, K::Button, "Help", {316, 232, 384, 248}},
    };
    return t;
}

// An exposure shorter than 12 seconds can be a self-guiding exposure.
bool short_enough(char range, int value) {
    return range != 'm' && static_cast<long long>(value) * exposure_unit_ms(range) < 12000;
}

}  // namespace

THVDialog::THVDialog() : TDialog(camera_template()) {}

void THVDialog::EvInitDialog() {
    stopit = 1;
    max_value = 0;
    SetScrollRange(104, 0, max_exp);
    SetScrollPos(104, exp_value);
    SetDlgItemInt(105, exp_value);
    SetScrollRange(111, 0, 99);
    SetScrollRange(119, 0, 20);
    SetScrollRange(124, 10, 16);
    ShowState();
}

void THVDialog::Refresh() {
    SetScrollRange(104, 0, max_exp);
    if (not_pressed) {
        bool ok = false;
        const long v = GetDlgItemInt(105, &ok);
        if (ok && v > 0 && v < max_exp) exp_value = static_cast<int>(v);
    }
    SetScrollPos(104, exp_value);
    SetDlgItemInt(105, exp_value);
    SetDlgItemInt(120, continuous_delay);
    SetDlgItemInt(112, no_images);
    SetDlgItemInt(109, max_value);
    ShowState();
    Invalidate();
}

void THVDialog::ShowState() {
    const int range_radio = exp_range == 'q' ? 701 : exp_range == 'h' ? 702 : exp_range == 't' ? 703
                          : exp_range == 's' ? 704 : 705;
    for (int id = 701; id <= 705; ++id) CheckDlgButton(id, id == range_radio);
    const int mode_radio = binned21 ? 127 : highres_intl ? 128 : highres_nonintl ? 129 : 126;
    for (int id = 126; id <= 129; ++id) CheckDlgButton(id, id == mode_radio);
    CheckDlgButton(106, slew_sum_average != 0);
    CheckDlgButton(115, slew_sum_alt != 0);
    CheckDlgButton(117, exposure_delay != 0);
    CheckDlgButton(118, continuous != 0);
    CheckDlgButton(710, series_exposure != 0);
    CheckDlgButton(116, auto_save_fits != 0);
    CheckDlgButton(113, darkframe_remove != 0);
    CheckDlgButton(122, flatfield_remove != 0);
    CheckDlgButton(125, auto_exposure != 0);
    CheckDlgButton(132, focus_wait != 0);
    CheckDlgButton(131, max_stretch != 0);
    CheckDlgButton(135, selfguiding != 0);
    CheckDlgButton(138, selfguiding_darkframe != 0);
    SetScrollPos(111, no_images);
    SetScrollPos(119, continuous_delay);
    SetScrollPos(124, focus_stretch);
    SetDlgItemInt(112, no_images);
    SetDlgItemInt(120, continuous_delay);
    SetDlgItemInt(130, focus_stretch);
    SetDlgItemInt(109, max_value);
    SetDlgItemInt(121, static_cast<long>(auto_save_num));
    SetDlgItemText(139, auto_save_subdir);
    // A fixed drive-C name shows where the file really is; the name itself is kept as stored.
    SetDlgItemText(114, platform::map_path(DarkFileName));
    SetDlgItemText(123, platform::map_path(FlatFileName));
    SetDlgItemInt(10, Filterbox_Filter);
    const int f = Filterbox_Filter >= 1 && Filterbox_Filter <= 8 ? Filterbox_Filter - 1 : 0;
    SetDlgItemText(11, std::string(Filterbox_Filter_Name[f], strnlen(Filterbox_Filter_Name[f], 10)));

    const char* mode;
    if (continuous) {
        mode = no_images != 1 ? "Series Imaging" : "Continuous Imaging";
    } else if (selfguiding) {
        mode = "Selfguide Next Image";
    } else {
        mode = no_images != 1 ? "Auto Merging" : "Single Image";
    }
    SetDlgItemText(17, mode);
    SetDlgItemText(18, !got_guidercam ? "Guider Camera not detected"
                       : guider_guiding_standalone ? "Already Autoguiding"
                                                   : "Guider Camera available");
    if (selfguiding || (picked_star && selfguiding_exp_value >= 1)) {
        SetDlgItemInt(133, selfguiding_exp_value);
        SetDlgItemInt(140, darkframes);
        SetDlgItemText(134, exposure_unit_word(selfguiding_exp_range));
        SetDlgItemText(136, selfguiding21 == 1     ? "High Resolution  - Fast"
                            : selfguidinghigh == 1 ? "High Resolution  - Interlaced"
                                                   : "Normal Resolution");
    } else {
        SetDlgItemText(133, "");
        SetDlgItemText(134, "");
        SetDlgItemText(136, "");
    }
}

void THVDialog::EvPaint(platform::DC& dc) {
    if (!focussed) return;
    platform::Dib dib;
    if (!load_display_picture(kFocusDisplayFile, dib)) return;
    const platform::Rect at = MapDialogRect({kFocusFrameLeft, kFocusFrameTop, kFocusFrameLeft, kFocusFrameTop});
    dc.DrawDib(at.left, at.top, dib);
}

void THVDialog::SelfGuideModeFlags() {
    if (binned21) {
        selfguidinghigh = 1;
        selfguiding21 = 1;
        switch_frame = 1;
    } else if (highres_nonintl) {
        switch_frame = 1;
        selfguidinghigh = 1;
        selfguiding21 = 0;
    } else {
        selfguidinghigh = 0;
        selfguiding21 = 0;
        switch_frame = 0;
    }
}

void THVDialog::SelfGuideNext() {
    if (guider_guiding_standalone) {
        messages(59);
        return;
    }
    if (selfguiding) {
        selfguiding = 0;
        return;
    }
    if (short_enough(exp_range, exp_value)) {
        selfguiding_exp_range = exp_range;
        selfguiding_exp_value = exp_value;
    } else if (!(selfguiding_exp_value > 0 && short_enough(selfguiding_exp_range, selfguiding_exp_value))) {
        platform::beep();
        return;
    }
    selfguiding = 1;
    if (highres_intl) {
        highres_intl = 0;
        highres_nonintl = 1;
        platform::beep();
    }
    SelfGuideModeFlags();
}

void THVDialog::MatchingDark() {
    if (guider_guiding_standalone) {
        messages(59);
        return;
    }
    selfguiding_darkframe = !selfguiding_darkframe;
    if (!selfguiding_darkframe) {
        selfguiding = 0;
        return;
    }
    darkframes = selfguidingframes;
    selfguiding = 1;
    SelfGuideModeFlags();
}

void THVDialog::FilterWheel(int id) {
    if (id == 12) {
        Filterbox_Filter = 1;
    } else if (id == 13) {
        Filterbox_Filter = static_cast<short>(Filterbox_Filter >= Max_Filters ? 1 : Filterbox_Filter + 1);
    } else {
        Filterbox_Filter = static_cast<short>(Filterbox_Filter <= 1 ? Max_Filters : Filterbox_Filter - 1);
    }
    change_filterbox_filter();
}

void THVDialog::EvCommand(int id) {
    auto take_photo = [this] {
        bool ok = false;
        const long v = GetDlgItemInt(105, &ok);
        // A value of 0, or anything that is not a positive number, keeps the
        // dialog open; so does a value whose exposure series (up to 256 times
        // the time) could not be counted in milliseconds.
        const long long unit = exposure_unit_ms(exp_range);
        if (!ok || v <= 0 || v * unit * 256 > INT_MAX) return;
        exp_value = static_cast<int>(v);
        CloseWindow(1);
    };
    auto range = [this](char r, int maxv, int value) {
        exp_range = r;
        max_exp = maxv;
        exp_value = value;
        not_pressed = 0;
        Refresh();
        not_pressed = 1;
    };
    auto mode = [](int b, int b21, int intl, int nonintl) {
        binned = b;
        binned21 = b21;
        highres_intl = intl;
        highres_nonintl = nonintl;
        selfguiding = 0;
    };
    switch (id) {
    case 1: take_photo(); return;
    case 15:
        if (guider_guiding_standalone) {
            messages(59);
            return;
        }
        if (guider_picked_star && !selfguiding) guider_guiding = 1;
        take_photo();
        return;
    case 16:
        if (guider_guiding_standalone) {
            messages(59);
            return;
        }
        start_autoguidercam = 1;
        CloseWindow(2);
        return;
    case 2: CloseWindow(2); return;
    case 9:
        platform::message_box(kCameraHelpText, "HVK_R4 - Control RZ Camera");
        return;
    case 701: range('q', 1000, 5); return;
    case 702: range('h', 500, 5); return;
    case 703: range('t', 100, 1); return;
    case 704: range('s', 300, 1); return;
    case 705: range('m', 90, 1); return;
    case 106: slew_sum_average = !slew_sum_average; break;
    case 115: slew_sum_alt = !slew_sum_alt; break;
    case 117: exposure_delay = !exposure_delay; break;
    case 118: continuous = !continuous; break;
    case 710:
        series_exposure = !series_exposure;
        if (series_exposure) auto_save_fits = 1;
        break;
    case 116: auto_save_fits = !auto_save_fits; break;
    case 113: darkframe_remove = !darkframe_remove; break;
    case 122: flatfield_remove = !flatfield_remove; break;
    case 125: auto_exposure = !auto_exposure; break;
    case 126: mode(1, 0, 0, 0); break;
    case 127: mode(0, 1, 0, 0); break;
    case 128: mode(0, 0, 1, 0); break;
    case 129: mode(0, 0, 0, 1); break;
    case 132: focus_wait = !focus_wait; break;
    case 131: max_stretch = !max_stretch; break;
    case 107: Start(); break;
    case 108: stopit = 1; break;
    case 135: SelfGuideNext(); break;
    case 138: MatchingDark(); break;
    case 12:
    case 13:
    case 14: FilterWheel(id); break;
    default: return;
    }
    Refresh();
}

void THVDialog::EvScroll(int id, platform::ScrollCode code, int pos) {
    using platform::ScrollCode;
    switch (id) {
    case 104:
        if (code == ScrollCode::LineUp && exp_value > min_exp) --exp_value;
        else if (code == ScrollCode::LineDown && exp_value < max_exp) ++exp_value;
        else return;
        not_pressed = 0;
        Refresh();
        not_pressed = 1;
        return;
    case 111:
        if (code == ScrollCode::LineUp && no_images > 1) --no_images;
        else if (code == ScrollCode::LineDown && no_images < 99) ++no_images;
        else return;
        break;
    case 119:
        if (code == ScrollCode::LineUp && continuous_delay > 0) --continuous_delay;
        else if (code == ScrollCode::LineDown && continuous_delay < 20) ++continuous_delay;
        else return;
        break;
    case 124:
        if (code == ScrollCode::LineUp && focus_stretch > 10) --focus_stretch;
        else if (code == ScrollCode::LineDown && focus_stretch < 16) ++focus_stretch;
        else if (code == ScrollCode::PageUp) focus_stretch = 10;
        else if (code == ScrollCode::PageDown) focus_stretch = 16;
        else if (code == ScrollCode::ThumbPosition || code == ScrollCode::ThumbTrack)
            focus_stretch = pos < 10 ? 10 : pos > 16 ? 16 : pos;
        else return;
        break;
    default: return;
    }
    Refresh();
}

void THVDialog::Start() {
    focus_mode_run(*this);
    // Quitting was asked for during focus mode: the dialog goes too.
    if (quit_after_run) CloseWindow(2);
}
