// Histogram of display values, the background level, and the histogram dialog.
#include "analysis/histogram.h"

#include <cstdio>

#include "core/state_reset.h"
#include "platform/host.h"
#include "display/histogram_values.h"


namespace {

// The dialog lives until the next one replaces it; it is never deleted at exit,
// when the platform it was made on may already be gone.
THistDialog* g_hist = nullptr;
int hist_already = 0;   // 1 while the histogram dialog is open

platform::DialogTemplate hist_template() {
    platform::DialogTemplate t;
    t.resource = THistDialog::kResource;
    t.caption = "Histogram of Current Image";
    t.width = 203;
    t.height = 164;
    using K = platform::ControlKind;
    t.controls = {
        {THistDialog::kClose, K::DefaultButton, "Close", {30, 140, 80, 154}},
        {THistDialog::kHelp, K::Button, "Help", {110, 140, 160, 154}},
    };
    return t;
}

}  // namespace

std::string histogram_list() {
    std::string workfld2 = "val   count\n";
    int listed = 0;
    for (int j = 0; j < 256; ++j) {
        const long h = static_cast<long>(table[j] / 5);
        if (h > 210 && listed < 15) {
            char line[32];
            std::snprintf(line, sizeof line, "%03d  %6ld\n", j, h * 5);
            workfld2 += line;
            ++listed;
        }
    }
    return workfld2;
}

THistDialog::THistDialog() : platform::TDialog(hist_template()) {}

THistDialog* histogram_dialog() { return hist_already ? g_hist : nullptr; }

void CmHistogram() {
    if (hist_already == 1) return;
    // A dialog closed earlier is replaced by a fresh one.
    delete g_hist;
    g_hist = new THistDialog();
    hist_already = 1;
    g_hist->Create();
}

void THistDialog::EvCommand(int id) {
    if (id == kClose || id == platform::IDCANCEL) {
        // The close box and Escape close it as the button does, so it can be opened again.
        HistKill();
    } else if (id == kHelp) {
        Dialog1Help();
    }
}

void THistDialog::EvClosed(int) { hist_already = 0; }

void THistDialog::HistKill() {
    hist_already = 0;
    Destroy();
}

void THistDialog::Dialog1Help() {
    platform::message_box(
        "This shows a histogram of the values in the current main window. The horizontal scale represents values "
        "from black (0) to white (256), whilst the vertical scale shows the number of pixels with a particular "
        "value. The vertical scale goes from 0 to 1000, where there are more than 1000 pixels with the same value "
        "the line is truncated and shown in red.\n\nThe first 15 values where the pixel count exceeds 1000 are also "
        "listed next to the Histogram\n\nShort key - CTL+H",
        "Vexa_5 - Display Histogram", platform::Buttons::Ok, platform::Icon::Information);
}

// The chart is drawn in one pass: the platform repaints the whole dialog at once.
void THistDialog::EvPaint(platform::DC& dc) { HistDraw(dc); }

void THistDialog::HistDraw(platform::DC& dc) {
    const platform::Color blue{0, 0, 255}, red{255, 0, 0}, grey{128, 128, 128};
    dc.SelectPen(blue, 1);
    dc.MoveTo(5, 5);
    dc.LineTo(5, 213);
    dc.LineTo(263, 213);
    // A tick for every 32 values; longer at 128, middling at 64 and 192.
    for (int x = 40; x <= 264; x += 32) {
        int bottom = 217;
        if (x == 136) bottom = 224;
        else if (x == 72 || x == 200) bottom = 220;
        dc.MoveTo(x, 213);
        dc.LineTo(x, bottom);
    }
    const std::string workfld2 = histogram_list();
    // One pixel of bar stands for 5 samples; a bar above 210 is cut and red.
    for (int j = 0; j < 256; ++j) {
        int h = static_cast<int>(table[j] / 5);
        if (h > 210) {
            h = 210;
            dc.SelectPen(red, 1);
        } else {
            dc.SelectPen(grey, 1);
        }
        dc.MoveTo(j + 8, 210);
        dc.LineTo(j + 8, 210 - h);
    }
    dc.DrawText(workfld2, platform::Rect{270, 2, 350, 270}, platform::TextAlign::Left);
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    hist_already, g_hist};
}  // namespace
