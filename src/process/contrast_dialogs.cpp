/*
 * Runs the Contrast menu's dialogs (Normal, Power-law, Non-linear and palette stretch), each built
 * from a template in code, and the commands that open them. The dialogs keep their settings in
 * shared globals while open: black and white for Normal, power_str for Power, white again as the
 * Non-linear strength, and focus_stretch, max_stretch_mult and max_stretch for the palette. Each
 * command resets the starting value, runs its dialog and on OK passes the value to the matching
 * builder from process/contrast.h. The palette dialog has no OK; its settings take effect through
 * image_prepare after any close.
 */
#include "process/contrast_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/state.h"
#include "core/window.h"
#include "display/display.h"
#include "platform/host.h"
#include "process/contrast.h"

namespace {

// CmContrastPower puts it back to 1.0 before each run; only the scroll bar's line steps change it.
double power_str = 1.0;   // exponent of the Power-law stretch the dialog shows, 0.1 … 3.0 (1.0)

using platform::ControlKind;
using platform::ScrollCode;

// The message comes first and the caption second; only an OK button is offered.
void help_box(const char* caption, const char* text) {
    platform::message_box(text, caption, platform::Buttons::Ok, platform::Icon::Information);
}

// Only these two codes carry the thumb's place in pos, so TMaxDialog reads pos only for them.
bool thumb(ScrollCode code) { return code == ScrollCode::ThumbTrack || code == ScrollCode::ThumbPosition; }

std::string tenths(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%1.1f", v);
    return s;
}

// A row of OK, Cancel and Help from (x, y), each 40 wide and 14 high, their left edges `step`
// apart; Help has the fixed id 9.
void ok_cancel_help(platform::DialogTemplate& t, int x, int y, int step) {
    t.controls.push_back({platform::IDOK, ControlKind::DefaultButton, "OK", {x, y, x + 40, y + 14}});
    t.controls.push_back({platform::IDCANCEL, ControlKind::Button, "Cancel", {x + step, y, x + step + 40, y + 14}});
    t.controls.push_back({9, ControlKind::Button, "Help", {x + 2 * step, y, x + 2 * step + 40, y + 14}});
}

platform::DialogTemplate stretch_template() {
    platform::DialogTemplate t;
    t.resource = TStretchDialog::kResource;
    t.caption = "Normal Stretch";
    t.width = 172;
    t.height = 204;
    // The histogram and the markers take the top of the client area.
    t.controls = {
        {-1, ControlKind::PaintArea, "", {0, 0, 172, 136}},
        {-1, ControlKind::StaticText, "Black", {6, 142, 30, 152}},
        {TStretchDialog::kBlackBar, ControlKind::HScroll, "", {32, 141, 130, 151}},
        // The boxes show the points the bars set; nothing typed is read, so they take no typing.
        {TStretchDialog::kBlackText, ControlKind::ReadOnlyEdit, "0", {134, 140, 166, 152}},
        {-1, ControlKind::StaticText, "White", {6, 160, 30, 170}},
        {TStretchDialog::kWhiteBar, ControlKind::HScroll, "", {32, 159, 130, 169}},
        {TStretchDialog::kWhiteText, ControlKind::ReadOnlyEdit, "255", {134, 158, 166, 170}},
    };
    // Buttons start at x 10, 66 and 122, so the last ends at 162 inside the 172-wide dialog.
    ok_cancel_help(t, 10, 184, 56);
    return t;
}

platform::DialogTemplate power_template() {
    platform::DialogTemplate t;
    t.resource = TPowerDialog::kResource;
    t.caption = "Power Law Stretch";
    t.width = 170;
    t.height = 70;
    t.controls = {
        {-1, ControlKind::StaticText, "Power", {6, 10, 40, 20}},
        {TPowerDialog::kBar, ControlKind::HScroll, "", {42, 9, 120, 19}},
        {TPowerDialog::kText, ControlKind::Edit, "1.0", {126, 8, 160, 20}},
    };
    ok_cancel_help(t, 8, 44, 56);
    return t;
}

platform::DialogTemplate nonlinear_template() {
    platform::DialogTemplate t;
    t.resource = TNonLiniarDialog::kResource;
    t.caption = "Non-Linear Stretch";
    t.width = 180;
    t.height = 90;
    t.controls = {
        {-1, ControlKind::StaticText, "Non-Linear Power", {6, 10, 76, 20}},
        {TNonLiniarDialog::kText, ControlKind::Edit, "25", {80, 8, 110, 20}},
        {TNonLiniarDialog::kBar, ControlKind::VScroll, "", {112, 6, 122, 22}},
        {-1, ControlKind::StaticText,
         "This stretch works well for images of nebulae. First use the stretch that removes the background. ",
         {6, 28, 174, 52}},
    };
    ok_cancel_help(t, 12, 66, 56);
    return t;
}

// No OK, Cancel or Help: the dialog is closed by All Images or Focus Image Only, each ending it
// with its own id.
platform::DialogTemplate max_template() {
    platform::DialogTemplate t;
    t.resource = TMaxDialog::kResource;
    t.caption = "Stretch Palette";
    t.width = 190;
    t.height = 120;
    t.controls = {
        {-1, ControlKind::GroupBox, "Compress Palette", {6, 4, 184, 40}},
        {TMaxDialog::kCompressBar, ControlKind::HScroll, "", {40, 16, 130, 26}},
        {-1, ControlKind::StaticText, "12 bit", {12, 28, 40, 37}},
        {-1, ControlKind::StaticText, "16 bit", {126, 28, 154, 37}},
        {TMaxDialog::kCompressText, ControlKind::ReadOnlyEdit, "", {140, 15, 176, 27}},
        {-1, ControlKind::GroupBox, "Stretch Display Power", {6, 44, 184, 72}},
        {TMaxDialog::kPowerBar, ControlKind::HScroll, "", {40, 56, 130, 66}},
        {TMaxDialog::kPowerText, ControlKind::ReadOnlyEdit, "", {140, 55, 176, 67}},
        {TMaxDialog::kUseOnAll, ControlKind::CheckBox, "Selected for use on all Images", {10, 78, 180, 88}},
        {TMaxDialog::kAllImages, ControlKind::DefaultButton, "All Images", {14, 98, 84, 112}},
        {TMaxDialog::kFocusOnly, ControlKind::Button, "Focus Image Only", {100, 98, 176, 112}},
    };
    return t;
}

}  // namespace

