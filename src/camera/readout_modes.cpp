/*
 * Turns one waited-out exposure into a frame through read_frame calls on the given camera. The
 * binned mode is a single read whose width and height come back from the call. The full-resolution
 * modes place a first field in the even rows, then fill the odd rows with a second field, a kept
 * field's counterpart or interpolation, and may run the correction hook. Read failures gather in
 * ModeFrame, and the caller's hooks can stop the sequence between reads.
 */
#include "camera/readout_modes.h"

#include <cstring>

#include "camera/camera.h"
#include "camera/frame_assembly.h"

namespace {

// One field of the mode's frame into every other row of the plane.
bool read_field(Camera& cam, const ModeReadout& r, int field, int line, bool now, ModeFrame& out) {
    ExposureRequest q;
    q.mode = ReadoutMode::Field;
    q.ms = r.ms;
    q.field = field;
    q.line = line;
    q.plane = r.plane;
    // Only a forced read sets delayed to 0; otherwise the request keeps its default and the
    // exposure's read rule applies.
    if (now) q.delayed = 0;
    const ExposureFrame f = read_frame(cam, q);
    if (f.failure.empty()) return true;
    // Only the first failure is reported; the return value says whether the sequence goes on past
    // it.
    if (out.failure.empty()) out.failure = f.failure;
    return !r.stop_at_failure;
}

void correct(const ModeReadout& r) {
    if (r.correct_fields) r.correct_fields(r.plane);
}

}  // namespace

ModeFrame read_mode(Camera& cam, const ModeReadout& r) {
    ModeFrame out;
    if (r.mode == ReadoutMode::Binned) {
        ExposureRequest q;
        q.mode = ReadoutMode::Binned;
        q.ms = r.ms;
        q.plane = r.plane;
        const ExposureFrame f = read_frame(cam, q);
        out.failure = f.failure;
        out.complete = f.failure.empty();
        out.width = f.width;
        out.height = f.height;
        return out;
    }
    out.width = kFullWidth;
    out.height = kFullHeight;
    // For example, a progressive read with first_field −1 uses selector 1, and an interlaced one
    // uses 3.
    const int first = r.first_field >= 0 ? r.first_field : r.mode == ReadoutMode::Progressive ? 1 : 3;
    if (r.kept_field) {
        // The first field was read at half time: the frame is complete with this one.
        if (!read_field(cam, r, first, 1, false, out)) return out;
        // The read above filled the odd rows, so only the even rows 0 … 578 come from the kept
        // field.
        for (int y = 0; y < kFullHeight; y += 2)
            std::memcpy(r.plane + y * kFullWidth, r.kept_field + y * kFullWidth, kFullWidth * sizeof(unsigned short));
        correct(r);
        out.complete = out.failure.empty();
        return out;
    }
    if (!read_field(cam, r, first, 0, false, out)) return out;
    switch (r.mode) {
        case ReadoutMode::Progressive:
            if (r.between_fields && !r.between_fields()) {
                out.stopped = true;
                return out;
            }
            if (!read_field(cam, r, 2, 1, r.second_field_now, out)) return out;
            correct(r);
            break;
        case ReadoutMode::Interlaced:
            // The sensor is emptied before the second exposure so that the second field holds only
            // that exposure's light.
            cam.clear_vertical();
            cam.clear_sensor();
            if (r.second_exposure && !r.second_exposure()) {
                out.stopped = true;
                return out;
            }
            if (!read_field(cam, r, 2, 1, false, out)) return out;
            correct(r);
            break;
        case ReadoutMode::FastHighRes:
            // Only one field was read, so the odd rows are made from their neighbours; row 579
            // would otherwise keep stale data.
            fill_binned(r.plane);
            if (r.repeat_last_row)
                std::memcpy(r.plane + (kFullHeight - 1) * kFullWidth, r.plane + (kFullHeight - 2) * kFullWidth,
                            kFullWidth * sizeof(unsigned short));
            break;
        default:
            break;
    }
    out.complete = out.failure.empty();
    return out;
}

ReadoutMode mode_for_exposure(ReadoutMode asked, int ms, int link_ms) {
    // With ms 200 and link_ms 300, for example, progressive becomes interlaced; any other mode is
    // returned unchanged.
    if (asked == ReadoutMode::Progressive && ms < link_ms) return ReadoutMode::Interlaced;
    return asked;
}

