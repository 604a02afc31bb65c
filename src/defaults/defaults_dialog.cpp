/*
 * Builds and runs the "Set Program Defaults" dialog from tables of radio buttons, check boxes and
 * guiding numbers. The same tables lay out the template, map clicks in EvCommand and tick controls
 * in Repaint. EvCommand writes each click straight into the global it names, and Cancel does not
 * undo those changes. Edits are read only when something asks for them: GetSlewx reads the twelve
 * guiding numbers, and SetFilters, SetPixelScale and SetSubDir each read their own fields. Repaint
 * rewrites every edit from the globals, so a branch that calls GetSlewx first keeps numbers typed
 * since the last read.
 */
#include "defaults/defaults_dialog.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "camera/commands.h"
#include "core/state.h"
#include "files/auto_save.h"
#include "files/fits.h"
#include "guide/guide_graph.h"
#include "guide/guide_settings.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "scope/scope_state.h"
#include "settings/settings.h"

using platform::ControlKind;
using platform::ControlSpec;

namespace {

using D = TINIDialog;

// One radio button: its id, label and the value it stands for.
struct Radio {
    int id;
    const char* label;
    int value;
};
// Six radii that add_radios lays out in two columns of three. Repaint ticks kMask15 when star_mask
// matches none of them, without changing star_mask.
constexpr Radio kMaskRadios[] = {{D::kMask7, "7 Pixels", 7},    {D::kMask8, "8 Pixels", 8},
                                 {D::kMask9, "9 Pixels", 9},    {D::kMask11, "11 Pixels", 11},
                                 {D::kMask13, "13 Pixels", 13}, {D::kMask15, "15 Pixels", 15}};
// Main-camera training times for slewdefault. An unlisted value shows as 8 Sec.
constexpr Radio kTrainRadios[] = {{D::kTrain1, "1 Sec", 1}, {D::kTrain2, "2 Sec", 2},
                                  {D::kTrain4, "4 Sec", 4}, {D::kTrain8, "8 Sec", 8}};
constexpr Radio kGuiderTrainRadios[] = {{D::kGuiderTrain1, "1 Sec", 1}, {D::kGuiderTrain2, "2 Sec", 2},
                                        {D::kGuiderTrain4, "4 Sec", 4}, {D::kGuiderTrain8, "8 Sec", 8}};
// Countdown lengths for pause_secs, all in one column because add_radios is given three per
// column.
constexpr Radio kDelayRadios[] = {{D::kDelay10, "10 Seconds", 10}, {D::kDelay15, "15 Seconds", 15},
                                  {D::kDelay20, "20 Seconds", 20}};

// A check box and the flag it toggles.
struct Check {
    int id;
    const char* label;
    // Toggled between 0 and 1 by EvCommand and shown ticked whenever it is nonzero.
    int* flag;
};
// The order here is the order down the right column. A label containing a newline gets a
// double-height box, and kFilterWheel gets a narrower box with its port text beside it.
const Check kChecks[] = {
    {D::kFocusDelay, "1 Sec Delay in Focus Mode", &focus_delay},
    {D::kDisableInterrupts, "Disable Interrupts\nduring Download", &disable_interrupts},
    {D::kApplyCorrection, "Apply correction to all\nHighRes Images", &apply_correction},
    {D::kDebugMode, "Debug Info Mode", &Debug_Mode},
    {D::kFitsSbig, "FITS Unsigned Integer", &FITS_SBIG},
    {D::kUseSaved, "Use Saved Exposure Values", &use_saved_values},
    {D::kIgnoreSmall, "Ignore drift < 1 pixel", &ignore_small},
    {D::kLosmandy, "70ms delay when changing\ncorrection direction", &Losmandy_pause},
    {D::kFilterWheel, "Filter Wheel", &filter_wheel},
};

// The twelve guiding numbers: main-camera column and guider column.
struct Number {
    int id;
    // In every kNumbers row exactly one of main and guider is set, and GetSlewx and Repaint use
    // whichever is not null.
    int* main;      // an int global, or
    short* guider;  // a short global
    bool hysteresis;  // limited to 20
};
// The first six rows are the main camera and the next six are the guider, in the same order. The
// template puts entry i and entry i + 6 on one line, so the two halves must stay aligned.
const Number kNumbers[] = {
    {D::kSlewX, &slewx, nullptr, false},           {D::kSlewY, &slewy, nullptr, false},
    {D::kBacklashX, &backlashx, nullptr, false},   {D::kBacklashY, &backlashy, nullptr, false},
    {D::kHystX, &hystx, nullptr, true},            {D::kHystY, &hysty, nullptr, true},
    {D::kGuiderSlewX, nullptr, &guider_slewx, false},         {D::kGuiderSlewY, nullptr, &guider_slewy, false},
    {D::kGuiderBacklashX, nullptr, &guider_backlashx, false}, {D::kGuiderBacklashY, nullptr, &guider_backlashy, false},
    {D::kGuiderHystX, nullptr, &guider_hystx, true},          {D::kGuiderHystY, nullptr, &guider_hysty, true},
};

// Put into auto_save_dir when the folder edit is left empty.
constexpr const char* kDefaultAutoSaveDir = "c:\\AUTOSAVE";

// The group flag is passed as true only for the first button of each radio set.
void add(platform::DialogTemplate& t, int id, ControlKind kind, const char* label, platform::Rect r,
         bool group = false) {
    t.controls.push_back(ControlSpec{id, kind, label, r, group});
}

// Fills each column top to bottom, 11 units per button, with column_width between columns. For the
// mask radios (3 per column, width 64), i = 4 gives 4 / 3 = 1 and 4 % 3 = 1, so that button lands
// at x + 64, y + 11.
void add_radios(platform::DialogTemplate& t, const Radio* radios, int count, int x, int y, int w, int per_column,
                int column_width) {
    for (int i = 0; i < count; ++i) {
        const int cx = x + (i / per_column) * column_width;
        const int cy = y + (i % per_column) * 11;
        add(t, radios[i].id, ControlKind::RadioButton, radios[i].label, {cx, cy, cx + w, cy + 10}, i == 0);
    }
}

// Ticks the button whose value matches, or the otherwise button when none does, and unticks the
// rest of the set. The variable itself is left as it is.
template <std::size_t N>
void check_radio(D& d, const Radio (&radios)[N], int value, int otherwise) {
    int chosen = otherwise;
    for (const auto& r : radios) {
        if (r.value == value) chosen = r.id;
    }
    for (const auto& r : radios) d.CheckDlgButton(r.id, r.id == chosen);
}

// Turns a clicked id back into its value. It returns false for an id outside the set, so EvCommand
// can go on to the next table.
template <std::size_t N>
bool pick_radio(const Radio (&radios)[N], int id, int& target) {
    for (const auto& r : radios) {
        if (r.id == id) {
            target = r.value;
            return true;
        }
    }
    return false;
}

}  // namespace

