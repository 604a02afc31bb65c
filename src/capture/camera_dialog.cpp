/*
 * Builds the camera dialog and keeps its controls in step with program-wide settings. The layout
 * is a template in dialog units. Each button, check box or scroll arrow changes one global and
 * then calls Refresh, which writes the globals back into the controls through ShowState. Take
 * Photo closes with 1 once the typed exposure passes its checks; Cancel and Go To Autoguider close
 * with 2. Self-guiding is allowed only for exposures under 12 seconds. Focus mode runs through a
 * runner installed from outside with set_focus_mode_runner, and the last focus frame is painted
 * from a display file.
 */
#include "capture/camera_dialog.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "calib/accumulate.h"
#include "camera/commands.h"
#include "camera/exposure_time.h"
#include "camera/readout.h"
#include "capture/run_choices.h"
#include "capture/focus_assistant.h"
#include "core/messages.h"
#include "core/state.h"
#include "display/display.h"
#include "files/auto_save.h"
#include "guide/guiding_state.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "settings/settings.h"

// Shown as it stands by the Help button.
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

// Any letter other than q, h, t or s, including 'm', reads as "minutes".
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

// The "Auto Exposure Mode" switch: the dialog keeps it from one opening to the
// next; no operation reads it.
int auto_exposure = 0;

// Where the focus frame's picture goes, in dialog units: with the classic
// 8-point dialog font this is client pixel (373, 157).
constexpr int kFocusFrameLeft = 249;
constexpr int kFocusFrameTop = 97;

using platform::ControlKind;
using K = ControlKind;

