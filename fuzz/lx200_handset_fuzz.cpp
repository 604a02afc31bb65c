// The simulated mount's LX200 handset: any bytes from a program on its serial
// line, in pieces with time passing between them. Byte 0 of each piece of
// the input says how long the piece is and how long to wait after it.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "sim/camera_model.h"
#include "sim/lx200.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t now = 1000;
    sim::CameraModel::Params p;
    p.star_count = 10;
    p.hot_pixel_count = 0;
    sim::CameraModel device(p, [&now] { return now; }, [&now](std::uint32_t t) {
        if (static_cast<std::int32_t>(t - now) > 0) now = t;
    });
    sim::Lx200 mount(device);
    mount.Attach(1);
    std::size_t answered = 0;
    mount.SetTrace([&](const std::string& request, const std::string& answer) {
        // Every exchange is one command (or the acknowledge byte), answered briefly.
        FUZZ_CHECK(request == "\x06" || (request.size() >= 2 && request.front() == ':' && request.back() == '#'));
        FUZZ_CHECK(request.size() <= 66);
        FUZZ_CHECK(answer.size() <= 40);
        answered += answer.size();
    });

    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t control = data[i++];
        const std::size_t n = std::min<std::size_t>(control & 0x1F, size - i);
        device.SerialWriteBytes(1, data + i, n);
        i += n;
        now += static_cast<std::uint32_t>(control >> 5) * 700;   // up to ~5 s between pieces
        const sim::Pointing at = device.mount().PointingAt(device.elapsed_ms());
        FUZZ_CHECK(std::isfinite(at.ra_hours) && at.ra_hours >= 0.0 && at.ra_hours < 24.0);
        FUZZ_CHECK(std::isfinite(at.dec_deg) && at.dec_deg >= -90.0 && at.dec_deg <= 90.0);
    }
    // Everything answered is waiting on the port, up to what the port holds.
    FUZZ_CHECK(device.SerialInputPending(1) == std::min(answered, sim::kSerialInputBytes));
    return 0;
}
