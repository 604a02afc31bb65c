#include "calib/arithmetic.h"

#include <algorithm>
#include <cstring>

#include "core/planes.h"
#include "core/state.h"
#include "imaging/plane_arithmetic.h"

namespace {

// Samples the whole-plane operations process; never more than a plane holds.
long plane_samples() { return std::clamp<long>(intlength, 0, kPlaneSamples); }

constexpr int kHistoryEntries = 15;   // process_info entries the history uses

}  // namespace

void do_subtract_image(unsigned short* fredptr, unsigned short* trialptr) {
    if (!fredptr || !trialptr) return;
    subtract_samples(fredptr, trialptr, plane_samples());
}

void do_average_image(unsigned short* fredptr, unsigned short* trialptr) {
    if (!fredptr || !trialptr) return;
    average_samples(fredptr, trialptr, plane_samples());
}

void do_add_image(unsigned short* fredptr, unsigned short* trialptr, int /*highres21_selfguide*/) {
    const int rows = std::clamp(height1, 0, kPlaneSamples / std::max(width1, 1));
    copy_even_rows({fredptr, width1, rows}, {trialptr, width1, rows});
}

void undo_save_option() {
    if (image.fred3 && undo.fred3) undo_image(*image.fred3, *undo.fred3);
    image.fred3 = &image_int;
    undo.fred3 = &undo_int;
}

void remove_last_process_info() {
    if (process_info[0][0] == '\0') return;
    int last = 0;
    for (int i = 1; i < kHistoryEntries; ++i) {
        if (process_info[i][0] != '\0') last = i;
    }
    std::memset(process_info[last], 0, sizeof process_info[last]);
}
