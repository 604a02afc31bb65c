/*
 * Runs the Filters menu's operations on the shown image, each inside change_image, whose lambda
 * gets the plane to rewrite. The convolutions and the unsharp mask copy the plane into trial_int,
 * filter between the two planes row by row, and copy the result back. A ProgressWindow lives for
 * the length of that work, and g_progress points at its dialog while it does. The unsharp and
 * median dialogs share the globals white and black as radius and power: the command sets their
 * defaults, the dialog's arrows step them, and the command reads them once OK is pressed.
 */
#include "process/filters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/state_reset.h"
#include "imaging/conditional_median.h"
#include "core/messages.h"
#include "core/planes.h"
#include "core/state.h"
#include "core/window.h"
#include "display/image_change.h"
#include "platform/host.h"
#include "imaging/filter_kernels.h"

namespace {

using platform::ControlKind;
using platform::ScrollCode;

// The progress window of the filter running now, if any.
TProgressDialog* g_progress = nullptr;

// Passed to unsharp_rows as its per-row callback. The shared progress counter advances even when
// no window is open.
void step_progress() {
    if (g_progress) g_progress->ProgressUpdate();
    ++progress;
}

// The caption goes into progress_caption before the dialog is created. The destructor clears
// g_progress before destroying the dialog, so step_progress can never reach a destroyed window.
struct ProgressWindow {
    explicit ProgressWindow(const char* caption) {
        // A caption longer than the buffer is cut short and still ends with its terminator.
        std::snprintf(progress_caption, sizeof progress_caption, "%s", caption);
        dialog = std::make_unique<TProgressDialog>();
        dialog->Create();
        g_progress = dialog.get();
    }
    ~ProgressWindow() {
        g_progress = nullptr;
        dialog->Destroy();
    }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    std::unique_ptr<TProgressDialog> dialog;
};

// Copies a whole plane, which is intlength samples.
void copy_plane(unsigned short* to, const unsigned short* from) {
    std::memcpy(to, from, static_cast<std::size_t>(intlength) * sizeof(unsigned short));
}

void help_box(const std::string& caption, const char* text) {
    platform::message_box(text, caption, platform::Buttons::Ok, platform::Icon::Information);
}

// Puts one row at height y: a label, an edit box showing the value, and a vertical scroll bar
// whose arrows step it. The bar reaches 2 units above and below the box.
void arrows(platform::DialogTemplate& t, int bar, int text, const char* label, const char* initial, int y) {
    t.controls.push_back({-1, ControlKind::StaticText, label, {8, y + 2, 40, y + 12}});
    t.controls.push_back({text, ControlKind::Edit, initial, {42, y, 72, y + 12}});
    t.controls.push_back({bar, ControlKind::VScroll, "", {74, y - 2, 84, y + 14}});
}

// Stacks OK, Cancel and Help in column x. Help takes id 9, which is the kHelp of both dialogs.
void buttons(platform::DialogTemplate& t, int x) {
    t.controls.push_back({platform::IDOK, ControlKind::DefaultButton, "OK", {x, 6, x + 44, 20}});
    t.controls.push_back({platform::IDCANCEL, ControlKind::Button, "Cancel", {x, 24, x + 44, 38}});
    t.controls.push_back({9, ControlKind::Button, "Help", {x, 42, x + 44, 56}});
}

platform::DialogTemplate unsharp_template() {
    platform::DialogTemplate t;
    t.resource = TUnsharpDialog::kResource;
    t.caption = "Unsharp Mask Filter";
    t.width = 190;
    t.height = 67;
    arrows(t, TUnsharpDialog::kRadiusBar, TUnsharpDialog::kRadiusText, "Radius", "3", 12);
    arrows(t, TUnsharpDialog::kPowerBar, TUnsharpDialog::kPowerText, "Power", "1", 36);
    buttons(t, 136);
    return t;
}

platform::DialogTemplate median_template() {
    platform::DialogTemplate t;
    t.resource = TMedianDialog::kResource;
    t.caption = "Median Filter";
    t.width = 197;
    t.height = 60;
    arrows(t, TMedianDialog::kRadiusBar, TMedianDialog::kRadiusText, "Radius", "1", 10);
    arrows(t, TMedianDialog::kPowerBar, TMedianDialog::kPowerText, "Power", ".6", 32);
    buttons(t, 143);
    return t;
}

// One arrow step on a value within lo … hi; false for the other scroll actions.
bool arrow(ScrollCode code, unsigned int& value, unsigned int lo, unsigned int hi) {
    // The up arrow lowers the value. At a limit it stays put but still returns true, so the caller
    // rewrites the same text; for example, value 1 with lo 1 stays 1.
    if (code == ScrollCode::LineUp) {
        if (value > lo) --value;
        return true;
    }
    if (code == ScrollCode::LineDown) {
        if (value < hi) ++value;
        return true;
    }
    return false;
}

// Shows a count of tenths as a decimal, for example 6 as "0.6" and 10 as "1.0".
std::string tenths_text(unsigned int tenths) {
    char s[32];
    std::snprintf(s, sizeof s, "%1.1f", tenths * 0.1);
    return s;
}

}  // namespace

