/*
 * Wraps the plane routines from imaging/plane_arithmetic.h for the image and trial planes, and
 * keeps every call within one plane's size. It also takes the undo copy: undo_save_option copies
 * first, then rebinds both descriptors to the integer planes.
 */
#include "calib/arithmetic.h"

#include <algorithm>

#include "core/planes.h"
#include "core/state.h"
#include "imaging/plane_arithmetic.h"

namespace {

// Samples the whole-plane operations process; never more than a plane holds.
long plane_samples() { return std::clamp<long>(intlength, 0, kPlaneSamples); }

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
    // Rows are limited so that width1 × rows stays within one plane; a width1 of 0 or less divides
    // by 1 instead.
    const int rows = std::clamp(height1, 0, kPlaneSamples / std::max(width1, 1));
    copy_even_rows({fredptr, width1, rows}, {trialptr, width1, rows});
}

void undo_save_option() {
    // The copy is made only when both planes are bound; the rebinding below happens either way.
    if (image.fred3 && undo.fred3) undo_image(*image.fred3, *undo.fred3);
    image.fred3 = &image_int;
    undo.fred3 = &undo_int;
}

