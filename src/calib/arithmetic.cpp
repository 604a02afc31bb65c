#include "calib/arithmetic.h"

#include <algorithm>
#include <cstring>

#include "core/planes.h"
#include "core/state.h"

namespace {

// Samples the whole-plane operations process; never more than a plane holds.
long plane_samples() { return std::clamp<long>(intlength, 0, kPlaneSamples); }

constexpr int kHistoryEntries = 15;   // process_info entries the history uses

}  // namespace

void do_subtract_image(unsigned short* fredptr, unsigned short* trialptr) {
    if (!fredptr || !trialptr) return;
    const long n = plane_samples();
    for (long i = 0; i < n; ++i) {
        fredptr[i] = trialptr[i] < fredptr[i] ? static_cast<unsigned short>(fredptr[i] - trialptr[i]) : 0;
    }
}

void do_average_image(unsigned short* fredptr, unsigned short* trialptr) {
    if (!fredptr || !trialptr) return;
    const long n = plane_samples();
    for (long i = 0; i < n; ++i) {
        fredptr[i] = static_cast<unsigned short>((static_cast<unsigned>(fredptr[i]) + trialptr[i]) / 2);
    }
}

void do_add_image(unsigned short* fredptr, unsigned short* trialptr, int /*highres21_selfguide*/) {
    if (!fredptr || !trialptr || fredptr == trialptr) return;
    const long rows = std::clamp(height1, 0, kPlaneSamples / std::max(width1, 1));
    for (long y = 0; y < rows; y += 2) {
        const long at = y * width1;
        std::memcpy(fredptr + at, trialptr + at, sizeof(unsigned short) * static_cast<std::size_t>(width1));
    }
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
