// The driver's camera adapter over the camera layer (transport, command set,
// the exposure call, frame assembly); the rest of the driver sees only
// requests and frames.
#include "indi/camera_link.h"

#include <algorithm>
#include <cstring>

#include "camera/commands.h"
#include "camera/exposure_call.h"
#include "camera/readout.h"
#include "camera/transport.h"
#include "core/state.h"
#include "indi/driver_platform.h"
#include "platform/camera_channel.h"
#include "platform/usb/camera_choice.h"
#include "platform/usb/libusb_bus.h"
#include "platform/usb/sim_bus.h"

namespace hvk_indi {

namespace {


bool before(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

// The main plane the readouts fill, as the program binds it.
void bind_main_plane() {
    image.fred3 = &image_int;
    undo.fred3 = &undo_int;
    charimageptr = reinterpret_cast<char*>(image_int);
    intimageptr = image_int;
}

}  // namespace

// ---- StopFlag ----

void StopFlag::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    cv_.notify_all();
}

void StopFlag::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

bool StopFlag::IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
}

bool StopFlag::WaitUntil(std::uint32_t deadline_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!set_) {
        const auto left = static_cast<std::int32_t>(deadline_ms - monotonic_ms());
        if (left <= 0) break;
        cv_.wait_for(lock, std::chrono::milliseconds(left));
    }
    return set_;
}

// ---- Modes ----

ReadoutMode effective_mode(ReadoutMode asked, int ms, int field_transfer_ms) {
    if (asked == ReadoutMode::Progressive && ms < field_transfer_ms) return ReadoutMode::Interlaced;
    return asked;
}

const char* mode_label(ReadoutMode mode) {
    switch (mode) {
        case ReadoutMode::Binned: return "Binned 376 x 290";
        case ReadoutMode::FastHighRes: return "High resolution, fast";
        case ReadoutMode::Progressive: return "High resolution, progressive";
        case ReadoutMode::Interlaced: return "High resolution, interlaced";
    }
    return "";
}

// ---- CameraLink ----

CameraLink::CameraLink() = default;
CameraLink::~CameraLink() { Close(); }

bool CameraLink::Open(const std::string& choice, std::string& why) {
    auto bus = platform::usb::make_camera_bus(choice);
    if (!bus) {
        Close();
        why = "unknown camera interface '" + choice + "' (use sim or usb:VID:PID, the ids in hexadecimal)";
        return false;
    }
    return Open(std::move(bus), choice, why);
}

bool CameraLink::Open(std::unique_ptr<platform::CameraBus> bus, const std::string& choice, std::string& why) {
    Close();
    std::lock_guard<std::mutex> lock(camera_);
    bus_ = std::move(bus);
    platform::install_camera_bus(bus_.get());
    got_hv = 0;
    if (!CollectingUSBHidInfo() || !got_hv) {
        why = "no camera interface found";
        if (auto* usb = dynamic_cast<platform::usb::LibusbBus*>(bus_.get()); usb && !usb->LastReason().empty())
            why += ": " + usb->LastReason();
        else if (choice.rfind("usb", 0) == 0)
            why += " with the ids " + choice.substr(4) + " (is it plugged in? lsusb lists the ids)";
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        bus_.reset();
        return false;
    }
    GetCCDType();
    // One field read at once after a clear measures the link: the progressive
    // mode needs to know how long the first field's transfer keeps the second waiting.
    bind_main_plane();
    ::ExposureRequest measure;
    measure.mode = ::ReadoutMode::Field;
    measure.field = 1;
    measure.delayed = 0;
    measure.wait = false;
    measure.plane = image_int;
    expose(measure);
    const std::uint32_t t0 = monotonic_ms();
    read_frame(measure);
    if (!ReadOk(static_cast<unsigned long>(kFullFieldBytes), why)) {
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        bus_.reset();
        why = "the camera interface does not answer: " + why;
        return false;
    }
    field_ms_ = std::max(1, static_cast<int>(monotonic_ms() - t0));
    download_time = field_ms_;
    open_ = true;
    return true;
}

