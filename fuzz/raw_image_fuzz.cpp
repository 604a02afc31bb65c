// The loader of the current image (the open command's): any bytes, taken as a
// raw or FITS file by their length. A refused file must leave the image, the
// geometry and the header texts as they were.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/state.h"
#include "display/display.h"
#include "files/fits.h"
#include "files/native_file.h"
#include "fuzz_support.h"

namespace {

// Set before each load and checked only when the load refuses, since a refused file must leave
// image_int unwritten.
fuzz::PlaneMarks marks;

// Copies the geometry globals and the header texts a load can change, so that a refusal can be
// checked against them field by field.
struct Snapshot {
    int binned, binned21, highres_intl, highres_nonintl, width1, height1, Big, Geo, sbig;
    char obj[70], ins[70], filter[70], his[257];
    char history[17][40];
    double exptime;

    void Take() {
        binned = ::binned;
        binned21 = ::binned21;
        highres_intl = ::highres_intl;
        highres_nonintl = ::highres_nonintl;
        width1 = ::width1;
        height1 = ::height1;
        Big = ::Big;
        Geo = ::Geo;
        sbig = FITS_SBIG;
        std::memcpy(obj, FITS_Obj, sizeof obj);
        std::memcpy(ins, FITS_Ins, sizeof ins);
        std::memcpy(filter, FITS_Filter, sizeof filter);
        std::memcpy(his, FITS_His, sizeof his);
        std::memcpy(history, process_info, sizeof history);
        exptime = FITS_Exptime;
    }
    // The exposure time is compared byte for byte, so a NaN still equals itself and a change
    // between 0 and -0 still counts.
    bool Same() const {
        return binned == ::binned && binned21 == ::binned21 && highres_intl == ::highres_intl &&
               highres_nonintl == ::highres_nonintl && width1 == ::width1 && height1 == ::height1 &&
               Big == ::Big && Geo == ::Geo && sbig == FITS_SBIG && std::memcmp(obj, FITS_Obj, sizeof obj) == 0 &&
               std::memcmp(ins, FITS_Ins, sizeof ins) == 0 && std::memcmp(filter, FITS_Filter, sizeof filter) == 0 &&
               std::memcmp(his, FITS_His, sizeof his) == 0 &&
               std::memcmp(history, process_info, sizeof history) == 0 &&
               std::memcmp(&exptime, &FITS_Exptime, sizeof exptime) == 0;
    }
};

// Taken again for every input, so each run is compared with the state the previous input left.
Snapshot before;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare();
    // Worked out before the load, from the input's length alone.
    const bool known = size == kRawBinnedSize || size == kRawFullSize || fits_own_size(static_cast<long>(size));
    before.Take();
    marks.Set(image_int);

    const int r = LoadHVBytes(data, size, "c:\\autosave\\input.fit");
    FUZZ_CHECK(r == 0 || r == 11 || r == 13 || r == 14 || r == 41);
    if (r != 0) {
        FUZZ_CHECK(before.Same());
        FUZZ_CHECK(marks.Intact(image_int));
        // Code 41 comes exactly when the length fits no known layout; every other refusal is of a
        // file whose length does fit one.
        FUZZ_CHECK(known == (r != 41));
        return 0;
    }
    FUZZ_CHECK(known);
    // The length picks the layout: a binned length, under 500000, gives rows of 376 samples, and a
    // full one gives rows of 752.
    FUZZ_CHECK(width1 == (size < 500000 ? 376 : 752));
    // The image name keeps only the last part of the path given: "c:\autosave\input.fit" becomes
    // "input.fit".
    FUZZ_CHECK(fuzz::terminated(image_name) && std::string(image_name) == "input.fit");
    return 0;
}