// ---- Normal Stretch ----

TStretchDialog::TStretchDialog() : TDialog(stretch_template()) {}

void TStretchDialog::EvInitDialog() {
    SetScrollRange(kBlackBar, 0, 255);
    // White can pass 255 up to 300, which lowers the curve's top and darkens the image.
    SetScrollRange(kWhiteBar, 1, 300);
    SetScrollPos(kBlackBar, static_cast<int>(black));
    SetScrollPos(kWhiteBar, static_cast<int>(white));
    // The boxes start at 0 and 255, not the current values; CmContrastNormal sets black and white
    // to these before running the dialog, so they agree.
    SetDlgItemText(kBlackText, "0");
    SetDlgItemText(kWhiteText, "255");
}

void TStretchDialog::EvCommand(int id) {
    if (id == kHelp) {
        help_box("HVK_R4 - Normal Stretch",
                 "Use controls to vary intensity from 0 to 255, where the lowest value will be shown as black and the "
                 "highest by white. \n\nThe black and white boxes show the levels the scroll bars set.\n\n It is "
                 "possible to darken the image overall by increasing the white level to 300.");
        // Repaints the histogram and markers after the message box closes.
        Invalidate();
        return;
    }
    TDialog::EvCommand(id);
}

void TStretchDialog::EvScroll(int id, ScrollCode code, int pos) {
    // EndScroll follows each drag or step and carries no new level.
    if (code == ScrollCode::EndScroll) return;
    // pos is clamped at 0 before it turns unsigned.
    const auto p = static_cast<unsigned int>(std::max(pos, 0));
    // Every branch keeps black < white: a step is refused if it would cross. E.g. black = 100,
    // white = 105: white PageUp is refused (110 ≥ 105) but LineUp is allowed down to 102.
    if (id == kWhiteBar) {
        switch (code) {
            case ScrollCode::LineUp: if (white != 0 && black + 1 < white) --white; break;
            case ScrollCode::LineDown: if (white < 300) ++white; break;
            case ScrollCode::PageUp: if (white > 9 && black + 10 < white) white -= 10; break;
            case ScrollCode::PageDown: if (white < 291) white += 10; break;
            // Thumb codes and any other code land here: pos is taken only if it stays above black.
            default: if (black < p) white = p; break;
        }
        // The kept value is written back to the box and the bar, so a refused step or drag puts
        // the thumb back at the accepted level.
        SetDlgItemInt(kWhiteText, white);
        SetScrollPos(kWhiteBar, static_cast<int>(white));
    } else if (id == kBlackBar) {
        switch (code) {
            case ScrollCode::LineUp: if (black != 0) --black; break;
            case ScrollCode::LineDown: if (black < 255 && black + 1 < white) ++black; break;
            case ScrollCode::PageUp: if (black > 9) black -= 10; break;
            // PageDown stops at 255 and never reaches white.
            case ScrollCode::PageDown: if (black < 246 && black + 10 < white) black += 10; break;
            // pos is taken only if it stays below white.
            default: if (p < white) black = p; break;
        }
        SetDlgItemInt(kBlackText, black);
        SetScrollPos(kBlackBar, static_cast<int>(black));
    } else {
        return;
    }
    // Only the two bars reach here, and the repaint moves the markers.
    Invalidate();
}