void CameraLink::Close() {
    std::lock_guard<std::mutex> lock(camera_);
    if (!bus_) return;
    // Leave no relay closed behind us.
    if (open_) {
        Noctlinkcommand = 0;
        NoctlinkWrite();
    }
    release_camera_channel();
    platform::install_camera_bus(nullptr);
    bus_.reset();
    open_ = false;
}

bool CameraLink::ReadOk(unsigned long expected, std::string& why) const {
    if (BytesReturned == expected) return true;
    why = "the camera sent " + std::to_string(BytesReturned) + " of " + std::to_string(expected) + " bytes";
    return false;
}

// Waits for the deadline without the camera lock, clearing the vertical
// registers every ten seconds as the program does. True when stopped.
bool CameraLink::WaitReleased(std::uint32_t deadline, StopFlag& stop) {
    for (;;) {
        const std::uint32_t now = monotonic_ms();
        if (!before(now, deadline)) return stop.IsSet();
        const std::uint32_t next = before(now + kClearInterval, deadline) ? now + kClearInterval : deadline;
        if (stop.WaitUntil(next)) return true;
        if (before(monotonic_ms(), deadline)) {
            std::lock_guard<std::mutex> lock(camera_);
            HV_clearvert();
        }
    }
}

ExposeResult CameraLink::Expose(const ExposureRequest& request, StopFlag& stop, Frame& frame, std::string& why) {
    if (!open_) {
        why = "not connected";
        return ExposeResult::Failed;
    }
    const int ms = request.ms;
    const ReadoutMode mode = effective_mode(request.mode, ms, field_ms_);
    frame.mode_used = mode;
    const bool is_binned = mode == ReadoutMode::Binned;
    // The camera times a short exposure itself: a read command may carry a
    // delay (up to 1000 ms, below 1000 ms for the binned read).
    const bool camera_times = is_binned ? ms < 1000 : ms <= 1000;

    // A request of the exposure call for this mode: the frame goes to the
    // program's image plane; the driver does the waiting itself, without the
    // camera lock, so guide pulses and the filter wheel go on meanwhile.
    auto request_for = [&](int field, int line) {
        ::ExposureRequest r;
        r.mode = is_binned ? ::ReadoutMode::Binned : ::ReadoutMode::Field;
        r.ms = ms;
        r.field = field;
        r.line = line;
        r.delayed = camera_times ? 1 : 0;
        r.plane = image_int;
        r.clear = SensorClear::Full;
        r.wait = false;
        return r;
    };
    // Starts one exposure: clears the sensor; the light counts from here.
    auto start = [&]() {
        std::lock_guard<std::mutex> lock(camera_);
        binned = is_binned ? 1 : 0;
        RZ_binned();
        bind_main_plane();
        const ExposureFrame f = expose(request_for(3, 0));
        EchoCCD();
        return f.start;
    };
    // Reads one field (or the binned frame) after the exposure begun at t0.
    auto read = [&](std::uint32_t t0, int field, int line, bool at_once = false) -> ExposeResult {
        if (!camera_times && !at_once && WaitReleased(t0 + static_cast<std::uint32_t>(ms), stop))
            return ExposeResult::Stopped;
        if (stop.IsSet()) return ExposeResult::Stopped;
        std::lock_guard<std::mutex> lock(camera_);
        bind_main_plane();
        ::ExposureRequest r = request_for(field, line);
        if (at_once) r.delayed = 0;
        read_frame(r);
        const long bytes = is_binned ? kBinnedFieldBytes : kFullFieldBytes;
        return ReadOk(static_cast<unsigned long>(bytes), why) ? ExposeResult::Done : ExposeResult::Failed;
    };

    frame.start_ms = start();
    ExposeResult r = ExposeResult::Done;
    switch (mode) {
        case ReadoutMode::Binned:
            r = read(frame.start_ms, 3, 0);
            break;
        case ReadoutMode::FastHighRes:
            r = read(frame.start_ms, 3, 0);
            if (r == ExposeResult::Done) {
                std::lock_guard<std::mutex> lock(camera_);
                fill_binned(image_int);
                // The interpolation has no row below the last one: it repeats the row above.
                std::memcpy(image_int + (kFullHeight - 1) * kFullWidth, image_int + (kFullHeight - 2) * kFullWidth,
                            kFullWidth * sizeof(unsigned short));
            }
            break;
        case ReadoutMode::Progressive:
            r = read(frame.start_ms, 1, 0);
            if (r == ExposeResult::Done) {
                // The second field of the same exposure, read at once.
                r = read(frame.start_ms, 2, 1, true);
                if (r == ExposeResult::Done) {
                    std::lock_guard<std::mutex> lock(camera_);
                    field_correction();
                }
            }
            break;
        case ReadoutMode::Interlaced:
            r = read(frame.start_ms, 3, 0);
            if (r == ExposeResult::Done) {
                // A second exposure of the same length for the odd rows.
                if (stop.IsSet()) return ExposeResult::Stopped;
                const std::uint32_t t1 = start();
                r = read(t1, 2, 1);
                if (r == ExposeResult::Done) {
                    std::lock_guard<std::mutex> lock(camera_);
                    field_correction();
                }
            }
            break;
    }
    if (r != ExposeResult::Done) return r;
    frame.width = is_binned ? kFullWidth / 2 : kFullWidth;
    frame.height = is_binned ? kFieldRows : kFullHeight;
    frame.pixels.assign(image_int, image_int + static_cast<std::size_t>(frame.width) * frame.height);
    frame.end_ms = monotonic_ms();
    return ExposeResult::Done;
}