// Rectangles are left, top, right, bottom in dialog units; controls with id -1 are labels and
// frames the code never addresses.
platform::DialogTemplate camera_template() {
    platform::DialogTemplate t;
    t.resource = THVDialog::kResource;
    t.caption = "RZ Control Interface";
    t.width = 460;
    t.height = 252;
    t.controls = {
        // Exposure range and value.
        {-1, K::GroupBox, "Exposure Range", {5, 4, 110, 80}},
        {THVDialog::kRangeThousandths, K::RadioButton, "Thousandth's", {11, 15, 106, 25}, true},
        {THVDialog::kRangeHundredths, K::RadioButton, "Hundredth's", {11, 27, 106, 37}},
        {THVDialog::kRangeTenths, K::RadioButton, "Tenth's", {11, 39, 106, 49}},
        {THVDialog::kRangeSeconds, K::RadioButton, "Seconds", {11, 51, 106, 61}},
        {THVDialog::kRangeMinutes, K::RadioButton, "Minutes", {11, 63, 106, 73}},
        {-1, K::GroupBox, "Exposure Value", {5, 82, 110, 126}},
        {THVDialog::kExposureScroll, K::HScroll, "", {11, 94, 104, 104}},
        {THVDialog::kExposureValue, K::Edit, "Exposure Value", {38, 108, 76, 120}},
        // Readout mode.
        {-1, K::GroupBox, "Camera Binning", {5, 128, 110, 190}},
        {THVDialog::kModeBinned, K::RadioButton, "Standard (rz410)", {11, 138, 108, 148}, true},
        {THVDialog::kModeHighResFast, K::RadioButton, "High Res (Fast)", {11, 150, 108, 160}},
        {THVDialog::kModeProgressive, K::RadioButton, "High Res(Progressive)", {11, 162, 108, 172}},
        {THVDialog::kModeInterlaced, K::RadioButton, "High Res(Interlaced)", {11, 174, 108, 184}},
        // Filter wheel.
        {-1, K::GroupBox, "Filter Wheel", {5, 192, 110, 246}},
        {THVDialog::kFilterFirst, K::Button, "First", {10, 203, 41, 215}},
        {THVDialog::kFilterNext, K::Button, "Next", {43, 203, 74, 215}},
        {THVDialog::kFilterPrev, K::Button, "Prev", {76, 203, 106, 215}},
        {THVDialog::kFilterNumber, K::ReadOnlyEdit, "", {10, 221, 30, 233}},
        {THVDialog::kFilterName, K::ReadOnlyEdit, "", {34, 221, 106, 233}},
        // Multiple exposures, continuous and series.
        {-1, K::GroupBox, "Multiple Exposure Options", {114, 4, 240, 158}},
        {-1, K::StaticText, "No of Exposures", {119, 14, 235, 22}},
        {THVDialog::kImagesScroll, K::HScroll, "", {119, 24, 205, 33}},
        {THVDialog::kImagesValue, K::ReadOnlyEdit, "", {208, 23, 235, 34}},
        {THVDialog::kAverageMultiple, K::CheckBox, "Average Multiple Exposures", {119, 37, 238, 47}},
        {THVDialog::kAlternativeSlew, K::CheckBox, "Alternative Slew Method", {119, 49, 238, 59}},
        {THVDialog::kDelayBeforeExposure, K::CheckBox, "Delay before exposure", {119, 61, 238, 71}},
        {THVDialog::kContinuous, K::CheckBox, "Continuous Mode", {119, 73, 238, 83}},
        {-1, K::StaticText, "Delay between exposures (mins)", {119, 85, 238, 93}},
        {THVDialog::kContinuousDelayScroll, K::HScroll, "", {119, 95, 205, 104}},
        {THVDialog::kContinuousDelayValue, K::ReadOnlyEdit, "", {208, 94, 235, 105}},
        {THVDialog::kSeries, K::CheckBox, "Series Exposure", {119, 108, 238, 118}},
        {-1, K::StaticText, "(1,4,16,64,256x)", {131, 119, 238, 127}},
        {THVDialog::kAutoSave, K::CheckBox, "Auto Save Image", {119, 130, 238, 140}},
        {-1, K::StaticText, "Last File no.", {119, 144, 170, 152}},
        {THVDialog::kLastFileNumber, K::ReadOnlyEdit, "", {172, 142, 235, 153}},
        // Saving and calibration.
        {-1, K::StaticText, "Directory", {114, 163, 150, 171}},
        {THVDialog::kDirectory, K::ReadOnlyEdit, "", {152, 161, 240, 172}},
        {THVDialog::kRemoveDark, K::CheckBox, "Auto-Remove Dark Frame", {114, 176, 240, 186}},
        {THVDialog::kDarkFileName, K::ReadOnlyEdit, "", {114, 187, 240, 198}},
        {THVDialog::kApplyFlat, K::CheckBox, "Auto-Apply Flatfield", {114, 201, 240, 211}},
        {THVDialog::kFlatFileName, K::ReadOnlyEdit, "", {114, 212, 240, 223}},
        {THVDialog::kAutoExposure, K::CheckBox, "Auto Exposure Mode", {114, 228, 240, 238}},
        // Focus mode.
        {-1, K::GroupBox, "Focus Mode", {246, 4, 456, 84}},
        {THVDialog::kFocusStart, K::Button, "Start", {252, 14, 296, 28}},
        {THVDialog::kFocusStop, K::Button, "Stop", {300, 14, 344, 28}},
        {-1, K::StaticText, "Max Value", {350, 17, 394, 25}},
        {THVDialog::kMaxValue, K::ReadOnlyEdit, "", {396, 14, 452, 27}},
        {-1, K::StaticText, "10bit", {252, 33, 276, 41}},
        {THVDialog::kStretchScroll, K::VScroll, "Stretch", {258, 42, 268, 68}},
        {-1, K::StaticText, "16bit", {252, 70, 276, 78}},
        {-1, K::StaticText, "Stretch", {278, 38, 310, 46}},
        {THVDialog::kStretchValue, K::ReadOnlyEdit, "", {278, 49, 300, 60}},
        {-1, K::StaticText, "1k", {303, 51, 314, 59}},
        {THVDialog::kPauseFocusFrames, K::CheckBox, "Pause between focus frames", {318, 36, 454, 46}},
        {THVDialog::kStretchAllImages, K::CheckBox, "Use Stretch on all Images", {318, 52, 454, 62}},
        // The focus frame is painted inside this frame.
        {-1, K::GroupBox, "Focus Frame", {kFocusFrameLeft - 3, kFocusFrameTop - 9, 336, 182}},
        // Self-guiding.
        {-1, K::GroupBox, "SelfGuiding Options", {340, 88, 456, 182}},
        {THVDialog::kSelfGuideNext, K::CheckBox, "Self-Guide Next Exposure", {344, 98, 455, 108}},
        {THVDialog::kMatchingDark, K::CheckBox, "Take matching Darkframe", {344, 110, 455, 120}},
        {-1, K::StaticText, "Value", {344, 125, 368, 133}},
        {THVDialog::kSelfGuideValue, K::ReadOnlyEdit, "", {370, 123, 392, 134}},
        {THVDialog::kSelfGuideUnit, K::ReadOnlyEdit, "", {394, 123, 453, 134}},
        {-1, K::StaticText, "No of Guider frames", {344, 139, 420, 147}},
        {THVDialog::kGuiderFrames, K::ReadOnlyEdit, "", {422, 137, 453, 148}},
        {-1, K::StaticText, "Resolution", {344, 152, 453, 160}},
        {THVDialog::kSelfGuideResolution, K::ReadOnlyEdit, "", {344, 162, 453, 173}},
        // Run description and guider camera state.
        {-1, K::StaticText, "Camera Mode", {246, 186, 336, 194}},
        {THVDialog::kCameraMode, K::ReadOnlyEdit, "", {246, 195, 336, 206}},
        {-1, K::StaticText, "Guider Camera", {340, 186, 456, 194}},
        {THVDialog::kGuiderCamera, K::ReadOnlyEdit, "", {340, 195, 456, 206}},
        // Exit buttons.
        {THVDialog::kTakePhoto, K::DefaultButton, "Take Photo", {246, 212, 312, 228}},
        {THVDialog::kAutoGuidePhoto, K::Button, "AutoGuide Photo", {316, 212, 384, 228}},
        {THVDialog::kGoToAutoguider, K::Button, "Go To Autoguider", {388, 212, 456, 228}},
        {THVDialog::kCancel, K::Button, "Cancel", {246, 232, 312, 248}},
        {THVDialog::kHelp, K::Button, "Help", {316, 232, 384, 248}},
    };
    return t;
}