void TStretchDialog::EvPaint(platform::DC& dc) {
    const platform::Color blue{0, 0, 255}, red{255, 0, 0}, grey{128, 128, 128}, white_c{255, 255, 255};
    dc.SelectPen(blue);
    dc.MoveTo(5, 5);
    dc.LineTo(5, 213);
    dc.LineTo(263, 213);
    // Ticks every 32 pixels from 40 to 264: longest at 136, medium at 72 and 200, short elsewhere.
    for (int x = 40; x <= 264; x += 32) {
        dc.MoveTo(x, 213);
        dc.LineTo(x, x == 136 ? 220 : (x == 72 || x == 200) ? 218 : 215);
    }
    for (int j = 0; j < 256; ++j) {
        // Each of 256 table entries is a column at x = j + 8 rising from row 210, a fifth of its
        // value high. Over 210 it is cut and drawn red, e.g. 1200 → 240 → 210, red.
        int h = static_cast<int>(table[j] / 5);
        if (h > 210) {
            h = 210;
            dc.SelectPen(red);
        } else {
            dc.SelectPen(grey);
        }
        dc.MoveTo(j + 8, 210);
        dc.LineTo(j + 8, 210 - h);
    }
    // Clears the strip under the axis so the previous markers vanish before the new ones are
    // drawn.
    dc.FillRect({4, 219, 268, 232}, white_c);
    // A white above 255 is marked at 255, the right end of the columns.
    const unsigned int w = std::min(white, 255u);
    dc.SelectPen({0, 0, 0});
    for (const unsigned int v : {black, w}) {
        // Offset by 8 like the columns, so a marker sits under the column of its level.
        const int x = static_cast<int>(v) + 8;
        dc.MoveTo(x, 230);
        dc.LineTo(x, 220);
        dc.MoveTo(x - 3, 224);
        dc.LineTo(x, 221);
        dc.LineTo(x + 3, 224);
    }
    // Records the levels just marked, white as drawn after the cap.
    oldwhite = w;
    oldblack = black;
}

// ---- Power Law Stretch ----

TPowerDialog::TPowerDialog() : TDialog(power_template()) {}

void TPowerDialog::EvInitDialog() {
    // Positions are tenths of the exponent: 1 … 30 for 0.1 … 3.0, and 10 for 1.0.
    SetScrollRange(kBar, 1, 30);
    SetScrollPos(kBar, 10);
    SetDlgItemText(kText, "1.0");
}

void TPowerDialog::EvCommand(int id) {
    if (id == kHelp) {
        help_box("HVK_R4 - Power Law Stretch",
                 "Use controls to vary power from 0.1 to 3.0, where powers greater than 1 will increase contrast, and "
                 "powers less than 1 will reduce contrast.");
        return;
    }
    TDialog::EvCommand(id);
}

void TPowerDialog::EvScroll(int id, ScrollCode code, int) {
    // Only line steps change the exponent; thumb and page codes return with nothing changed.
    if (id != kBar) return;
    if (code == ScrollCode::LineUp) {
        if (power_str > 0.2) power_str -= 0.1;
    } else if (code == ScrollCode::LineDown) {
        if (power_str < 3.0) power_str += 0.1;
    } else {
        return;
    }
    SetDlgItemText(kText, tenths(power_str));
    // Position is ten times the exponent, truncated.
    SetScrollPos(kBar, static_cast<int>(10 * power_str));
}

// ---- Non-Linear Stretch ----

TNonLiniarDialog::TNonLiniarDialog() : TDialog(nonlinear_template()) {}

// Matches the 25 that CmContrastOrvek puts in white before running the dialog.
void TNonLiniarDialog::EvInitDialog() { SetDlgItemText(kText, "25"); }

void TNonLiniarDialog::EvCommand(int id) {
    if (id == kHelp) {
        help_box("HVK_R4 - NonLiniar Filter", "Use controls to vary the Power from 2 to 50");
        return;
    }
    if (id == platform::IDOK) {
        // The typed power counts: 1 … 50, else back to 25 and the dialog stays.
        bool ok = false;
        const long v = GetDlgItemInt(kText, &ok);
        // E.g. typing 40 sets white to 40 and closes with IDOK; typing 60 or text that is not a
        // number puts 25 in both white and the box, and the dialog stays open.
        if (ok && v >= 1 && v <= 50) {
            white = static_cast<unsigned int>(v);
            CloseWindow(platform::IDOK);
        } else {
            white = 25;
            SetDlgItemInt(kText, 25);
        }
        return;
    }
    TDialog::EvCommand(id);
}

