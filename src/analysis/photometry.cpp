// Aperture photometry and its dialog.
#include "analysis/photometry.h"

#include <cmath>
#include <cstdio>

#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "display/display_window.h"
#include "display/mouse.h"
#include "platform/host.h"

// Stays 0 until the Background target is picked; while 0, the background field shows the histogram
// level rather than a measured sum, and back_val stays at the 0 that CmPhotometry set, so the
// magnitude difference is taken with no background.
int back_select = 0;
// Target of the next measuring click: 'o' object, 'c' comparison, and any other value the
// background, both here and in ShowValues.
char ph_object = 'o';
int obj_x = 0, obj_y = 0;
int comp_x = 0, comp_y = 0;
int back_x = 0, back_y = 0;
// Each value is the raw sum over the mask, not its mean; ShowValues divides by the mask's sample
// count only for display.
long obj_val = 0, comp_val = 0, back_val = 0;
int obj_sat = 0, comp_sat = 0, back_sat = 0;
// Pointer position and the single sample under it, shown in the Cursor Position fields.
int mast_x = 0, mast_y = 0;
long mast_val = 0;
// The dialog that redraw_photometry repaints; EvClosed clears it only when it still points to the
// dialog being closed.
platform::TDialog* TPH = nullptr;

// Sums the square of 2 rad + 1 samples on a side centred on (x, y); samples off the frame add
// nothing. For example, rad 4 covers 9 × 9 = 81 samples, and rad 0 covers the one sample.
long square_sum(const unsigned short* plane, int x, int y, int rad) {
    long sum = 0;
    for (int row = y - rad; row <= y + rad; ++row) {
        if (row < 0 || row >= height1) continue;
        const unsigned short* r = plane + static_cast<long>(row) * width1;
        for (int col = x - rad; col <= x + rad; ++col) {
            if (col >= 0 && col < width1) sum += r[col];
        }
    }
    return sum;
}

// Walks the same square as square_sum and stops at the first sample equal to 65535; samples off
// the frame are not looked at.
bool square_saturated(const unsigned short* plane, int x, int y, int rad) {
    for (int row = y - rad; row <= y + rad; ++row) {
        if (row < 0 || row >= height1) continue;
        const unsigned short* r = plane + static_cast<long>(row) * width1;
        for (int col = x - rad; col <= x + rad; ++col) {
            if (col >= 0 && col < width1 && r[col] == 65535) return true;   // saturated
        }
    }
    return false;
}