// ---- Convolutions ----

void run_enhance(int rad, int masknum, int divisor, const char* history) {
    show_wait_cursor();
    change_image(history, [&](unsigned short* plane, unsigned short*) {
        ProgressWindow window("FILTER PROGRESS");
        copy_plane(trial_int, plane);
        // The label band's 10 rows are skipped on top of the kernel radius. Rows stop rad short of
        // the bottom, so with rad 2 and height1 480 the rows run from 2 (or 12) to 477.
        const int st = has_label_band(plane) ? rad + 10 : rad;
        // The counter starts at the first row so that it tracks the row number.
        progress = st;
        for (int y = st; y <= height1 - rad - 1; ++y) {
            // g_progress is set here because the ProgressWindow above lives for this whole loop.
            g_progress->ProgressUpdate();
            convolve_rows(plane, trial_int, width1, y, y, rad, masknum, divisor);
            ++progress;
        }
        copy_plane(plane, trial_int);
    });
    restore_cursor();
}

// Each command picks a radius, a kernel number and a divisor. Only the Gaussian (80) and the
// lowpass (16) divide by anything but 1.
void highlow_enhance() { run_enhance(1, 2, 1, "High Pass Low Power Filter"); }
void highhigh_enhance() { run_enhance(2, 3, 1, "High Pass High Power Filter"); }
void smoothsharp_enhance() { run_enhance(2, 4, 1, "Smoother/Sharper Filter"); }
void gaussian_enhance() { run_enhance(2, 1, 80, "Gaussian Filter"); }
void lowpass_enhance() { run_enhance(1, 0, 16, "Lowpass Smoother Filter"); }
void basrelief_enhance() { run_enhance(2, 5, 1, "Bas Relief Filter"); }

// ---- Gradient filter ----

namespace {

// The most populated bin (sample / 16) of a 40 × 40 patch, searched from
// `from`; `none` when no bin in the search has a count.
int patch_level(const unsigned short* plane, int top, int left, int from, int none) {
    static unsigned int counts[4097];
    // Only bins 0 to 4095 are cleared, because sample / 16 of a 16-bit value never goes past 4095.
    std::fill(counts, counts + 4096, 0u);
    for (int y = top; y < top + 40; ++y)
        for (int x = left; x < left + 40; ++x) ++counts[plane[static_cast<long>(y) * width1 + x] / 16];
    int best = none;
    unsigned int most = 0;
    // The strict comparison keeps the lowest bin among equal counts. With `from` set to 1, bin 0
    // is never chosen.
    for (int k = from; k < 4096; ++k) {
        if (counts[k] > most) {
            most = counts[k];
            best = k;
        }
    }
    return best;
}

}  // namespace

void gradient_filter(unsigned short* plane) {
    // Binned frames use corner patches nearer the origin: (10, 20), (10, right), (bottom, 20) and
    // (bottom, right).
    const int right = binned ? 320 : 700, bottom = binned ? 240 : 520;
    const double divisor = binned ? 109044.0 : 436160.0;
    const int st = has_label_band(plane) ? 10 : 0;
    const int la = patch_level(plane, 10, 20, 0, 0);
    const int lb = patch_level(plane, 10, right, 0, 0);
    const int lc = patch_level(plane, bottom, 20, 1, 1);
    const int ld = patch_level(plane, bottom, right, 1, 1);
    // Each corner's level is measured above the darkest corner and turned back into sample units.
    // For example, levels 100, 110, 105 and 100 give offsets 0, 160, 80 and 0.
    const int m = std::min({la, lb, lc, ld});
    gradient_rows(plane, width1, height1, st, (la - m) * 16.0, (lb - m) * 16.0, (lc - m) * 16.0, (ld - m) * 16.0,
                  divisor);
}