// Accepts a whole decimal number with optional blanks or tabs around it, and returns 0 for
// anything else. That covers empty text, trailing characters, overflow of long and values outside
// lo..hi, so 0 also serves as the error value. For example " 42 " gives 42, while "4 2" and "12x"
// give 0.
long parse_dialog_number(const std::string& text, long lo, long hi) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return 0;
    // Cleared first so that only strtol's own overflow can leave ERANGE here.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE) return 0;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end) return 0;
    return v < lo || v > hi ? 0 : v;
}

// Lays out the dialog in dialog units on a 466 × 304 box: three columns above a bottom row. Group
// boxes and labels get id -1 because nothing addresses them afterwards.
platform::DialogTemplate ini_dialog_template() {
    platform::DialogTemplate t;
    t.resource = D::kResource;
    t.caption = "Set Program Defaults";
    t.width = 466;
    t.height = 304;
    const auto G = ControlKind::GroupBox;
    const auto S = ControlKind::StaticText;
    const auto Ed = ControlKind::Edit;

    // Left column: mask, background, telescope, port, delay.
    add(t, -1, G, "Radius of Guide Star Mask", {6, 4, 140, 48});
    add_radios(t, kMaskRadios, 6, 12, 14, 60, 3, 64);
    add(t, -1, G, "Background Image Area", {6, 52, 140, 92});
    add(t, D::kBackRed, ControlKind::RadioButton, "Red", {12, 62, 70, 72}, true);
    add(t, D::kBackLight, ControlKind::RadioButton, "Lt Gray", {12, 73, 70, 83});
    add(t, D::kBackDark, ControlKind::RadioButton, "Dark Gray", {76, 62, 136, 72});
    add(t, -1, G, "Telescope Interface", {6, 96, 140, 138});
    add(t, D::kNoScope, ControlKind::RadioButton, "None", {12, 106, 60, 116}, true);
    add(t, D::kIndiScope, ControlKind::RadioButton, "INDI Server", {62, 106, 136, 116});
    add(t, D::kLX200, ControlKind::RadioButton, "Meade LX200 (Tm)", {12, 116, 136, 126});
    add(t, D::kSocket, ControlKind::RadioButton, "Autoguider Socket", {12, 126, 136, 136});
    add(t, -1, G, "Com Port Usage", {6, 142, 140, 168});
    add(t, D::kCom1, ControlKind::RadioButton, "Com 1", {12, 153, 70, 163}, true);
    add(t, D::kCom2, ControlKind::RadioButton, "Com 2", {76, 153, 136, 163});
    add(t, -1, G, "Delay before Exposure", {6, 174, 140, 216});
    add_radios(t, kDelayRadios, 3, 12, 184, 120, 3, 0);

    // Middle column: guiding numbers of both cameras, training times.
    add(t, -1, G, "Guiding", {146, 4, 316, 118});
    add(t, -1, S, "Main Camera", {224, 12, 276, 20});
    add(t, -1, S, "AutoGuider", {277, 12, 316, 20});
    // Row i labels kNumbers[i] in the main-camera column and kNumbers[i + 6] in the guider column.
    // Rows are 13 units apart, starting at y = 22.
    const char* rows[] = {"Pixels per sec in RA", "Pixels per sec in Dec", "RA Backlash",
                          "Dec Backlash",         "Hysteresis in RA (0-20)", "Hysteresis in Dec (0-20)"};
    for (int i = 0; i < 6; ++i) {
        const int y = 22 + 13 * i;
        add(t, -1, S, rows[i], {150, y + 2, 236, y + 10});
        add(t, kNumbers[i].id, Ed, "", {238, y, 272, y + 11});
        add(t, kNumbers[i + 6].id, Ed, "", {276, y, 310, y + 11});
    }
    add(t, D::kSetManually, ControlKind::Button, "Set Manually", {238, 100, 310, 114});
    add(t, -1, G, "Default Guide Training Time", {146, 122, 316, 180});
    add(t, -1, S, "Main Camera", {152, 131, 220, 139});
    add(t, -1, S, "AutoGuider", {232, 131, 312, 139});
    add_radios(t, kTrainRadios, 4, 152, 141, 60, 4, 0);
    add_radios(t, kGuiderTrainRadios, 4, 232, 141, 60, 4, 0);
    // The guiding graph's pixel scale, for its arcsecond figures.
    add(t, -1, S, "Guide pixel scale (\"/px)", {146, 187, 226, 195});
    add(t, D::kPixelScale, Ed, "", {228, 185, 262, 196});
    add(t, D::kSetPixelScale, ControlKind::Button, "Set Scale", {266, 184, 316, 198});

    // Right column: switches and the filter wheel.
    int y = 6;
    // y walks down the right column, taking 12 units for a one-line box and 20 for a two-line
    // label.
    for (const auto& c : kChecks) {
        const bool two_lines = std::strchr(c.label, '\n') != nullptr;
        if (c.id == D::kFilterWheel) {
            add(t, c.id, ControlKind::CheckBox, c.label, {322, y, 386, y + 10});
            // Left empty here; Repaint fills it with the filter wheel's port.
            add(t, D::kFilterPort, S, "", {388, y + 1, 460, y + 9});
        } else {
            add(t, c.id, ControlKind::CheckBox, c.label, {322, y, 460, y + (two_lines ? 18 : 10)});
        }
        y += two_lines ? 20 : 12;
    }
    add(t, D::kSwapNS, ControlKind::CheckBox, "Swap n/s direction", {322, y, 460, y + 10});
    y += 12;
    add(t, D::kSwapEW, ControlKind::CheckBox, "Swap e/w direction", {322, y, 460, y + 10});
    y += 16;
    add(t, -1, S, "No of Filters (Max 8)", {322, y + 2, 406, y + 10});
    add(t, D::kMaxFilters, Ed, "", {410, y, 436, y + 11});
    y += 14;
    add(t, -1, S, "Filter Wheel Text", {322, y, 460, y + 8});
    y += 10;
    // Eight name edits in two columns of four, with ids kFilterName1 + 0 to 7. Those ids must
    // therefore be consecutive.
    for (int i = 0; i < 8; ++i) {
        const int x = 322 + (i / 4) * 68;
        const int ry = y + (i % 4) * 13;
        add(t, D::kFilterName1 + i, Ed, "", {x, ry, x + 62, ry + 11});
    }
    y += 4 * 13;
    add(t, D::kSetFilters, ControlKind::Button, "Set Filter Details", {322, y, 416, y + 14});

    // Bottom: the auto-save folder and the ending buttons.
    add(t, -1, S, "Autosave Directory", {6, 264, 80, 272});
    add(t, D::kAutoSaveDir, Ed, "", {82, 262, 316, 273});
    add(t, D::kSetAutoSaveDir, ControlKind::Button, "Set AutoSave Dir", {322, 260, 396, 274});
    add(t, -1, S, "Last Num", {398, 264, 432, 272});
    add(t, D::kLastNum, ControlKind::ReadOnlyEdit, "", {434, 262, 460, 273});
    add(t, platform::IDOK, ControlKind::DefaultButton, "Save Changes", {166, 282, 236, 298});
    add(t, platform::IDCANCEL, ControlKind::Button, "Cancel", {250, 282, 320, 298});
    return t;
}