namespace {

void redraw_photometry() {
    // Repainting runs ShowValues, so every change of the measurements reaches the fields through
    // this call.
    if (TPH && TPH->IsOpen()) TPH->Invalidate();
}

// A measuring click at image point (x, y): the sum there goes to the target chosen.
void photometry_click(const unsigned short* plane, int x, int y) {
    // The radius in force at the click is used; a mask change clears all three targets, so the
    // three sums always come from squares of one size.
    const long sum = square_sum(plane, x, y, cur_rad);
    const int saturated = square_saturated(plane, x, y, cur_rad) ? 1 : 0;
    if (ph_object == 'o') {
        obj_x = x;
        obj_y = y;
        obj_val = sum;
        obj_sat = saturated;
    } else if (ph_object == 'c') {
        comp_x = x;
        comp_y = y;
        comp_val = sum;
        comp_sat = saturated;
    } else {
        back_x = x;
        back_y = y;
        back_val = sum;
        back_sat = saturated;
    }
    redraw_photometry();
}

// The pointer over image point (x, y): its sample for the cursor fields.
void photometry_pointer(const unsigned short* plane, int x, int y) {
    mast_x = x;
    mast_y = y;
    // Row-major index, as at() in the other files: row y times width1 plus x.
    mast_val = plane[static_cast<long>(y) * width1 + x];
    redraw_photometry();
}

// A centred click on a saturated star is refused: the centroid of a flat top
// wanders off the star, and its sum is too low. The mouse asks at the click
// and again where the centring ends.
bool photometry_refuses(const unsigned short* plane, int x, int y) {
    // Only a saturated square is refused; the message gets the point through kSaturatedStarText's
    // format.
    if (!square_saturated(plane, x, y, cur_rad)) return false;
    centre_it = 0;
    char text[400];
    std::snprintf(text, sizeof text, kSaturatedStarText, x, y);
    messages(50, text);
    return true;
}

// Photometry takes its clicks from the picture from the start.
[[maybe_unused]] const bool g_clicks_taken = [] {
    // Runs during static initialisation of this file, so the handlers are in place before any
    // dialog is opened.
    take_photometry_clicks(photometry_click, photometry_pointer, photometry_refuses);
    return true;
}();

// Owns the dialog; it is deleted only when CmPhotometry makes the next one.
TPHDialog* g_ph = nullptr;

platform::DialogTemplate photometry_template() {
    platform::DialogTemplate t;
    t.resource = TPHDialog::kResource;
    t.caption = "PHOTOMETRY";
    t.width = 250;
    t.height = 206;
    using K = platform::ControlKind;
    using D = TPHDialog;
    t.controls = {
        {-1, K::StaticText, "x", {84, 6, 120, 16}},
        {-1, K::StaticText, "y", {124, 6, 160, 16}},
        {-1, K::StaticText, "Value", {164, 6, 210, 16}},
        {D::kObject, K::RadioButton, "Object", {8, 18, 80, 30}, true},
        {D::kComparison, K::RadioButton, "Comparison", {8, 34, 80, 46}},
        {D::kBackground, K::RadioButton, "Background", {8, 50, 80, 62}},
        {D::kObjX, K::ReadOnlyEdit, "", {84, 18, 120, 30}},
        {D::kObjY, K::ReadOnlyEdit, "", {124, 18, 160, 30}},
        {D::kObjValue, K::ReadOnlyEdit, "", {164, 18, 240, 30}},
        {D::kCompX, K::ReadOnlyEdit, "", {84, 34, 120, 46}},
        {D::kCompY, K::ReadOnlyEdit, "", {124, 34, 160, 46}},
        {D::kCompValue, K::ReadOnlyEdit, "", {164, 34, 240, 46}},
        {D::kBackX, K::ReadOnlyEdit, "", {84, 50, 120, 62}},
        {D::kBackY, K::ReadOnlyEdit, "", {124, 50, 160, 62}},
        {D::kBackValue, K::ReadOnlyEdit, "", {164, 50, 240, 62}},
        {-1, K::StaticText, "Magnitude difference", {84, 70, 160, 80}},
        {D::kMagnitude, K::ReadOnlyEdit, "", {164, 68, 240, 80}},
        {-1, K::GroupBox, "Mask", {6, 86, 244, 134}},
        {D::kMask1, K::RadioButton, "Single Pixel", {12, 98, 84, 110}, true},
        {D::kMask5, K::RadioButton, "5 Pixels", {90, 98, 160, 110}},
        {D::kMask7, K::RadioButton, "7 Pixels", {166, 98, 236, 110}},
        {D::kMask9, K::RadioButton, "9 Pixels", {12, 116, 84, 128}},
        {D::kMask13, K::RadioButton, "13 Pixels", {90, 116, 160, 128}},
        {D::kMask17, K::RadioButton, "17 Pixels", {166, 116, 236, 128}},
        {-1, K::StaticText, "Cursor Position", {8, 142, 80, 152}},
        {-1, K::StaticText, " x           y            value", {84, 142, 240, 152}},
        {D::kCursorX, K::ReadOnlyEdit, "", {84, 154, 120, 166}},
        {D::kCursorY, K::ReadOnlyEdit, "", {124, 154, 160, 166}},
        {D::kCursorValue, K::ReadOnlyEdit, "", {164, 154, 240, 166}},
        {D::kFinished, K::DefaultButton, "Finished", {60, 182, 120, 196}},
        {D::kHelp, K::Button, "Help", {130, 182, 190, 196}},
    };
    return t;
}

std::string seven(double v) {
    char buf[40];
    // Rounds to a whole number, right-aligned in seven characters.
    std::snprintf(buf, sizeof buf, "%7.0f", v);
    return buf;
}

// Samples in the mask: a square of 2 cur_rad + 1 on a side.
long mask_samples() { return static_cast<long>(2 * cur_rad + 1) * (2 * cur_rad + 1); }

}  // namespace

std::string value_text(double value, bool saturated) {
    return saturated ? seven(value) + kSaturatedMark : seven(value);
}

// An empty magnitude text stays empty, with no saturation mark.
std::string marked_magnitude_text(long obj, long comp, long back, bool saturated) {
    std::string m = magnitude_text(obj, comp, back);
    if (saturated && !m.empty()) m += kSaturatedMark;
    return m;
}

std::string magnitude_text(long obj, long comp, long back) {
    // No result when either sum is 0 or the background is not below both. Example: obj 5000, comp
    // 2000, back 1000 gives a = 4000 and b = 1000, and −2.5 · log10(4) is "-1.51".
    if (obj == 0 || comp == 0 || back >= obj || back >= comp) return "";
    const float a = static_cast<float>(obj - back);
    const float b = static_cast<float>(comp - back);
    const double m = -2.5 * std::log10(a / b);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%2.2f", m);
    return buf;
}

TPHDialog::TPHDialog() : platform::TDialog(photometry_template()) {}


// Refuses to open while merging or plotting rows (message 37), on a Geo, Big or fitted view (38),
// or when photometry is already running (39).
void CmPhotometry() {
    const TDisplayWindow* w = display_window();
    if (merging || row_plot) {
        messages(37);
    } else if (Geo || Big || (w && w->Fit)) {
        messages(38);
    } else if (photometry) {
        messages(39);
    } else {
        // Each session starts with the 9-pixel mask and cleared measurements; ph_object is not
        // reset, so the last target stays chosen.
        cur_rad = 4;
        obj_val = comp_val = back_val = 0;
        obj_sat = comp_sat = back_sat = 0;
        obj_x = obj_y = comp_x = comp_y = back_x = back_y = 0;
        mast_x = mast_y = 0;
        mast_val = 0;
        back_select = 0;
        photometry = 1;
        // The dialog of an earlier session is replaced by a fresh one.
        delete g_ph;
        g_ph = new TPHDialog();
        TPH = g_ph;
        g_ph->Create();
        platform::set_cursor(platform::Cursor::Cross);
    }
}

