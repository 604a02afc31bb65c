#include "camera/exposure_call.h"

#include <cstring>

#include "camera/camera.h"
#include "camera/commands.h"
#include "camera/frame_assembly.h"
#include "core/state.h"
#include "platform/host.h"

namespace {

constexpr int kReadDelayedCommand = 2;   // the camera waits, then sends
constexpr int kReadNowCommand = 3;       // the camera sends at once
bool before(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) < 0; }

bool delayed_read(const ExposureRequest& r) {
    if (r.delayed >= 0) return r.delayed != 0;
    return camera_times_exposure(r.mode, r.ms);
}

// What a read that did not bring `expected` bytes lacks, in words.
void check_reply(const Camera& cam, long expected, ExposureFrame& f) {
    if (cam.bytes_returned() == static_cast<unsigned long>(expected)) return;
    f.failure = "the camera sent " + std::to_string(cam.bytes_returned()) + " of " + std::to_string(expected) +
                " bytes";
}

// A wait whose check handles messages: the stopping pump sees it as the wait
// in progress (ticks, endticks), idles no later than its deadline and ends it
// on a stop by setting endticks to the last reading of the clock.
void wait_with_check(const ExposureRequest& r, std::uint32_t start, ExposureFrame& f) {
    ExposureWait w(start, start + static_cast<std::uint32_t>(r.ms));
    ticks = start;
    endticks = w.deadline();
    while (before(static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(endticks))) {
        if (r.check(w)) {
            f.stopped = true;
            break;
        }
        ticks = platform::now_ms();
    }
}

// A wait that handles no messages, so it leaves the stopping pump's view
// alone: a frame read inside another exposure's wait keeps that wait's deadline.
void wait_sleeping(Camera& cam, const ExposureRequest& r, std::uint32_t start) {
    const std::uint32_t deadline = start + static_cast<std::uint32_t>(r.ms);
    for (;;) {
        std::uint32_t now = platform::now_ms();
        if (!before(now, deadline)) return;
        if (r.clears == WaitClears::BeforeEachSleep) {
            cam.clear_vertical();
            // The clear may itself run past the deadline (a slow transfer, an error box).
            now = platform::now_ms();
            if (!before(now, deadline)) return;
        }
        if (r.clears == WaitClears::None) {
            platform::sleep_until(deadline);
            continue;
        }
        const std::uint32_t next = now + kClearInterval;
        platform::sleep_until(before(next, deadline) ? next : deadline);
        if (r.clears == WaitClears::AfterEachSleep && before(platform::now_ms(), deadline)) cam.clear_vertical();
    }
}

}  // namespace

bool camera_times_exposure(ReadoutMode mode, int ms) { return mode == ReadoutMode::Binned ? ms < 1000 : ms <= 1000; }

void ExposureWait::restart(std::uint32_t now, std::uint32_t deadline) {
    deadline_ = deadline;
    ticks = now;
    endticks = deadline;
}

ExposureFrame expose(Camera& cam, const ExposureRequest& r) {
    ExposureFrame f;
    f.plane = r.plane;
    if (r.clear != SensorClear::None) cam.clear_vertical();
    if (r.clear == SensorClear::Full) cam.clear_sensor();
    const bool wait = r.started ? r.started() : true;
    f.start = platform::now_ms();
    if (wait && r.wait) {
        if (r.check) wait_with_check(r, f.start, f);
        else wait_sleeping(cam, r, f.start);
    }
    f.end = platform::now_ms();
    return f;
}

ExposureFrame read_frame(Camera& cam, const ExposureRequest& r) {
    ExposureFrame f;
    f.plane = r.plane;
    f.start = platform::now_ms();
    const int command = delayed_read(r) ? kReadDelayedCommand : kReadNowCommand;
    auto* dest = reinterpret_cast<char*>(r.plane);
    switch (r.mode) {
        case ReadoutMode::Binned:
            cam.send(cam.build_read(command, 3, kMainCamera, 0, 0, kFullWidth, kFieldRows, 2, 1, r.ms));
            cam.receive(kBinnedFieldBytes);
            if (dest) std::memcpy(dest, cam.reply(), kBinnedFieldBytes);
            check_reply(cam, kBinnedFieldBytes, f);
            f.width = kFullWidth / 2;
            f.height = kFieldRows;
            break;
        case ReadoutMode::FastHighRes:
        case ReadoutMode::Progressive:
        case ReadoutMode::Interlaced:
        case ReadoutMode::Field: {
            cam.send(cam.build_read(command, r.field, kMainCamera, 0, 0, kFullWidth, kFieldRows, 1, 1, r.ms));
            // The transfer time is measured once per program run, on an exposure
            // long enough for the camera to have finished integrating before
            // the data flows.
            const bool measure = cam.link_ms() == Camera::kLinkNotMeasured && r.ms > 500;
            const std::uint32_t start = platform::now_ms();
            cam.receive(kFullFieldBytes);
            if (measure) cam.set_link_ms(static_cast<int>(platform::now_ms() - start));
            if (r.plane) place_field(cam.reply_bytes(), r.plane, r.line ? 1 : 0);
            check_reply(cam, kFullFieldBytes, f);
            f.width = kFullWidth;
            f.height = kFullHeight;
            break;
        }
        case ReadoutMode::Focus:
        case ReadoutMode::Guide:
            cam.send(cam.build_read(command, r.field, kMainCamera, r.x, r.y, kFocusSize, kFocusSize, 1, 1, r.ms));
            cam.receive(kFocusFrameBytes);
            if (dest) std::memcpy(dest, cam.reply(), kFocusFrameBytes);
            check_reply(cam, kFocusFrameBytes, f);
            if (r.gain != 1) apply_gain(r.plane, kFocusSamples, r.gain);
            f.width = kFocusSize;
            f.height = kFocusSize;
            break;
    }
    f.end = platform::now_ms();
    return f;
}

ExposureFrame take_exposure(Camera& cam, const ExposureRequest& r) {
    const ExposureFrame waited = expose(cam, r);
    if (waited.stopped) return waited;
    ExposureFrame f = read_frame(cam, r);
    f.start = waited.start;
    return f;
}

ExposureFrame read_guider(Camera& cam, unsigned short* plane) {
    ExposureFrame f;
    f.plane = plane;
    f.start = platform::now_ms();
    cam.send(cam.build_read(kReadNowCommand, 3, kGuiderCamera, 0, 0, kGuiderWidth, kGuiderHeight, 1, 1, 0));
    cam.receive(kGuiderFrameBytes);
    check_reply(cam, kGuiderFrameBytes, f);
    if (plane) {
        // The guider sends 8-bit samples; they become the high byte of the plane's 16-bit samples.
        const unsigned char* src = cam.reply_bytes();
        for (long i = 0; i < kGuiderSamplesRead; ++i) plane[i] = static_cast<unsigned short>(src[i] << 8);
    }
    f.width = kGuiderWidth;
    f.height = kGuiderHeight;
    f.end = platform::now_ms();
    return f;
}

void empty_guider(Camera& cam) {
    read_guider(cam, nullptr);
    cam.clear_guider();
    cam.clear_guider();
}

ExposureFrame expose(const ExposureRequest& r) { return expose(camera(), r); }

ExposureFrame read_frame(const ExposureRequest& r) { return read_frame(camera(), r); }

ExposureFrame take_exposure(const ExposureRequest& r) { return take_exposure(camera(), r); }
