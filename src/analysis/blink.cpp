// Blink comparison and the comparison image.
#include "analysis/blink.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "analysis/blink_align.h"

#include "core/command_ids.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "core/window.h"
#include "display/display.h"
#include "files/file_commands.h"
#include "files/fits.h"

int comparison_loaded = 0;

namespace {

int blink_align = 1;     // the dialog's "Align" box: blinking registers the comparison on the current image's stars (1)
int blink_aligned = 0;   // the comparison last shown was moved by the shift below (0)
int blink_shift_x = 0, blink_shift_y = 0;  // that shift in tenths (0, 0)

TBLDialog* g_blink = nullptr;

// The difference view's plane; it only ever feeds the display reduction.
unsigned short g_difference[kPlaneSamples];
// The comparison moved onto the current image's stars; the same.
unsigned short g_aligned[kPlaneSamples];

platform::DialogTemplate blink_template() {
    platform::DialogTemplate t;
    t.resource = TBLDialog::kResource;
    t.caption = "Blink Comparison";
    t.width = 180;
    t.height = 58;
    using K = platform::ControlKind;
    t.controls = {
        {TBLDialog::kFlip, K::DefaultButton, "Comparison", {8, 8, 64, 24}},
        {TBLDialog::kDifference, K::Button, "Difference", {70, 8, 122, 24}},
        {TBLDialog::kFinished, K::Button, "Finished", {128, 8, 172, 24}},
        {TBLDialog::kAlign, K::CheckBox, "Align", {8, 32, 50, 42}},
        {TBLDialog::kAlignment, K::StaticText, "", {54, 32, 172, 42}},
    };
    return t;
}

// Shows a plane through the current image's reduction without touching `image`.
void show_plane(const unsigned short* plane) {
    setup_image(plane, pixels_c, 0, Geo);
    show_prepared_pixels();
}

}  // namespace

int load_comparison_file(unsigned char* comparisonptr, unsigned short* comparisonintptr) {
    switch (trial_load(comparisonptr, comparisonintptr, ComparisonFileName)) {
    case 0: return 0;
    case 1: return 11;
    default: return 12;
    }
}

void CmFileComparison() {
    Merge_Image(MergeMode::ChooseComparison);
    const PlaneView plane{.fred3 = &comparison_int};
    switch (load_comparison_file(*plane.fred2, *plane.fred3)) {
    case 11: messages(45); break;
    case 12: messages(46); break;
    default: comparison_loaded = 1; break;
    }
}

void blink_comparison() {
    if (blinking) return;
    delete g_blink;
    g_blink = new TBLDialog();
    blinking = 1;
    g_blink->Create();
}

BlinkShift blink_shift() { return {blink_aligned != 0, blink_shift_x, blink_shift_y}; }

void BlinkOriginal() { image_prepare(); }

namespace {

const unsigned short* current_plane() { return image.fred3 ? *image.fred3 : image_int; }

// The comparison as blinking shows it: with Align on, moved onto the current
// image's stars (when they have stars in common), else as loaded. Notes the
// shift and has the open dialog show it.
const unsigned short* comparison_to_show() {
    const unsigned short* raw = *comparison.fred3;
    blink_aligned = 0;
    blink_shift_x = blink_shift_y = 0;
    if (blink_align) {
        int dx = 0, dy = 0;
        if (measure_blink_shift(current_plane(), raw, dx, dy)) {
            blink_aligned = 1;
            blink_shift_x = dx;
            blink_shift_y = dy;
        }
    }
    if (g_blink && blinking) g_blink->ShowAlignment();
    if (!blink_aligned) return raw;
    shift_onto_current(raw, g_aligned, blink_shift_x, blink_shift_y);
    return g_aligned;
}

// Whether sample (x, y) of the comparison shown lies on the loaded comparison
// (a shifted comparison leaves a border it does not cover).
bool covered(int x, int y) { return !blink_aligned || shift_covers(x, y, blink_shift_x, blink_shift_y); }

}  // namespace

void BlinkComparison() { show_plane(comparison_to_show()); }

void BlinkDifference() {
    const unsigned short* a = current_plane();
    const unsigned short* b = comparison_to_show();
    // Where the comparison does not reach there is nothing to compare: 0.
    int largest = 0;
    for (int y = 0; y < height1; ++y) {
        for (int x = 0; x < width1; ++x) {
            const long i = static_cast<long>(y) * width1 + x;
            if (covered(x, y)) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
        }
    }
    for (int y = 0; y < height1; ++y) {
        for (int x = 0; x < width1; ++x) {
            const long i = static_cast<long>(y) * width1 + x;
            const long d = covered(x, y) ? std::abs(int(a[i]) - int(b[i])) : 0;
            g_difference[i] = largest ? static_cast<unsigned short>(d * 65535 / largest) : 0;
        }
    }
    show_plane(g_difference);
}

TBLDialog::TBLDialog() : platform::TDialog(blink_template()) {}

void TBLDialog::EvInitDialog() {
    SetDlgItemText(kFlip, "Comparison");
    SetCaption("Blinking:- Current Image");
    CheckDlgButton(kAlign, blink_align != 0);
    SetDlgItemText(kAlignment, "");
    state_ = 1;
}

void TBLDialog::ShowAlignment() {
    if (!blink_align) {
        SetDlgItemText(kAlignment, "");
        return;
    }
    if (!blink_aligned) {
        SetDlgItemText(kAlignment, kNotAlignedText);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof text, kAlignedText, blink_shift_x / 10.0, blink_shift_y / 10.0);
    SetDlgItemText(kAlignment, text);
}

// Switching Align shows the view again, aligned or not. The flip button names
// the image it would go to, so the one shown is the other.
void TBLDialog::SetAlign() {
    blink_align = blink_align ? 0 : 1;
    CheckDlgButton(kAlign, blink_align != 0);
    if (showing_difference_)
        BlinkDifference();
    else if (state_ == 0)
        BlinkComparison();
    if (!blink_align) ShowAlignment();
}

void TBLDialog::EvCommand(int id) {
    switch (id) {
    case kFlip: Blink_Comparison(); break;
    case kDifference: Difference(); break;
    case kAlign: SetAlign(); break;
    case kFinished:
    case platform::IDCANCEL: BlinkKill(); break;
    default: break;
    }
}

void TBLDialog::Blink_Comparison() {
    showing_difference_ = false;
    if (state_ == 1) {
        SetDlgItemText(kFlip, "Current Image");
        send_command(CM_BLINK_COMPARISON);
        SetCaption("Blinking:- Comparison");
        state_ = 0;
    } else {
        SetDlgItemText(kFlip, "Comparison");
        send_command(CM_BLINK_ORIGINAL);
        SetCaption("Blinking:- Current Image");
        state_ = 1;
    }
}

// The difference replaces whichever image was shown; the flip button keeps its
// text and takes the display back to the image it names.
void TBLDialog::Difference() {
    BlinkDifference();
    showing_difference_ = true;
    SetCaption("Blinking:- Difference");
}

void TBLDialog::EvClosed(int) { blinking = 0; }

void TBLDialog::BlinkKill() {
    blinking = 0;
    Destroy();
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    blink_align, blink_aligned, blink_shift_x, blink_shift_y, comparison_loaded, g_blink};
}  // namespace