TINIDialog::TINIDialog() : TDialog(ini_dialog_template()) {}

// The template carries empty texts and no ticks, so the controls are filled from the globals when
// the dialog opens.
void TINIDialog::EvInitDialog() { Repaint(); }

void TINIDialog::EvCommand(int id) {
    if (id == platform::IDOK || id == platform::IDCANCEL) {
        // "Save Changes" reads no edit: only what has been applied is saved.
        // The pixel scale lives in the desktop preferences, beside the
        // settings file that the caller writes.
        if (id == platform::IDOK) save_guide_graph_prefs();
        CloseWindow(id);
        return;
    }
    // Returns early because SetPixelScale repaints on its own.
    if (id == kSetPixelScale) {
        SetPixelScale();
        return;
    }
    int value = 0;
    if (pick_radio(kMaskRadios, id, value)) {
        star_mask = value;
    } else if (pick_radio(kTrainRadios, id, value)) {
        slewdefault = value;
    } else if (pick_radio(kGuiderTrainRadios, id, value)) {
        guider_slewdefault = value;
    } else if (pick_radio(kDelayRadios, id, value)) {
        pause_secs = value;
    } else if (id == kBackRed || id == kBackLight || id == kBackDark) {
        // Red gives 120, 40, 40; light grey gives 192 on all three; dark grey gives 90 on all
        // three. Setting back_changed lets the window's next erase pick up the new colour.
        default_back = id == kBackRed ? 'r' : id == kBackLight ? 'l' : 'g';
        const int level = id == kBackLight ? 192 : 90;
        back_r = id == kBackRed ? 120 : level;
        back_g = back_b = id == kBackRed ? 40 : level;
        back_changed = 1;
    } else if (id == kNoScope || id == kLX200 || id == kSocket || id == kIndiScope) {
        // Reads the typed guiding numbers before Repaint rewrites the edits from the globals.
        GetSlewx();
        telescope = id == kLX200 ? 'l' : id == kSocket ? 'b' : id == kIndiScope ? 'i' : 'n';
    } else if (id == kCom1 || id == kCom2) {
        // Repaint derives Port and the filter wheel's port from this letter.
        slewcom = id == kCom1 ? '1' : '2';
    } else if (id == kDisableInterrupts) {
        GetSlewx();
        // disable_interrupts is also in kChecks. Handling it here toggles it once, before the
        // kChecks loop could, and reads the edits first.
        disable_interrupts = disable_interrupts ? 0 : 1;
    } else if (id == kSwapNS) {
        GetSlewx();
        std::swap(north_letter, south_letter);
    } else if (id == kSwapEW) {
        GetSlewx();
        std::swap(east_letter, west_letter);
    } else if (id == kDebugMode) {
        // Debug_Mode is also in kChecks. This branch toggles it once and copies the result into
        // Show_Interface_Details.
        Debug_Mode = Debug_Mode ? 0 : 1;
        Show_Interface_Details = Debug_Mode;
    } else if (id == kSetManually) {
        GetSlewx();
    } else if (id == kSetFilters) {
        SetFilters();
    } else if (id == kSetAutoSaveDir) {
        SetSubDir();   // repaints itself
        return;
    } else {
        // Any other id toggles the kChecks flag with that id. An id found in no table returns
        // without a repaint.
        bool toggled = false;
        for (const auto& c : kChecks) {
            if (c.id == id) {
                *c.flag = *c.flag ? 0 : 1;
                toggled = true;
            }
        }
        if (!toggled) return;
    }
    Repaint();
}

