// Frames from the simulated camera, read through the program's own readout:
// a binned 376 × 290 frame or a full 752 × 580 frame from both fields, with
// stars, sky, noise and hot pixels. The image planes are left as the read left them.
#pragma once
#include <cstdint>
#include <vector>

#include "camera/commands.h"
#include "camera/exposure_call.h"
#include "camera/transport.h"
#include "core/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"

namespace sim_frames {

// A sky that holds still: no mount drift and no hot pixels, so a star stays
// where it was put and nothing else is bright.
inline sim::CameraModel::Params still_sky() {
    sim::CameraModel::Params p;
    p.drift_x_px_per_s = 0;
    p.drift_y_px_per_s = 0;
    p.hot_pixel_count = 0;
    return p;
}

// One read of the exposure in `exposure` into the plane at charimageptr.
inline void read(ReadoutMode mode, int field = 3, int line = 0) {
    ExposureRequest r;
    r.mode = mode;
    r.ms = exposure;
    r.field = field;
    r.line = line;
    r.plane = reinterpret_cast<unsigned short*>(charimageptr);
    read_frame(r);
}

// Reads a full 752 × 580 frame from one exposure: the first field into the
// even rows, then the second into the odd rows.
inline void read_both_fields() {
    read(ReadoutMode::Field, 1, 0);
    read(ReadoutMode::Field, 2, 1);
}

inline std::vector<unsigned short> take(bool full, std::uint64_t seed = 20240611, int exposure_ms = 4000) {
    platform::headless::HeadlessBackend backend;
    sim::CameraModel::Params params;
    params.seed = seed;
    params.hot_pixel_count = 40;
    platform::usb::SimBus bus{params};
    platform::install(&backend);
    platform::install_camera_bus(&bus);
    CollectingUSBHidInfo();
    charimageptr = reinterpret_cast<char*>(image_int);
    imageptr = image_int;
    HV_clearvert();
    HV_wiper();
    exposure = exposure_ms;
    long samples = 376L * 290;
    if (full) {
        read_both_fields();
        samples = 752L * 580;
    } else {
        read(ReadoutMode::Binned);
    }
    std::vector<unsigned short> frame(image_int, image_int + samples);
    release_camera_channel();
    platform::install_camera_bus(nullptr);
    platform::install(nullptr);
    return frame;
}

}  // namespace sim_frames