ExposeResult CameraLink::ExposeGuider(int ms, StopFlag& stop, Frame& frame, std::string& why) {
    if (!open_) {
        why = "not connected";
        return ExposeResult::Failed;
    }
    {
        std::lock_guard<std::mutex> lock(camera_);
        guider_imageptr = image_guider_int;
        charguiderimageptr = reinterpret_cast<unsigned char*>(image_guider_int);
        guider_trialptr = trial_guider_int;
        guider_darkframeptr = guider_darkframe_int;
        HV_autoguider_clear();
        frame.start_ms = monotonic_ms();
    }
    if (stop.WaitUntil(frame.start_ms + static_cast<std::uint32_t>(ms))) return ExposeResult::Stopped;
    std::lock_guard<std::mutex> lock(camera_);
    HV_autoguider_read();
    if (!ReadOk(static_cast<unsigned long>(kGuiderFrameBytes), why)) return ExposeResult::Failed;
    // The program's guider frame: its noise filter and gain step as set.
    if (guider_use_median) guider_noise_filter(image_guider_int, trial_guider_int);
    if (guider_stretch != 8) apply_gain(image_guider_int, kGuiderSamplesRead, guider_gain_factor(guider_stretch));
    frame.width = kGuiderWidth;
    frame.height = kGuiderHeight;
    frame.pixels.assign(image_guider_int, image_guider_int + kGuiderSamplesRead);
    frame.end_ms = monotonic_ms();
    frame.mode_used = ReadoutMode::Binned;
    return ExposeResult::Done;
}

bool CameraLink::SetRelays(std::uint8_t bits, std::string& why) {
    std::lock_guard<std::mutex> lock(camera_);
    if (!open_) {
        why = "not connected";
        return false;
    }
    Noctlinkcommand = bits;
    NoctlinkWrite();
    if (BytesWritten != 8) {
        why = "the relay command did not reach the camera interface";
        return false;
    }
    return true;
}

bool CameraLink::SelectFilter(int position, std::string& why) {
    std::lock_guard<std::mutex> lock(camera_);
    if (!open_) {
        why = "not connected";
        return false;
    }
    Filterbox_Filter = static_cast<short>(position);
    change_filterbox_filter();
    if (BytesWritten != 12) {
        why = "the filter wheel command did not reach the camera interface";
        return false;
    }
    return true;
}

}  // namespace hvk_indi