// Copies all twelve edits into their globals. Text that fails to parse, or is out of range for int
// or short, stores 0. A hysteresis above 20 is stored as 20.
void TINIDialog::GetSlewx() {
    for (const auto& num : kNumbers) {
        const std::string text = GetDlgItemText(num.id);
        if (num.main) {
            long v = parse_dialog_number(text, INT_MIN, INT_MAX);
            if (num.hysteresis && v > 20) v = 20;
            *num.main = static_cast<int>(v);
        } else {
            long v = parse_dialog_number(text, SHRT_MIN, SHRT_MAX);
            if (num.hysteresis && v > 20) v = 20;
            *num.guider = static_cast<short>(v);
        }
    }
}

// A count that fails to parse or lies outside 1..8 becomes 7.
void TINIDialog::SetFilters() {
    const long count = parse_dialog_number(GetDlgItemText(kMaxFilters), INT_MIN, INT_MAX);
    Max_Filters = count <= 0 || count > 8 ? 7 : static_cast<int>(count);
    for (int i = 0; i < 8; ++i) {
        // Names are cut to 8 characters. The entry is zeroed first, so a shorter name leaves no
        // tail of the old one and stays terminated.
        const std::string name = GetDlgItemText(kFilterName1 + i).substr(0, 8);
        std::memset(Filterbox_Filter_Name[i], 0, sizeof Filterbox_Filter_Name[i]);
        std::memcpy(Filterbox_Filter_Name[i], name.c_str(), strnlen(name.c_str(), name.size()));
    }
}

