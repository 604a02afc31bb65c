#include "process/vertical_smoothing.h"

#include "calib/planes.h"
#include "core/history.h"
#include "core/state.h"
#include "ui/main_window.h"

int venetian_flipflop = 0;

namespace {

// A labelled plane carries 17 in samples 0..5; rows 0..9 then hold the label.
bool has_label_signature(const unsigned short* plane) { return plane[4] + plane[5] == 34; }

// Asks the main window to repaint. The display pipeline (reduction of the
// plane to the display image) replaces this once it exists.
void refresh_display() {
    if (TNoct_rz4Window* w = main_window()) w->PaintIt();
}

}  // namespace

void venetian_blind(unsigned short* plane, unsigned short* undo) {
    if (!plane || !undo) return;
    undo_image(plane, undo);
    venetian_flipflop = venetian_flipflop ? 0 : 1;
    const int st = has_label_signature(plane) ? 10 : 0;
    const int w = width1;
    // Columns 0 .. width2 - 1: the last column keeps its value.
    if (venetian_flipflop == 1) {
        // Each row with the row below; the last row has none and stays.
        for (int y = st; y <= height1 - 2; ++y) {
            const unsigned short* a = undo + y * w;
            const unsigned short* b = a + w;
            unsigned short* out = plane + y * w;
            for (int x = 0; x < width2; ++x) out[x] = static_cast<unsigned short>((a[x] + b[x]) / 2);
        }
    } else {
        // Each row with the row above; row st has none inside the image and stays.
        for (int y = height1 - 1; y >= st + 1; --y) {
            const unsigned short* a = undo + y * w;
            const unsigned short* b = a - w;
            unsigned short* out = plane + y * w;
            for (int x = 0; x < width2; ++x) out[x] = static_cast<unsigned short>((a[x] + b[x]) / 2);
        }
    }
    add_process_info("Vertical Smoothing Filter");
}

void venetian_enhance() {
    const PlaneView shown = image;
    const PlaneView shown_undo = undo;
    image.fred3 = &image_int;
    undo.fred3 = &undo_int;
    if (shown.fred3 && shown_undo.fred3) venetian_blind(*shown.fred3, *shown_undo.fred3);
    refresh_display();
}
