#include "process/merge.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/messages.h"
#include "core/planes.h"
#include "core/state.h"
#include "calib/accumulate.h"
#include "calib/star_centre.h"
#include "core/state_reset.h"
#include "display/mouse.h"
#include "display/display.h"
#include "display/display_window.h"
#include "display/image_change.h"
#include "files/file_commands.h"
#include "platform/host.h"

int orig = 0;
int merge_centre = 0;
PlaneView extfredptr{};
PlaneView exttrialptr{};
platform::TDialog* TAD = nullptr;

namespace {

int average = 0;   // the dialog's "Average" box: the merge averages instead of adding (0)

// A merge click at image point (x, y) marks the star in the first or the
// second image, moved onto the star first when asked for.
void merge_click(const unsigned short* plane, int x, int y) {
    if (merge_centre) {
        TPoint point{x, y};
        search_centre(x, y, plane, cur_rad, point);
        x = point.x;
        y = point.y;
    }
    if (orig) {
        orig_x = x;
        orig_y = y;
    } else {
        merge_x = x;
        merge_y = y;
    }
    extfredptr = image;
    exttrialptr = trial;
    if (TAD && TAD->IsOpen()) TAD->Invalidate();
}

// A merge in progress across File → Open: the first image waits in the work
// plane while the second is shown, and from then on clicks mark the star in
// the second image. A later open only replaces the second image; the first
// stays. A failed open leaves the merge on the first image.
void merge_before_open() {
    if (merging && orig) backup_image(*image.fred3, *trial.fred3);
}

void merge_after_open() {
    if (!merging) return;
    orig = 0;
    if (TAD && TAD->IsOpen()) TAD->Invalidate();
}

// Merging takes its clicks from the picture, and follows File → Open, from
// the start.
[[maybe_unused]] const bool g_clicks_taken = [] {
    take_merge_clicks(merge_click);
    take_file_open_hooks({merge_before_open, merge_after_open});
    return true;
}();

using platform::ControlKind;

std::unique_ptr<TMergeDialog> g_merge_dialog;

platform::DialogTemplate merge_template() {
    platform::DialogTemplate t;
    t.resource = TMergeDialog::kResource;
    t.caption = "MERGE IMAGES";
    t.width = 179;
    t.height = 87;
    t.controls = {
        {-1, ControlKind::GroupBox, "", {4, 4, 130, 50}},
        {TMergeDialog::kOriginal, ControlKind::RadioButton, "Original  Image", {8, 18, 72, 28}, true},
        {TMergeDialog::kSecond, ControlKind::RadioButton, "Merge Image", {8, 34, 72, 44}},
        {-1, ControlKind::StaticText, "x         y", {80, 8, 126, 16}},
        {TMergeDialog::kOrigX, ControlKind::ReadOnlyEdit, "", {74, 17, 100, 29}},
        {TMergeDialog::kOrigY, ControlKind::ReadOnlyEdit, "", {102, 17, 128, 29}},
        {TMergeDialog::kMergeX, ControlKind::ReadOnlyEdit, "", {74, 33, 100, 45}},
        {TMergeDialog::kMergeY, ControlKind::ReadOnlyEdit, "", {102, 33, 128, 45}},
        {TMergeDialog::kAverage, ControlKind::CheckBox, "Average", {10, 56, 70, 66}},
        {TMergeDialog::kCentre, ControlKind::CheckBox, "Centre on Star", {10, 70, 90, 80}},
        {TMergeDialog::kMerge, ControlKind::DefaultButton, "Merge", {136, 8, 175, 22}},
        {TMergeDialog::kCancel, ControlKind::Button, "Cancel", {136, 28, 175, 42}},
        {TMergeDialog::kHelp, ControlKind::Button, "Help", {136, 48, 175, 62}},
    };
    return t;
}

}  // namespace

// ---- Combining with a chosen file ----

void Subtract_Image() { Merge_Image(MergeMode::Subtract); }

void Flat_Image() { Merge_Image(MergeMode::FlatField); }

void Average_Image() { Merge_Image(MergeMode::Average); }

// ---- The two-image merge ----