// The scale changes only when parse_pixel_scale accepts the text. Otherwise the warning quotes at
// most 40 characters of it. Either way the guiding numbers are read before the repaint, so typed
// values survive it.
void TINIDialog::SetPixelScale() {
    const std::string text = GetDlgItemText(kPixelScale);
    double scale = 0;
    if (parse_pixel_scale(text, scale)) {
        set_guide_pixel_scale(scale);
    } else {
        platform::message_box("Sorry, the pixel scale \"" + text.substr(0, 40) +
                                  "\" is not a number from 0 to 100 arcseconds per pixel.\nThe pixel scale stays as it was.",
                              "HVK_R4", platform::Buttons::Ok, platform::Icon::Warning);
    }
    GetSlewx();
    Repaint();
}

void TINIDialog::RefuseFolder(const std::string& text, const std::string& why) {
    platform::message_box("Sorry, the auto-save folder \"" + text + "\" cannot be used: " + why +
                              ".\nThe auto-save folder stays as it was.",
                          "HVK_R4", platform::Buttons::Ok, platform::Icon::Warning);
}

void TINIDialog::SetSubDir() {
    // The folder text: a host path ("/home/…/images"), or a folder on drive C,
    // which lives in the program's data folder: "c:\images", "\images" and
    // "images" all name C:\images. It is kept as written on drive C.
    std::string text = GetDlgItemText(kAutoSaveDir).substr(0, 78);
    // Empty text clears the subfolder and puts kDefaultAutoSaveDir into auto_save_dir.
    if (text.empty()) {
        auto_save_subdir[0] = 0;
        std::snprintf(auto_save_dir, sizeof auto_save_dir, "%s", kDefaultAutoSaveDir);
    } else {
        std::string folder;
        std::string why;
        // A drive-letter form gets a backslash after the colon when it lacks one, so "c:images"
        // becomes "c:\images". Any drive other than C is refused.
        if (text.size() >= 2 && text[1] == ':') {
            const unsigned char drive = static_cast<unsigned char>(text[0]);
            if (!std::isalpha(drive)) {
                why = "\"" + text.substr(0, 1) + "\" is not a drive letter";
            } else if (std::tolower(drive) != 'c') {
                why = "only drive C (the program's data folder) is available";
            } else {
                const std::string rest = text.substr(2);
                folder = text.substr(0, 2) + (!rest.empty() && (rest[0] == '\\' || rest[0] == '/') ? "" : "\\") + rest;
            }
        } else if (text[0] == '/') {
            folder = text;
        } else {
            // "images" and "\images" both become "c:\images".
            folder = std::string("c:") + (text[0] == '\\' ? "" : "\\") + text;
        }
        if (why.empty() && folder.find('\'') != std::string::npos) {
            why = "a folder name with a quote cannot be kept in the settings file";
        }
        // The whole folder plus its terminator must fit auto_save_subdir.
        if (why.empty() && folder.size() >= sizeof auto_save_subdir) {
            why = "the folder name is longer than 79 characters";
        }
        if (why.empty()) {
            // The folder is mapped to a host path, created if missing, and kept only if it can be
            // entered afterwards.
            const std::string host = platform::map_folder(folder);
            if (!platform::make_dirs(host) || ::access(host.c_str(), X_OK) != 0) {
                why = "it can neither be entered nor created";
            }
        }
        // A refused folder leaves both auto_save_subdir and auto_save_dir as they were.
        if (!why.empty()) {
            RefuseFolder(text, why);
        } else {
            std::snprintf(auto_save_subdir, sizeof auto_save_subdir, "%s", folder.c_str());
            std::snprintf(auto_save_dir, sizeof auto_save_dir, "%s", folder.c_str());
        }
    }
    GetSlewx();
    Repaint();
}