// An exposure shorter than 12 seconds can be a self-guiding exposure.
bool short_enough(char range, int value) {
    // The long long product cannot overflow for any int value, and minutes never qualify; for
    // example, a 1000 ms unit with value 12 gives 12000, which is not short enough, while 11
    // passes.
    return range != 'm' && static_cast<long long>(value) * exposure_unit_ms(range) < 12000;
}

}  // namespace

THVDialog::THVDialog() : TDialog(camera_template()) {}

void THVDialog::EvInitDialog() {
    // The Max Value box starts at 0 until a focus frame sets max_value.
    stopit = 1;
    max_value = 0;
    // The exposure scroll's range follows max_exp of the current range; the stretch range 10 to 16
    // matches the clamps in EvScroll.
    SetScrollRange(kExposureScroll, 0, max_exp);
    SetScrollPos(kExposureScroll, exp_value);
    SetDlgItemInt(kExposureValue, exp_value);
    SetScrollRange(kImagesScroll, 0, 99);
    SetScrollRange(kContinuousDelayScroll, 0, 20);
    SetScrollRange(kStretchScroll, 10, 16);
    ShowState();
}

void THVDialog::Refresh() {
    SetScrollRange(kExposureScroll, 0, max_exp);
    // not_pressed is 0 while a range button or scroll arrow drives this call: then the edit box
    // still holds the old text and must not overwrite exp_value. Otherwise a typed value strictly
    // between 0 and max_exp is taken; anything else is dropped and the box reverts, so with
    // max_exp 300 a typed 300 is dropped.
    if (not_pressed) {
        bool ok = false;
        const long v = GetDlgItemInt(kExposureValue, &ok);
        if (ok && v > 0 && v < max_exp) exp_value = static_cast<int>(v);
    }
    SetScrollPos(kExposureScroll, exp_value);
    SetDlgItemInt(kExposureValue, exp_value);
    SetDlgItemInt(kContinuousDelayValue, continuous_delay);
    SetDlgItemInt(kImagesValue, no_images);
    SetDlgItemInt(kMaxValue, max_value);
    ShowState();
    // Invalidating makes EvPaint redraw the focus frame.
    Invalidate();
}

