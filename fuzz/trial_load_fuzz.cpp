// The loader of the work plane for the combining commands: any bytes, read as
// a raw or FITS file of the current geometry. The geometry follows the input's
// length, so both the binned and the full layouts are reached.
#include <cstdint>

#include "core/state.h"
#include "files/fits.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare();
    fuzz::set_geometry(size < 500000);
    const int r = trial_load_bytes(*trial.fred2, *trial.fred3, data, size);
    FUZZ_CHECK(r == 0 || r == 2 || r == 12);
    if (r == 0) {
        FUZZ_CHECK(size == 218080 || size == 872320 || fits_own_size(static_cast<long>(size)));
        FUZZ_CHECK((size < 500000) == (width1 == 376));
    }
    return 0;
}
