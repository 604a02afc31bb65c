// Blink comparison and the comparison image.
#include "analysis/blink.h"

#include <algorithm>
#include <cstdlib>

#include "core/command_ids.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window.h"
#include "display/display.h"
#include "files/file_commands.h"
#include "files/fits.h"

int comparison_loaded = 0;

namespace {

TBLDialog* g_blink = nullptr;

// The difference view's plane; it only ever feeds the display reduction.
unsigned short g_difference[kPlaneSamples];

platform::DialogTemplate blink_template() {
    platform::DialogTemplate t;
    t.resource = TBLDialog::kResource;
    t.caption = "Blink Comparison";
    t.width = 180;
    t.height = 40;
    using K = platform::ControlKind;
    t.controls = {
        {TBLDialog::kFlip, K::DefaultButton, "Comparison", {8, 12, 64, 28}},
        {TBLDialog::kDifference, K::Button, "Difference", {70, 12, 122, 28}},
        {TBLDialog::kFinished, K::Button, "Finished", {128, 12, 172, 28}},
    };
    return t;
}

// Shows a plane through the current image's reduction without touching `image`.
void show_plane(const unsigned short* plane) {
    blink_it = 1;
    setup_image(plane, pixels_c, 0, Geo);
    image_prepare();
    blink_it = 0;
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
    load_comparison = 1;
    Merge_Image();
    load_comparison = 0;
    comparison.fred3 = &comparison_int;
    switch (load_comparison_file(*comparison.fred2, *comparison.fred3)) {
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

TBLDialog* blink_dialog() { return blinking ? g_blink : nullptr; }

void BlinkOriginal() { image_prepare(); }

void BlinkComparison() { show_plane(*comparison.fred3); }

void BlinkDifference() {
    const unsigned short* a = image.fred3 ? *image.fred3 : image_int;
    const unsigned short* b = *comparison.fred3;
    const long n = static_cast<long>(width1) * height1;
    int largest = 0;
    for (long i = 0; i < n; ++i) largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
    for (long i = 0; i < n; ++i) {
        const long d = std::abs(int(a[i]) - int(b[i]));
        g_difference[i] = largest ? static_cast<unsigned short>(d * 65535 / largest) : 0;
    }
    show_plane(g_difference);
}

TBLDialog::TBLDialog() : platform::TDialog(blink_template()) {}

void TBLDialog::EvInitDialog() {
    SetDlgItemText(kFlip, "Comparison");
    SetCaption("Blinking:- Current Image");
    state_ = 1;
}

void TBLDialog::EvCommand(int id) {
    switch (id) {
    case kFlip: Blink_Comparison(); break;
    case kDifference: Difference(); break;
    case kFinished:
    case platform::IDCANCEL: BlinkKill(); break;
    default: break;
    }
}

void TBLDialog::Blink_Comparison() {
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
    SetCaption("Blinking:- Difference");
}

void TBLDialog::EvClosed(int) { blinking = 0; }

void TBLDialog::BlinkKill() {
    blinking = 0;
    Destroy();
}