// Rewrites every control from the globals, so an edit not yet read back shows the stored value
// again. Each repaint also sets Port and filter_wheel_comport from slewcom, so those follow the
// port choice.
void TINIDialog::Repaint() {
    check_radio(*this, kMaskRadios, star_mask, kMask15);
    CheckDlgButton(kBackLight, default_back == 'l');
    CheckDlgButton(kBackRed, default_back == 'r');
    // Dark grey is ticked for any default_back other than 'l' or 'r'.
    CheckDlgButton(kBackDark, default_back != 'l' && default_back != 'r');
    CheckDlgButton(kLX200, telescope == 'l');
    CheckDlgButton(kSocket, telescope == 'b');
    CheckDlgButton(kIndiScope, telescope == 'i');
    // None is ticked for any telescope letter other than 'l', 'b' or 'i'.
    CheckDlgButton(kNoScope, telescope != 'l' && telescope != 'b' && telescope != 'i');
    // Only ports 1 and 2 are offered; another stored port ticks neither.
    CheckDlgButton(kCom1, slewcom == '1');
    CheckDlgButton(kCom2, slewcom == '2');
    check_radio(*this, kTrainRadios, slewdefault, kTrain8);
    check_radio(*this, kGuiderTrainRadios, guider_slewdefault, kGuiderTrain8);
    check_radio(*this, kDelayRadios, pause_secs, kDelay20);

    for (const auto& c : kChecks) CheckDlgButton(c.id, *c.flag != 0);
    // Ticked while north_letter holds 's', which each Swap n/s click exchanges with south_letter.
    CheckDlgButton(kSwapNS, north_letter == 's');
    CheckDlgButton(kSwapEW, east_letter == 'w');

    // The telescope takes the port chosen; a filter wheel takes the other one.
    Port = slewcom == '2' ? 1 : 0;
    // Ports count from 0 for Com1. With slewcom '1' the telescope gets 0 and the wheel gets 1, and
    // any slewcom other than '2' also puts the wheel on Com2.
    if (filter_wheel) {
        if (slewcom != '2') {
            filter_wheel_comport = 1;
            SetDlgItemText(kFilterPort, "on Com2");
        } else {
            filter_wheel_comport = 0;
            SetDlgItemText(kFilterPort, "on Com1");
        }
    } else {
        SetDlgItemText(kFilterPort, "");
    }

    for (const auto& num : kNumbers) {
        // Shows whichever of the int or short globals the row names.
        SetDlgItemText(num.id, std::to_string(num.main ? *num.main : *num.guider));
    }
    // strnlen keeps the read inside the array even when auto_save_subdir is full.
    SetDlgItemText(kAutoSaveDir, std::string(auto_save_subdir, strnlen(auto_save_subdir, sizeof auto_save_subdir)));
    SetDlgItemText(kLastNum, std::to_string(auto_save_num));
    SetDlgItemText(kPixelScale, pixel_scale_text(guide_pixel_scale()));
    SetDlgItemText(kMaxFilters, std::to_string(Max_Filters));
    // Each name is read only up to 10 bytes or its first zero, whichever comes first.
    for (int i = 0; i < 8; ++i) {
        SetDlgItemText(kFilterName1 + i,
                       std::string(Filterbox_Filter_Name[i], strnlen(Filterbox_Filter_Name[i], 10)));
    }
}