void do_merge(unsigned short* second, unsigned short* first, int ox, int oy, int tx, int ty, int average_them) {
    const int st = has_label_band(second) || has_label_band(first) ? 10 : 0;
    const int dx = tx - ox, dy = ty - oy;
    for (int y = st; y < height1; ++y) {
        const int uy = y + dy;
        if (!(st < uy && uy < height1)) continue;
        // Columns whose source ux = x + dx lies strictly inside 0 … width2.
        const int x_first = std::max(0, 1 - dx), x_last = std::min(width1 - 1, width2 - 1 - dx);
        unsigned short* out = first + static_cast<long>(y) * width1;
        const unsigned short* in = second + static_cast<long>(uy) * width1;
        for (int x = x_first; x <= x_last; ++x) {
            const unsigned int v = static_cast<unsigned int>(in[x + dx]) + out[x];
            out[x] = static_cast<unsigned short>(average_them ? v / 2 : std::min(v, 65535u));
        }
    }
    std::memcpy(second, first, static_cast<std::size_t>(intlength) * sizeof(unsigned short));
}

TMergeDialog::TMergeDialog() : TDialog(merge_template()) {}

void TMergeDialog::EvPaint(platform::DC&) {
    SetDlgItemInt(kOrigX, orig_x);
    SetDlgItemInt(kOrigY, orig_y);
    SetDlgItemInt(kMergeX, merge_x);
    SetDlgItemInt(kMergeY, merge_y);
    CheckDlgButton(kAverage, average != 0);
    CheckDlgButton(kCentre, merge_centre != 0);
    CheckDlgButton(kOriginal, orig == 1);
    CheckDlgButton(kSecond, orig != 1);
}

void TMergeDialog::EvCommand(int id) {
    switch (id) {
        case kMerge: MergeDo(); break;
        case kCancel: MergeKill(); break;
        case kAverage: SetAverage(); break;
        case kCentre: SetCentre(); break;
        case kHelp: Dialog13Help(); break;
        case kOriginal:
        case kSecond: Invalidate(); break;  // the radio buttons only show the state
        default: break;
    }
}

void TMergeDialog::EvClosed(int) {
    // Closed from its window frame: as Cancel.
    if (merging && TAD == this) {
        merging = 0;
        average = 0;
        TAD = nullptr;
    }
}

void TMergeDialog::SetAverage() {
    average = average ? 0 : 1;
    Invalidate();
}

void TMergeDialog::SetCentre() {
    merge_centre = merge_centre ? 0 : 1;
    Invalidate();
}

void TMergeDialog::Dialog13Help() {
    platform::message_box(
        "Mark the position in the displayed image by pressing the left Mouse button. Then load the image to be merged "
        "by using the File/Open Menu Option. Mark the position to be matched on, and press the MERGE button.\n\nCheck "
        "the Average box if you want an average rather than addition.",
        "HVK_R4 - Control Merging", platform::Buttons::Ok, platform::Icon::Information);
}

void TMergeDialog::MergeDo() {
    if (orig == 1) return;
    if (!extfredptr.fred3 || !exttrialptr.fred3) {
        // No star has been marked since the program started: nothing to merge by.
        platform::message_box("Mark the same star in both images with the left mouse button before merging.",
                              "HVK_R4", platform::Buttons::Ok, platform::Icon::Information);
        return;
    }
    merging = 0;
    TAD = nullptr;
    unsigned short* second = *extfredptr.fred3;
    unsigned short* first = *exttrialptr.fred3;
    const int ox = orig_x, oy = orig_y, tx = merge_x, ty = merge_y, avg = average;
    average = 0;
    // The shown (second) image is kept for Undo; the result is shown at once.
    change_image(nullptr, [&](unsigned short*, unsigned short*) { do_merge(second, first, ox, oy, tx, ty, avg); });
    Destroy(platform::IDOK);
}

void TMergeDialog::MergeKill() {
    merging = 0;
    average = 0;
    TAD = nullptr;
    Destroy(platform::IDCANCEL);
}

void Add_Image() {
    if (photometry || row_plot) {
        messages(37);
        return;
    }
    const TDisplayWindow* w = display_window();
    if (Geo || Big || (w && w->Fit)) {
        messages(43);
        return;
    }
    if (merging) {
        messages(44);
        return;
    }
    orig = 1;
    average = 0;
    orig_x = orig_y = merge_x = merge_y = 0;
    merging = 1;
    g_merge_dialog = std::make_unique<TMergeDialog>();
    g_merge_dialog->Create();
    TAD = g_merge_dialog.get();
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    TAD, average, extfredptr, exttrialptr, merge_centre, orig, g_merge_dialog};
}  // namespace
