/*
 * Shows the FITS header globals in a dialog built in code, lets the user edit them, and writes
 * them back only when Continue is pressed. EvInitDialog copies the texts, the three numbers, the
 * UT hour and the two format flags into the controls. The hour is kept in hour_ and is moved only
 * by the scroll bar's arrows. Each click on one of the two check boxes changes eightbit or
 * FITS_SBIG at once. Continue runs EndDialog, which cuts and cleans each text, parses the numbers
 * and stores the hour.
 */
#include "files/fits_dialog.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/state.h"
#include "files/fits.h"

namespace {

using platform::ControlKind;

// Each edit row is a label lw wide, a 2-unit gap, then the field. The right column at x 156 has
// 66-wide labels, so its fields run from 224 to 294, the same right edge as the two multi-line
// boxes.
platform::DialogTemplate fits_template() {
    platform::DialogTemplate t;
    t.resource = TFITSDialog::kResource;
    t.caption = "FITS DETAILS";
    t.width = 300;
    t.height = 250;
    auto label = [&](const char* text, int x, int y, int w) {
        // The label sits 2 units lower than its 12-high edit field and is 10 high, so its text
        // lines up with the field's text.
        t.controls.push_back({-1, ControlKind::StaticText, text, {x, y + 2, x + w, y + 12}});
    };
    auto edit = [&](int id, const char* caption, int x, int y, int lw, int ew, const char* text = "") {
        label(caption, x, y, lw);
        t.controls.push_back({id, ControlKind::Edit, text, {x + lw + 2, y, x + lw + 2 + ew, y + 12}});
    };
    edit(TFITSDialog::kObject, "Object:", 6, 6, 40, 100);
    edit(TFITSDialog::kObserver, "Observer:", 6, 22, 40, 100);
    edit(TFITSDialog::kOrigin, "Origin:", 6, 38, 40, 100);
    edit(TFITSDialog::kDate, "Date:", 6, 54, 40, 100);
    edit(TFITSDialog::kTime, "Time:", 6, 70, 40, 100);
    edit(TFITSDialog::kTelescope, "Telescope:", 6, 86, 40, 100);
    edit(TFITSDialog::kFocalLen, "Focal Len (ins):", 156, 6, 66, 70);
    edit(TFITSDialog::kAperture, "Aperture (Sq. ins):", 156, 22, 66, 70);
    edit(TFITSDialog::kFilter, "Filter:", 156, 38, 66, 70);
    // This starting text is replaced by FITS_Ins in EvInitDialog.
    edit(TFITSDialog::kInstrument, "Instrumentation:", 156, 54, 66, 70, "Halvorn CCD");
    edit(TFITSDialog::kExposure, "Exposure (secs):", 156, 70, 66, 70);
    label("History:", 6, 104, 40);
    t.controls.push_back({TFITSDialog::kHistory, ControlKind::MultiLineEdit, "", {48, 104, 294, 138}});
    label("Comments:", 6, 142, 40);
    t.controls.push_back({TFITSDialog::kComments, ControlKind::MultiLineEdit, "", {48, 142, 294, 176}});
    label("Time Difference to UT in Hrs:", 6, 182, 100);
    t.controls.push_back({TFITSDialog::kHourBar, ControlKind::HScroll, "", {108, 182, 208, 192}});
    // Shows the hour the scroll bar sets; typing there would change nothing.
    t.controls.push_back({TFITSDialog::kHourText, ControlKind::ReadOnlyEdit, "", {212, 181, 240, 193}});
    t.controls.push_back({TFITSDialog::kEightBit, ControlKind::CheckBox, "8 bit integer (16 bit default)",
                          {6, 200, 150, 210}});
    t.controls.push_back({TFITSDialog::kUnsigned, ControlKind::CheckBox, "Unsigned Integer Format",
                          {6, 214, 150, 224}});
    t.controls.push_back({TFITSDialog::kContinue, ControlKind::DefaultButton, "Continue", {180, 228, 230, 242}});
    t.controls.push_back({TFITSDialog::kAbort, ControlKind::Button, "Abort", {238, 228, 288, 242}});
    return t;
}

// At most `limit` characters of the control's text; line breaks and other
// control characters become blanks so that every header card stays plain text.
std::string read_back(const TFITSDialog& d, int id, std::size_t limit) {
    // The text is cut to the limit first. Each control character is then blanked one for one, so a
    // line break of two characters becomes two blanks.
    std::string s = d.GetDlgItemText(id);
    if (s.size() > limit) s.resize(limit);
    for (char& c : s) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    }
    return s;
}

}  // namespace

// Six fixed decimals, independent of the C locale: 12.5 gives "12.500000". A 400-byte buffer holds
// even the largest double written out in full.
std::string fits_dialog_number(double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return "0.000000";
    return std::string(buf, r.ptr);
}

TFITSDialog::TFITSDialog() : TDialog(fits_template()) {}

