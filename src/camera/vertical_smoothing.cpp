#include "camera/vertical_smoothing.h"

#include "core/planes.h"
#include "core/history.h"
#include "core/state.h"
#include "core/state_reset.h"

int venetian_flipflop = 0;

void venetian_blind(unsigned short* plane, unsigned short* copy) {
    if (!plane || !copy) return;
    undo_image(plane, copy);
    venetian_pass(plane, copy);
    add_process_info("Vertical Smoothing Filter");
}

void venetian_pass(unsigned short* plane, const unsigned short* copy) {
    if (!plane || !copy) return;
    venetian_flipflop = venetian_flipflop ? 0 : 1;
    smooth_rows(plane, copy, width1, height1, has_label_band(plane) ? 10 : 0, venetian_flipflop == 1);
}

void smooth_rows(unsigned short* plane, const unsigned short* copy, int width, int height, int first_row,
                 bool with_row_below) {
    const int w = width;
    const int st = first_row;
    // Columns 0 .. width - 2: the last column keeps its value.
    const int columns = width - 1;
    if (with_row_below) {
        // Each row with the row below; the last row has none and stays.
        for (int y = st; y <= height - 2; ++y) {
            const unsigned short* a = copy + y * w;
            const unsigned short* b = a + w;
            unsigned short* out = plane + y * w;
            for (int x = 0; x < columns; ++x) out[x] = static_cast<unsigned short>((a[x] + b[x]) / 2);
        }
    } else {
        // Each row with the row above; row st has none inside the image and stays.
        for (int y = height - 1; y >= st + 1; --y) {
            const unsigned short* a = copy + y * w;
            const unsigned short* b = a - w;
            unsigned short* out = plane + y * w;
            for (int x = 0; x < columns; ++x) out[x] = static_cast<unsigned short>((a[x] + b[x]) / 2);
        }
    }
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    venetian_flipflop};
}  // namespace
