// The display-bitmap reader: any bytes, read as an 8-bit BMP. A refused file
// leaves the picture given as it was.
#include <cstdint>
#include <vector>

#include "display/display.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::prepare();
    platform::Dib dib;
    dib.width = 3;
    dib.height = 1;
    dib.colors = 7;
    dib.pixels.assign(3, 42);
    if (!read_display_bmp_bytes(data, size, dib)) {
        FUZZ_CHECK(dib.width == 3 && dib.height == 1 && dib.colors == 7);
        FUZZ_CHECK(dib.pixels == std::vector<std::uint8_t>(3, 42));
        return 0;
    }
    FUZZ_CHECK(dib.width >= 1 && dib.width <= 8192 && dib.height >= 1 && dib.height <= 8192);
    FUZZ_CHECK(dib.colors >= 1 && dib.colors <= 256);
    FUZZ_CHECK(dib.pixels.size() == static_cast<std::size_t>(dib.width) * static_cast<std::size_t>(dib.height));
    // Every row was in the file.
    FUZZ_CHECK(static_cast<std::size_t>(dib.width) * static_cast<std::size_t>(dib.height) <= size);
    return 0;
}
