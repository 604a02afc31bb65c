// The FITS reader of the current image: any bytes, read as a file of the
// program's own layout.
#include <cstdint>

#include "core/state.h"
#include "files/fits.h"
#include "fuzz_support.h"

namespace {
fuzz::PlaneMarks marks;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare();
    const bool fits_size = fits_own_size(static_cast<long>(size));
    marks.Set(image_int);

    const int r = LoadFITSBytes(data, size, 3, image_int);
    FUZZ_CHECK(r == 0 || r == 1 || r == 2);
    if (r != 0) {
        // The plane is written only once the whole file has been read.
        FUZZ_CHECK(marks.Intact(image_int));
        return 0;
    }
    FUZZ_CHECK(fits_size);
    const bool is_binned = size == kFitsBinnedSize;
    FUZZ_CHECK(width1 == (is_binned ? 376 : 752));
    FUZZ_CHECK(height1 == (is_binned ? 290 : 580));
    FUZZ_CHECK(binned == (is_binned ? 1 : 0) && binned21 == (is_binned ? 0 : 1));
    for (const auto* text : {&FITS_Obj, &FITS_Tel, &FITS_Ins, &FITS_Obs, &FITS_Src, &FITS_Date, &FITS_Time,
                             &FITS_Filter}) {
        FUZZ_CHECK(fuzz::terminated(*text));
    }
    FUZZ_CHECK(fuzz::terminated(FITS_His) && fuzz::terminated(FITS_Com));
    for (const auto& entry : process_info) FUZZ_CHECK(fuzz::terminated(entry));
    return 0;
}
