// The dark and flat calibration: any bytes, read as a calibration file of the
// current geometry (which follows the input's length), then used to correct an
// image as the exposure run does.
#include <cstdint>
#include <cstring>

#include "calib/calibration.h"
#include "core/state.h"
#include "fuzz_support.h"

namespace {

unsigned short before[kPlaneSamples];

// A frame with the whole range of samples in it.
void fill_image() {
    for (long i = 0; i < intlength; ++i) image_int[i] = static_cast<unsigned short>((i * 2654435761u) >> 7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare();
    fuzz::set_geometry(size < 500000);
    char* const calib_bytes = reinterpret_cast<char*>(undo_int);

    std::memcpy(before, undo_int, sizeof before);
    const short r = load_calibration_bytes(data, size, calib_bytes, undo_int);
    FUZZ_CHECK(r == kCalibDone || r == kCalibNotAccepted);
    if (r != kCalibDone) {
        // The plane is written only once the file has been accepted.
        FUZZ_CHECK(std::memcmp(before, undo_int, sizeof before) == 0);
        return 0;
    }

    // The frame as a dark: image − dark, never wrapping round.
    fill_image();
    std::memcpy(before, image_int, sizeof before);
    FUZZ_CHECK(auto_remove(1, nullptr, calib_bytes, image_int, undo_int) == kCalibDone);
    for (long i = 0; i < intlength; ++i) {
        const unsigned short want = undo_int[i] < before[i] ? static_cast<unsigned short>(before[i] - undo_int[i]) : 0;
        FUZZ_CHECK(image_int[i] == want);
    }

    // The frame as a flat.
    fill_image();
    FUZZ_CHECK(auto_flatfield(1, nullptr, calib_bytes, image_int, undo_int) == kCalibDone);
    return 0;
}