void THVDialog::ShowState() {
    const int range_radio = exp_range == 'q'   ? kRangeThousandths
                          : exp_range == 'h' ? kRangeHundredths
                          : exp_range == 't' ? kRangeTenths
                          : exp_range == 's' ? kRangeSeconds
                                             : kRangeMinutes;
    // Relies on the five range radio ids running consecutively from kRangeThousandths to
    // kRangeMinutes; the same holds for the mode radios below.
    for (int id = kRangeThousandths; id <= kRangeMinutes; ++id) CheckDlgButton(id, id == range_radio);
    // Priority is binned21, then highres_intl (the Progressive radio), then highres_nonintl (the
    // Interlaced radio), then Standard; this is the same pairing that mode() sets in EvCommand.
    const int mode_radio = binned21 ? kModeHighResFast : highres_intl ? kModeProgressive
                         : highres_nonintl ? kModeInterlaced : kModeBinned;
    for (int id = kModeBinned; id <= kModeInterlaced; ++id) CheckDlgButton(id, id == mode_radio);
    CheckDlgButton(kAverageMultiple, slew_sum_average != 0);
    CheckDlgButton(kAlternativeSlew, slew_sum_alt != 0);
    CheckDlgButton(kDelayBeforeExposure, exposure_delay != 0);
    CheckDlgButton(kContinuous, continuous != 0);
    CheckDlgButton(kSeries, series_exposure != 0);
    CheckDlgButton(kAutoSave, auto_save_fits != 0);
    CheckDlgButton(kRemoveDark, darkframe_remove != 0);
    CheckDlgButton(kApplyFlat, flatfield_remove != 0);
    CheckDlgButton(kAutoExposure, auto_exposure != 0);
    CheckDlgButton(kPauseFocusFrames, focus_wait != 0);
    CheckDlgButton(kStretchAllImages, max_stretch != 0);
    CheckDlgButton(kSelfGuideNext, selfguiding != 0);
    CheckDlgButton(kMatchingDark, selfguiding_darkframe != 0);
    SetScrollPos(kImagesScroll, no_images);
    SetScrollPos(kContinuousDelayScroll, continuous_delay);
    SetScrollPos(kStretchScroll, focus_stretch);
    SetDlgItemInt(kImagesValue, no_images);
    SetDlgItemInt(kContinuousDelayValue, continuous_delay);
    SetDlgItemInt(kStretchValue, focus_stretch);
    SetDlgItemInt(kMaxValue, max_value);
    SetDlgItemInt(kLastFileNumber, static_cast<long>(auto_save_num));
    SetDlgItemText(kDirectory, auto_save_subdir);
    // A fixed drive-C name shows where the file really is; the name itself is kept as stored.
    SetDlgItemText(kDarkFileName, platform::map_path(DarkFileName));
    SetDlgItemText(kFlatFileName, platform::map_path(FlatFileName));
    SetDlgItemInt(kFilterNumber, Filterbox_Filter);
    // Filters 1 to 8 show their own name; any other number shows name 0. strnlen caps the name at
    // 10 characters, so a name need not end with a terminator.
    const int f = Filterbox_Filter >= 1 && Filterbox_Filter <= 8 ? Filterbox_Filter - 1 : 0;
    SetDlgItemText(kFilterName, std::string(Filterbox_Filter_Name[f], strnlen(Filterbox_Filter_Name[f], 10)));

    const char* mode;
    // Continuous mode outranks self-guiding; a count other than 1 turns "Continuous" into "Series"
    // and "Single" into "Auto Merging".
    if (continuous) {
        mode = no_images != 1 ? "Series Imaging" : "Continuous Imaging";
    } else if (selfguiding) {
        mode = "Selfguide Next Image";
    } else {
        mode = no_images != 1 ? "Auto Merging" : "Single Image";
    }
    SetDlgItemText(kCameraMode, mode);
    SetDlgItemText(kGuiderCamera, !got_guidercam               ? "Guider Camera not detected"
                                  : guider_guiding_standalone ? "Already Autoguiding"
                                                              : "Guider Camera available");
    // Details show while self-guiding is on, or while a star is picked and a stored self-guide
    // exposure of 1 or more exists; otherwise the boxes are emptied.
    if (selfguiding || (picked_star && selfguiding_exp_value >= 1)) {
        SetDlgItemInt(kSelfGuideValue, selfguiding_exp_value);
        SetDlgItemInt(kGuiderFrames, darkframes);
        SetDlgItemText(kSelfGuideUnit, exposure_unit_word(selfguiding_exp_range));
        SetDlgItemText(kSelfGuideResolution, selfguiding21 == 1     ? "High Resolution  - Fast"
                                             : selfguidinghigh == 1 ? "High Resolution  - Interlaced"
                                                                    : "Normal Resolution");
    } else {
        SetDlgItemText(kSelfGuideValue, "");
        SetDlgItemText(kSelfGuideUnit, "");
        SetDlgItemText(kSelfGuideResolution, "");
    }
}