void TPHDialog::EvCommand(int id) {
    // Sums from squares of different sizes cannot be compared, so a new radius clears every
    // target's sum, flag and position; the cursor fields are kept.
    auto mask = [](int rad) {
        cur_rad = rad;
        obj_val = comp_val = back_val = 0;
        obj_sat = comp_sat = back_sat = 0;
        obj_x = obj_y = comp_x = comp_y = back_x = back_y = 0;
    };
    switch (id) {
    case kObject: ph_object = 'o'; break;
    case kComparison: ph_object = 'c'; break;
    case kBackground:
        ph_object = 'b';
        // Stays 1 until the next CmPhotometry, so the measured background is shown from then on.
        back_select = 1;
        break;
    // Radius r gives a square of 2r + 1 on a side: 0 is the single pixel, 2 gives 5, and 8 gives
    // 17.
    case kMask1: mask(0); break;
    case kMask5: mask(2); break;
    case kMask7: mask(3); break;
    case kMask9: mask(4); break;
    case kMask13: mask(6); break;
    case kMask17: mask(8); break;
    // Returns without Invalidate, since the dialog is being destroyed.
    case kFinished: PHKill(); return;   // also the close box and Escape
    case kHelp: Dialog10Help(); return;
    default: return;
    }
    // Repaints so that the fields and buttons show the new target or the cleared values.
    Invalidate();
}

void TPHDialog::EvPaint(platform::DC&) { ShowValues(); }

void TPHDialog::ShowValues() {
    // At least 1, since cur_rad is never negative here.
    const long n = mask_samples();
    SetDlgItemInt(kObjX, obj_x);
    SetDlgItemInt(kObjY, obj_y);
    SetDlgItemInt(kCompX, comp_x);
    SetDlgItemInt(kCompY, comp_y);
    SetDlgItemInt(kBackX, back_x);
    SetDlgItemInt(kBackY, back_y);
    // A measurement whose mask held a saturated sample is marked, and so is a
    // magnitude difference formed from one.
    SetDlgItemText(kObjValue, value_text(static_cast<double>(obj_val / n), obj_sat != 0));
    SetDlgItemText(kCompValue, value_text(static_cast<double>(comp_val / n), comp_sat != 0));
    if (back_select == 1)
        SetDlgItemText(kBackValue, value_text(static_cast<double>(back_val / n), back_sat != 0));
    else
        SetDlgItemText(kBackValue, seven(static_cast<double>(most_pop * 256L)));
    SetDlgItemText(kMagnitude,
                   marked_magnitude_text(obj_val, comp_val, back_val, obj_sat != 0 || comp_sat != 0 || back_sat != 0));
    SetDlgItemInt(kCursorX, mast_x);
    SetDlgItemInt(kCursorY, mast_y);
    // The cursor value is marked when the sample is at 65535, the same test as square_saturated.
    SetDlgItemText(kCursorValue, value_text(static_cast<double>(mast_val), mast_val >= 65535));

    // Any radius not listed below, 0 among them, checks the single-pixel button.
    int mask_id = kMask1;
    switch (cur_rad) {
    case 2: mask_id = kMask5; break;
    case 3: mask_id = kMask7; break;
    case 4: mask_id = kMask9; break;
    case 6: mask_id = kMask13; break;
    case 8: mask_id = kMask17; break;
    default: break;
    }
    for (int id : {kMask1, kMask5, kMask7, kMask9, kMask13, kMask17}) CheckDlgButton(id, id == mask_id);
    // Any ph_object other than 'o' or 'c' checks Background, matching the choice in
    // photometry_click.
    const int target = ph_object == 'o' ? kObject : ph_object == 'c' ? kComparison : kBackground;
    for (int id : {kObject, kComparison, kBackground}) CheckDlgButton(id, id == target);
}

void TPHDialog::EvClosed(int) {
    photometry = 0;
    // A replacement dialog made since then keeps its place in TPH.
    if (TPH == this) TPH = nullptr;
}

void TPHDialog::PHKill() {
    photometry = 0;
    // Only this path restores the arrow cursor; EvClosed clears the flag alone.
    platform::set_cursor(platform::Cursor::Arrow);
    Destroy();
}

void TPHDialog::Dialog10Help() {
    platform::message_box("Select the value you wish to record when you next press the left mouse button",
                          "HVK_R4 - Control Photometry", platform::Buttons::Ok, platform::Icon::Information);
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    TPH, back_sat, back_select, back_val, back_x, back_y, comp_sat, comp_val, comp_x, comp_y,
    mast_val, mast_x, mast_y, obj_sat, obj_val, obj_x, obj_y, ph_object, g_ph};
}  // namespace