void TFITSDialog::EvInitDialog() {
    SetDlgItemText(kObject, FITS_Obj);
    SetDlgItemText(kObserver, FITS_Obs);
    SetDlgItemText(kOrigin, FITS_Src);
    SetDlgItemText(kDate, FITS_Date);
    SetDlgItemText(kTime, FITS_Time);
    SetDlgItemText(kTelescope, FITS_Tel);
    SetDlgItemText(kFocalLen, fits_dialog_number(FITS_Focallen));
    SetDlgItemText(kAperture, fits_dialog_number(FITS_Aperture));
    SetDlgItemText(kFilter, FITS_Filter);
    SetDlgItemText(kInstrument, FITS_Ins);
    SetDlgItemText(kExposure, fits_dialog_number(FITS_Exptime));
    SetDlgItemText(kHistory, FITS_His);
    SetDlgItemText(kComments, FITS_Com);
    // A FITS_Diff outside −11…11 is shown as 0. FITS_Diff itself changes only in EndDialog.
    hour_ = (FITS_Diff >= -11 && FITS_Diff <= 11) ? FITS_Diff : 0;
    SetScrollRange(kHourBar, -11, 11);
    SetScrollPos(kHourBar, hour_);
    SetDlgItemText(kHourText, std::to_string(hour_));
    CheckDlgButton(kEightBit, eightbit != 0);
    CheckDlgButton(kUnsigned, FITS_SBIG != 0);
}

// On every paint the boxes are set again from the two flags, so they always show the globals'
// values.
void TFITSDialog::EvPaint(platform::DC&) {
    CheckDlgButton(kEightBit, eightbit != 0);
    CheckDlgButton(kUnsigned, FITS_SBIG != 0);
}

void TFITSDialog::EvCommand(int id) {
    switch (id) {
    case kEightBit:
        // The flag changes at the click, not at Continue, so it stays changed even if Abort is
        // chosen afterwards.
        eightbit = eightbit ? 0 : 1;
        CheckDlgButton(kEightBit, eightbit != 0);
        break;
    case kUnsigned:
        FITS_SBIG = FITS_SBIG ? 0 : 1;
        CheckDlgButton(kUnsigned, FITS_SBIG != 0);
        break;
    case kContinue:
        EndDialog();
        break;
    case kAbort:
        // Closes without EndDialog, so no text, number or hour is copied back.
        CloseWindow(kAbort);
        break;
    default:
        break;
    }
}

// Only the arrows step the hour. LineDown, the right arrow of this horizontal bar, adds one.
void TFITSDialog::EvScroll(int id, platform::ScrollCode code, int) {
    if (id != kHourBar) return;
    if (code == platform::ScrollCode::LineDown) {
        IncrementHr();
    } else if (code == platform::ScrollCode::LineUp) {
        DecrementHr();
    } else {
        // Dragging the thumb or clicking the shaft leaves the hour alone; the
        // bar is put back where the hour is.
        SetScrollPos(kHourBar, hour_);
    }
}

void TFITSDialog::IncrementHr() {
    // Stops at 11. At the limit a click still redraws, with the hour unchanged.
    if (hour_ <= 10) ++hour_;
    ShowValues();
}

void TFITSDialog::DecrementHr() {
    if (hour_ >= -10) --hour_;
    ShowValues();
}

void TFITSDialog::ShowValues() {
    SetScrollRange(kHourBar, -11, 11);
    SetScrollPos(kHourBar, hour_);
    SetDlgItemText(kHourText, std::to_string(hour_));
    Invalidate();
}

void TFITSDialog::EndDialog() {
    // 67 characters fit a card with a quote-free text: 11 keyword columns, 67 value characters and
    // the closing quote make 79 of the card's 80 columns.
    fits_copy_text(FITS_Obj, sizeof FITS_Obj, read_back(*this, kObject, 67));
    fits_copy_text(FITS_Obs, sizeof FITS_Obs, read_back(*this, kObserver, 67));
    fits_copy_text(FITS_Src, sizeof FITS_Src, read_back(*this, kOrigin, 67));
    fits_copy_text(FITS_Date, sizeof FITS_Date, read_back(*this, kDate, 11));
    fits_copy_text(FITS_Time, sizeof FITS_Time, read_back(*this, kTime, 11));
    fits_copy_text(FITS_Tel, sizeof FITS_Tel, read_back(*this, kTelescope, 67));
    fits_copy_text(FITS_Filter, sizeof FITS_Filter, read_back(*this, kFilter, 67));
    fits_copy_text(FITS_Ins, sizeof FITS_Ins, read_back(*this, kInstrument, 67));
    // 254 characters fit the 257-byte field and the four 68-column pieces (272) the writer splits
    // them into.
    fits_copy_text(FITS_His, sizeof FITS_His, read_back(*this, kHistory, 254));
    fits_copy_text(FITS_Com, sizeof FITS_Com, read_back(*this, kComments, 254));
    // A text that is not a number parses to 0.0: "abc" gives 0.0, "+12.5" gives 12.5.
    const std::string focal = read_back(*this, kFocalLen, 19);
    const std::string aperture = read_back(*this, kAperture, 19);
    const std::string exptime = read_back(*this, kExposure, 19);
    FITS_Focallen = fits_parse_number(focal.c_str(), focal.size());
    FITS_Aperture = fits_parse_number(aperture.c_str(), aperture.size());
    FITS_Exptime = fits_parse_number(exptime.c_str(), exptime.size());
    FITS_Diff = hour_;
    // Closes only after every global has been written.
    CloseWindow(kContinue);
}