void TNonLiniarDialog::EvScroll(int id, ScrollCode code, int) {
    if (id != kBar) return;
    if (code == ScrollCode::LineUp) {
        // LineUp lowers and LineDown raises the strength within 2 … 50; only the text box shows
        // it, and the bar's position is not set.
        if (white > 2) --white;
    } else if (code == ScrollCode::LineDown) {
        if (white < 50) ++white;
    } else {
        return;
    }
    SetDlgItemInt(kText, white);
}

// ---- Stretch Palette ----

TMaxDialog::TMaxDialog() : TDialog(max_template()) {}

void TMaxDialog::EvInitDialog() {
    // Compression runs 12 … 16 and the display power 2 … 50.
    SetScrollRange(kCompressBar, 12, 16);
    SetScrollRange(kPowerBar, 2, 50);
    ShowValues();
}

void TMaxDialog::ShowValues() {
    SetDlgItemInt(kCompressText, focus_stretch);
    SetScrollPos(kCompressBar, focus_stretch);
    // The multiplier is shown truncated to a whole number.
    const int power = static_cast<int>(max_stretch_mult);
    SetDlgItemInt(kPowerText, power);
    SetScrollPos(kPowerBar, power);
    CheckDlgButton(kUseOnAll, max_stretch != 0);
}

void TMaxDialog::EvCommand(int id) {
    if (id == kUseOnAll) {
        // Toggles the flag and re-shows everything, so the box follows the flag.
        max_stretch = max_stretch ? 0 : 1;
        ShowValues();
        return;
    }
    if (id == kAllImages || id == kFocusOnly) {
        // All Images turns the flag on, Focus Image Only off, whatever the check box showed.
        max_stretch = id == kAllImages ? 1 : 0;
        CloseWindow(id);
        return;
    }
    TDialog::EvCommand(id);
}

void TMaxDialog::EvScroll(int id, ScrollCode code, int pos) {
    // Line steps move by 1 inside the range, pages jump to the ends, the thumb takes pos directly;
    // other codes change nothing and only re-show the values.
    if (id == kCompressBar) {
        switch (code) {
            case ScrollCode::LineUp: if (focus_stretch > 12) --focus_stretch; break;
            case ScrollCode::LineDown: if (focus_stretch < 16) ++focus_stretch; break;
            case ScrollCode::PageUp: focus_stretch = 12; break;
            case ScrollCode::PageDown: focus_stretch = 16; break;
            default: if (thumb(code)) focus_stretch = pos; break;
        }
    } else if (id == kPowerBar) {
        switch (code) {
            case ScrollCode::LineUp: if (max_stretch_mult > 2.0) max_stretch_mult -= 1.0; break;
            case ScrollCode::LineDown: if (max_stretch_mult < 50.0) max_stretch_mult += 1.0; break;
            case ScrollCode::PageUp: max_stretch_mult = 2.0; break;
            case ScrollCode::PageDown: max_stretch_mult = 50.0; break;
            default: if (thumb(code)) max_stretch_mult = pos; break;
        }
    } else {
        return;
    }
    ShowValues();
}

// ---- Commands ----

void CmContrastNormal() {
    // The display-scale defaults that the Normal dialog's boxes start with.
    black = oldblack = 0;
    white = oldwhite = 255;
    TStretchDialog dialog;
    // On Cancel, black and white stay at 0 and 255 on the display scale.
    if (dialog.Execute() != platform::IDOK) return;
    ContrastNormal(black, white);
    // The limits are kept on the sample scale afterwards.
    black *= 128;
    // E.g. white 255 becomes 32640, where fill_normal_curve's ramp ends.
    white *= 128;
}

void CmContrastPower() {
    power_str = 1.0;
    TPowerDialog dialog;
    // At 1.0 fill_power_curve gives each entry i back unchanged, so nothing is built or sent.
    if (dialog.Execute() == platform::IDOK && power_str != 1.0) ContrastPower(power_str);
}

void CmContrastOrvek() {
    // The dialog edits white directly; on OK its value is the strength.
    white = 25;
    TNonLiniarDialog dialog;
    if (dialog.Execute() == platform::IDOK) ContrastOrvek(white);
}

void CmStretchMax() {
    TMaxDialog dialog;
    // The result is ignored: the dialog has already changed the globals, and image_prepare shows
    // the image with them.
    dialog.Execute();
    image_prepare();
}

void CmMaxStretchOn() {
    // Acts only when the flag changes, to avoid a needless redraw.
    if (max_stretch != 0) return;
    max_stretch = 1;
    invalidate_window();
    image_prepare();
}

void CmMaxStretchOff() {
    // Acts only when the flag is 1.
    if (max_stretch != 1) return;
    max_stretch = 0;
    invalidate_window();
    image_prepare();
}
