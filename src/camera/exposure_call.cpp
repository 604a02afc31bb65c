#include "camera/exposure_call.h"

#include <cstring>

#include "camera/commands.h"
#include "camera/readout.h"
#include "camera/transport.h"
#include "core/messages.h"
#include "core/state.h"
#include "platform/host.h"

namespace {

constexpr int kReadDelayedCommand = 2;   // the camera waits, then sends
constexpr int kReadNowCommand = 3;       // the camera sends at once
constexpr int kNotMeasured = 3000;       // download_time before the first measurement

bool before(std::uint32_t now, std::uint32_t deadline) { return static_cast<std::int32_t>(now - deadline) < 0; }

bool delayed_read(const ExposureRequest& r) {
    if (r.delayed >= 0) return r.delayed != 0;
    return r.mode == ReadoutMode::Binned ? r.ms < 1000 : r.ms <= 1000;
}

void send_and_receive(long reply) {
    SendBlock();
    ByteCount = reply;
    ReceiveBlock();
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
        ticks = timeGetTime();
    }
}

// A wait that handles no messages, so it leaves the stopping pump's view
// alone: a frame read inside another exposure's wait keeps that wait's deadline.
void wait_sleeping(const ExposureRequest& r, std::uint32_t start) {
    const std::uint32_t deadline = start + static_cast<std::uint32_t>(r.ms);
    for (;;) {
        std::uint32_t now = timeGetTime();
        if (!before(now, deadline)) return;
        if (r.clears == WaitClears::BeforeEachSleep) {
            HV_clearvert();
            // The clear may itself run past the deadline (a slow transfer, an error box).
            now = timeGetTime();
            if (!before(now, deadline)) return;
        }
        if (r.clears == WaitClears::None) {
            platform::sleep_until(deadline);
            continue;
        }
        const std::uint32_t next = now + kClearInterval;
        platform::sleep_until(before(next, deadline) ? next : deadline);
        if (r.clears == WaitClears::AfterEachSleep && before(timeGetTime(), deadline)) HV_clearvert();
    }
}

}  // namespace

void ExposureWait::restart(std::uint32_t now, std::uint32_t deadline) {
    deadline_ = deadline;
    ticks = now;
    endticks = deadline;
}

ExposureFrame expose(const ExposureRequest& r) {
    ExposureFrame f;
    f.plane = r.plane;
    if (r.clear != SensorClear::None) HV_clearvert();
    if (r.clear == SensorClear::Full) HV_wiper();
    const bool wait = r.started ? r.started() : true;
    f.start = timeGetTime();
    if (wait && r.wait) {
        if (r.check) wait_with_check(r, f.start, f);
        else wait_sleeping(r, f.start);
    }
    f.end = timeGetTime();
    return f;
}

ExposureFrame read_frame(const ExposureRequest& r) {
    ExposureFrame f;
    f.plane = r.plane;
    f.start = timeGetTime();
    const int command = delayed_read(r) ? kReadDelayedCommand : kReadNowCommand;
    auto* dest = reinterpret_cast<char*>(r.plane);
    switch (r.mode) {
        case ReadoutMode::Binned:
            build_read_command(command, 3, kMainCamera, 0, 0, kFullWidth, kFieldRows, 2, 1, r.ms);
            send_and_receive(kBinnedFieldBytes);
            if (dest) std::memcpy(dest, ReportBuffer, kBinnedFieldBytes);
            f.width = kFullWidth / 2;
            f.height = kFieldRows;
            break;
        case ReadoutMode::Field: {
            build_read_command(command, r.field, kMainCamera, 0, 0, kFullWidth, kFieldRows, 1, 1, r.ms);
            SendBlock();
            ByteCount = kFullFieldBytes;
            // The transfer time is measured once per program run, on an exposure
            // long enough for the camera to have finished integrating before
            // the data flows.
            const bool measure = download_time == kNotMeasured && r.ms > 500;
            const std::uint32_t start = timeGetTime();
            ReceiveBlock();
            if (measure) download_time = static_cast<int>(timeGetTime() - start);
            if (r.plane) place_field(reinterpret_cast<const unsigned char*>(ReportBuffer), r.plane, r.line ? 1 : 0);
            f.width = kFullWidth;
            f.height = kFullHeight;
            break;
        }
        case ReadoutMode::Focus:
        case ReadoutMode::Guide:
            build_read_command(command, r.field, kMainCamera, r.x, r.y, kFocusSize, kFocusSize, 1, 1, r.ms);
            send_and_receive(kFocusFrameBytes);
            if (dest) std::memcpy(dest, ReportBuffer, kFocusFrameBytes);
            if (r.gain != 1) apply_gain(r.plane, kFocusSamples, r.gain);
            f.width = kFocusSize;
            f.height = kFocusSize;
            break;
    }
    f.end = timeGetTime();
    return f;
}

ExposureFrame take_exposure(const ExposureRequest& r) {
    const ExposureFrame waited = expose(r);
    if (waited.stopped) return waited;
    ExposureFrame f = read_frame(r);
    f.start = waited.start;
    return f;
}
