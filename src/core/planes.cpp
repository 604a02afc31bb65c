/*
 * Copies whole planes between the image, undo and trial buffers through one helper, which each
 * public function calls with source and destination in its own order.
 */
#include "core/planes.h"

#include <algorithm>

#include "core/state.h"

namespace {

// Copies the samples whole-plane operations process; never more than a plane holds.
void copy_plane(const unsigned short* from, unsigned short* to) {
    if (!from || !to || from == to) return;
    // The count follows the current geometry and is clamped to one plane; binned, it is 376 × 290
    // + 4 = 109044.
    const long n = std::clamp<long>(intlength, 0, kPlaneSamples);
    std::copy_n(from, n, to);
}

}  // namespace

void undo_image(unsigned short* fredptr, unsigned short* undoptr) { copy_plane(fredptr, undoptr); }

void restore_image(unsigned short* fredptr, unsigned short* undoptr) { copy_plane(undoptr, fredptr); }

void copy_image(unsigned short* fredptr, unsigned short* trialptr) { copy_plane(trialptr, fredptr); }

void backup_image(unsigned short* fredptr, unsigned short* trialptr) { copy_plane(fredptr, trialptr); }

bool has_label_band(const unsigned short* plane) { return plane && plane[4] + plane[5] == 34; }