void THVDialog::EvPaint(platform::DC& dc) {
    // Nothing is painted until focus mode has produced a frame, or when the display file cannot be
    // loaded.
    if (!focussed) return;
    platform::Dib dib;
    if (!load_display_picture(kFocusDisplayFile, dib)) return;
    // Only the top-left corner is needed: it is converted from dialog units to client pixels and
    // the picture is drawn at its natural size.
    const platform::Rect at = MapDialogRect({kFocusFrameLeft, kFocusFrameTop, kFocusFrameLeft, kFocusFrameTop});
    dc.DrawDib(at.left, at.top, dib);
}

// Fast high-res sets all three flags; highres_nonintl sets switch_frame and selfguidinghigh; every
// other mode, highres_intl included, clears them.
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

// Turning self-guiding off just clears it. Turning it on needs a short exposure: the current one,
// which is then copied into the self-guide settings, or else a short one stored earlier. With
// neither, it beeps and stays off.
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
    // highres_intl is swapped for highres_nonintl, with a beep, before the flags are derived, so
    // self-guiding gets the high-res flags.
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
    // Turning this off also ends self-guiding. Turning it on copies selfguidingframes into
    // darkframes and turns self-guiding on without the short-exposure check SelfGuideNext makes.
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
    if (id == kFilterFirst) {
        Filterbox_Filter = 1;
    } else if (id == kFilterNext) {
        // Next wraps from Max_Filters to 1 and Prev from 1 to Max_Filters; change_filterbox_filter
        // then acts on the new number.
        Filterbox_Filter = static_cast<short>(Filterbox_Filter >= Max_Filters ? 1 : Filterbox_Filter + 1);
    } else {
        Filterbox_Filter = static_cast<short>(Filterbox_Filter <= 1 ? Max_Filters : Filterbox_Filter - 1);
    }
    change_filterbox_filter();
}

