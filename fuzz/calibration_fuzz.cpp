// The dark and flat calibration: any bytes, read as a calibration file of the
// current geometry (which follows the input's length), then used to correct an
// image as the exposure run does.
#include <cstdint>

#include "calib/calibration.h"
#include "core/state.h"
#include "fuzz_support.h"

namespace {

fuzz::PlaneMarks marks;

// A frame with the whole range of samples in it.
unsigned short frame_sample(long i) { return static_cast<unsigned short>((i * 2654435761u) >> 7); }
void fill_image() {
    for (long i = 0; i < intlength; ++i) image_int[i] = frame_sample(i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare();
    fuzz::set_geometry(size < 500000);
    char* const calib_bytes = reinterpret_cast<char*>(undo_int);

    marks.Set(undo_int);
    const short r = load_calibration_bytes(data, size, calib_bytes, undo_int);
    FUZZ_CHECK(r == kCalibDone || r == kCalibNotAccepted);
    if (r != kCalibDone) {
        // The plane is written only once the file has been accepted.
        FUZZ_CHECK(marks.Intact(undo_int));
        return 0;
    }

    // The frame as a dark: image − dark, never wrapping round.
    fill_image();
    FUZZ_CHECK(auto_remove(1, nullptr, calib_bytes, image_int, undo_int) == kCalibDone);
    for (long i = 0; i < intlength; i += 61) {
        const unsigned short v = frame_sample(i);
        FUZZ_CHECK(image_int[i] == (undo_int[i] < v ? static_cast<unsigned short>(v - undo_int[i]) : 0));
    }

    // The frame as a flat.
    fill_image();
    FUZZ_CHECK(auto_flatfield(1, nullptr, calib_bytes, image_int, undo_int) == kCalibDone);
    return 0;
}