void gradient_enhance() {
    show_wait_cursor();
    change_image("Gradient Filter", [](unsigned short* plane, unsigned short*) { gradient_filter(plane); });
    restore_cursor();
}

// ---- Unsharp mask ----

TUnsharpDialog::TUnsharpDialog() : TDialog(unsharp_template()) {}

void TUnsharpDialog::EvInitDialog() {
    // Matches the defaults white 3 and black 1 that unsharp_enhance sets before opening the
    // dialog.
    SetDlgItemText(kRadiusText, "3");
    SetDlgItemText(kPowerText, "1");
}

void TUnsharpDialog::EvCommand(int id) {
    if (id == kHelp) {
        help_box(AppName, "Use controls to vary the radius from 1 to 7, and the power from 1 to 7.");
        return;
    }
    TDialog::EvCommand(id);
}

void TUnsharpDialog::EvScroll(int id, ScrollCode code, int) {
    // The text changes only on an arrow step; white holds the radius and black the power.
    if (id == kRadiusBar && arrow(code, white, 1, 7)) SetDlgItemInt(kRadiusText, white);
    if (id == kPowerBar && arrow(code, black, 1, 7)) SetDlgItemInt(kPowerText, black);
}

void unsharp_enhance() {
    // These are set before the dialog opens because its arrows step from them.
    white = 3;
    black = 1;
    TUnsharpDialog dialog;
    if (dialog.Execute() != platform::IDOK) return;
    // The filter uses white and black as the arrows left them.
    const int r = static_cast<int>(white), p = static_cast<int>(black);
    const std::string line = "Unsharp Mask : rad " + std::to_string(r) + " ,power " + std::to_string(p);
    show_wait_cursor();
    change_image(line.c_str(), [&](unsigned short* plane, unsigned short*) {
        ProgressWindow window("UNSHARP MASK PROGRESS");
        // The filtered rows run from st + r to height1 - r - 1, so the label band and a border of
        // width r are left as they were.
        const int st = has_label_band(plane) ? 10 : 0;
        backup_image(plane, trial_int);
        progress = 0;
        unsharp_rows(plane, trial_int, width1, st + r, height1 - r - 1, r, p, step_progress);
        copy_image(plane, trial_int);
    });
    restore_cursor();
}

// ---- Median filter ----

TMedianDialog::TMedianDialog() : TDialog(median_template()) {}

void TMedianDialog::EvInitDialog() {
    // ".6" matches the default black of 6, shown as tenths.
    SetDlgItemText(kRadiusText, "1");
    SetDlgItemText(kPowerText, ".6");
}

void TMedianDialog::EvCommand(int id) {
    if (id == kHelp) {
        help_box("HVK_R4 - Median Filter", "Use controls to vary the radius from 1 to 3, and the power from 0.1 to 1.");
        return;
    }
    TDialog::EvCommand(id);
}

void TMedianDialog::EvScroll(int id, ScrollCode code, int) {
    if (id == kRadiusBar && arrow(code, white, 1, 3)) SetDlgItemInt(kRadiusText, white);
    // The power is stepped in tenths from 1 to 10, which shows as 0.1 to 1.0.
    if (id == kPowerBar && arrow(code, black, 1, 10)) SetDlgItemText(kPowerText, tenths_text(black));
}

void run_median_enhance(unsigned short* plane, unsigned short* work) {
    const int st = has_label_band(plane) ? 10 : 0;
    const int r = static_cast<int>(white);
    // The power is a float; its tenth is taken in extended precision.
    const float p = static_cast<float>(black * 0.1L);
    backup_image(plane, work);
    conditional_median(plane, work, width1, height1, st, r, p);
    copy_image(plane, work);
}

void median_enhance() {
    white = 1;
    black = 6;
    TMedianDialog dialog;
    if (dialog.Execute() != platform::IDOK) return;
    // For example, "Median Filter : rad 1 ,power 0.6".
    const std::string line = "Median Filter : rad " + std::to_string(white) + " ,power " + tenths_text(black);
    show_wait_cursor();
    change_image(line.c_str(), [](unsigned short* plane, unsigned short*) { run_median_enhance(plane, trial_int); });
    restore_cursor();
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    g_progress};
}  // namespace