void THVDialog::EvCommand(int id) {
    // The focus assistant focus mode opened goes with the dialog.
    if (id == kTakePhoto || id == kCancel || id == kAutoGuidePhoto || id == kGoToAutoguider) camera_dialog_closing();
    auto take_photo = [this] {
        bool ok = false;
        const long v = GetDlgItemInt(kExposureValue, &ok);
        // A value of 0, or anything that is not a positive number, keeps the
        // dialog open; so does a value whose exposure series (up to 256 times
        // the time) could not be counted in milliseconds.
        const long long unit = exposure_unit_ms(exp_range);
        // Checked in long long before any cast; with a 60000 ms unit, 139 passes (2,135,040,000)
        // but 140 gives 2,150,400,000 and exceeds INT_MAX.
        if (!ok || v <= 0 || v * unit * 256 > INT_MAX) return;
        exp_value = static_cast<int>(v);
        // Result 1 asks for a photo; every other exit closes with 2.
        CloseWindow(1);
    };
    // Sets the range, its maximum and a default value, e.g. Seconds gives 's', 300, 1. not_pressed
    // is 0 during Refresh so the old edit text is not read back over the new value.
    auto range = [this](char r, int maxv, int value) {
        exp_range = r;
        max_exp = maxv;
        exp_value = value;
        not_pressed = 0;
        Refresh();
        not_pressed = 1;
    };
    // Any mode change turns self-guiding off, since its flags were derived from the old mode; it
    // has to be switched on again.
    auto mode = [](int b, int b21, int intl, int nonintl) {
        binned = b;
        binned21 = b21;
        highres_intl = intl;
        highres_nonintl = nonintl;
        selfguiding = 0;
    };
    switch (id) {
    case kTakePhoto: take_photo(); return;
    case kAutoGuidePhoto:
        if (guider_guiding_standalone) {
            messages(59);
            return;
        }
        // Guider guiding is armed only when the guider has a picked star and self-guiding is off;
        // then it proceeds exactly like Take Photo.
        if (guider_picked_star && !selfguiding) guider_guiding = 1;
        take_photo();
        return;
    case kGoToAutoguider:
        if (guider_guiding_standalone) {
            messages(59);
            return;
        }
        // The flag marks that the autoguider camera should start; the dialog then closes with 2,
        // as Cancel does.
        start_autoguidercam = 1;
        CloseWindow(2);
        return;
    case kCancel: CloseWindow(2); return;
    case kHelp:
        platform::message_box(kCameraHelpText, "HVK_R4 - Control RZ Camera");
        return;
    case kRangeThousandths: range('q', 1000, 5); return;
    case kRangeHundredths: range('h', 500, 5); return;
    case kRangeTenths: range('t', 100, 1); return;
    case kRangeSeconds: range('s', 300, 1); return;
    case kRangeMinutes: range('m', 90, 1); return;
    case kAverageMultiple: slew_sum_average = !slew_sum_average; break;
    case kAlternativeSlew: slew_sum_alt = !slew_sum_alt; break;
    case kDelayBeforeExposure: exposure_delay = !exposure_delay; break;
    case kContinuous: continuous = !continuous; break;
    case kSeries:
        series_exposure = !series_exposure;
        // Switching series on forces auto save on; switching it off leaves auto save as it is.
        if (series_exposure) auto_save_fits = 1;
        break;
    case kAutoSave: auto_save_fits = !auto_save_fits; break;
    case kRemoveDark: darkframe_remove = !darkframe_remove; break;
    case kApplyFlat: flatfield_remove = !flatfield_remove; break;
    case kAutoExposure: auto_exposure = !auto_exposure; break;
    case kModeBinned: mode(1, 0, 0, 0); break;
    case kModeHighResFast: mode(0, 1, 0, 0); break;
    case kModeProgressive: mode(0, 0, 1, 0); break;
    case kModeInterlaced: mode(0, 0, 0, 1); break;
    case kPauseFocusFrames: focus_wait = !focus_wait; break;
    case kStretchAllImages: max_stretch = !max_stretch; break;
    case kFocusStart: Start(); break;
    case kFocusStop: stopit = 1; break;
    case kSelfGuideNext: SelfGuideNext(); break;
    case kMatchingDark: MatchingDark(); break;
    case kFilterFirst:
    case kFilterNext:
    case kFilterPrev: FilterWheel(id); break;
    // Unknown ids return without refreshing; the range buttons and exit buttons return early too,
    // because they refresh or close on their own.
    default: return;
    }
    Refresh();
}

void THVDialog::EvScroll(int id, platform::ScrollCode code, int pos) {
    using platform::ScrollCode;
    switch (id) {
    case kExposureScroll:
        // Only the line arrows move the exposure, within min_exp to max_exp; other codes return
        // without a refresh. not_pressed is handled as in the range buttons.
        if (code == ScrollCode::LineUp && exp_value > min_exp) --exp_value;
        else if (code == ScrollCode::LineDown && exp_value < max_exp) ++exp_value;
        else return;
        not_pressed = 0;
        Refresh();
        not_pressed = 1;
        return;
    case kImagesScroll:
        // The count stays within 1 to 99, although the scroll range starts at 0.
        if (code == ScrollCode::LineUp && no_images > 1) --no_images;
        else if (code == ScrollCode::LineDown && no_images < 99) ++no_images;
        else return;
        break;
    case kContinuousDelayScroll:
        if (code == ScrollCode::LineUp && continuous_delay > 0) --continuous_delay;
        else if (code == ScrollCode::LineDown && continuous_delay < 20) ++continuous_delay;
        else return;
        break;
    case kStretchScroll:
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

namespace {
// Installed from outside; while it is null, Start runs nothing and only the quit check follows.
void (*g_focus_mode_runner)(THVDialog&) = nullptr;
}  // namespace

void set_focus_mode_runner(void (*runner)(THVDialog&)) { g_focus_mode_runner = runner; }

void THVDialog::Start() {
    // After the runner returns, quit_after_run closes the dialog with 2.
    if (g_focus_mode_runner) g_focus_mode_runner(*this);
    // Quitting was asked for during focus mode: the dialog goes too.
    if (quit_after_run) CloseWindow(2);
}
