// The driver's camera adapter over the camera layer (transport, command set,
// the exposure call, frame assembly); the rest of the driver sees only
// requests and frames.
#include "indi/camera_link.h"

#include <algorithm>
#include <cstring>

#include "camera/commands.h"
#include "camera/readout.h"
#include "camera/readout_modes.h"
#include "camera/vertical_smoothing.h"
#include "core/planes.h"
#include "core/state.h"
#include "indi/driver_platform.h"
#include "platform/camera_channel.h"
#include "platform/host.h"
#include "platform/usb/camera_choice.h"
#include "platform/usb/libusb_bus.h"
#include "platform/usb/sim_bus.h"

namespace hvk_indi {

namespace {

// Orders 32-bit millisecond counts across the wrap by reading the difference as signed, e.g.
// before(0xFFFFFFF0, 0x10) is true because 0xFFFFFFF0 − 0x10 reads as −32. This holds while the
// two times are less than 2³¹ ms apart.
bool before(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

// The camera's notes become the platform's boxes, which the driver hands to its clients.
void show_note(const CameraNote& note) {
    // An error note gets the error title and icon; any other note gets the plain title and no
    // icon.
    platform::message_box(note.text, note.error ? "Error" : "HVK_R4", platform::Buttons::Ok,
                          note.error ? platform::Icon::Error : platform::Icon::None);
}

}  // namespace

// ---- StopFlag ----

void StopFlag::Set() {
    {
        // The flag is set under the mutex so that a waiter cannot miss it between checking set_
        // and starting to wait. The waiters are woken only after the lock is released.
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    cv_.notify_all();
}

// Clearing wakes no one, because a waiter returns only when the flag is set or its deadline
// passes.
void StopFlag::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

bool StopFlag::IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
}

// Recomputes the time left after every wake, so spurious wakeups are absorbed. A deadline already
// past, including one just behind across the 32-bit wrap, returns at once. The result is the flag
// itself, true only when a stop was set.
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

const char* mode_label(ReadoutMode mode) {
    // The four modes offered to clients get labels; any other mode, such as Field, gets an empty
    // one.
    switch (mode) {
        case ReadoutMode::Binned: return "Binned 376 x 290";
        case ReadoutMode::FastHighRes: return "High resolution, fast";
        case ReadoutMode::Progressive: return "High resolution, progressive";
        case ReadoutMode::Interlaced: return "High resolution, interlaced";
        default: return "";
    }
}

// ---- CameraLink ----

CameraLink::CameraLink()
    : plane_(kPlaneSamples), work_(kPlaneSamples), guider_(kGuiderSamples), guider_work_(kGuiderSamples) {
    camera_.set_notes(show_note);
}

// Destroying the link closes it, which also resets the relays when the link was open.
CameraLink::~CameraLink() { Close(); }

bool CameraLink::Open(const std::string& choice, std::string& why) {
    auto bus = platform::usb::make_camera_bus(choice);
    if (!bus) {
        // An unknown interface still closes any earlier link, so a failed Open never leaves an old
        // camera connected.
        Close();
        why = "unknown camera interface '" + choice + "' (use sim or usb:VID:PID, the ids in hexadecimal)";
        return false;
    }
    return Open(std::move(bus), choice, why);
}

bool CameraLink::Open(std::unique_ptr<platform::CameraBus> bus, const std::string& choice, std::string& why) {
    // Close runs before lock_ is taken because Close takes the same std::mutex itself, and locking
    // it twice would deadlock.
    Close();
    std::lock_guard<std::mutex> lock(lock_);
    bus_ = std::move(bus);
    if (!camera_.discover(bus_.get(), Show_Interface_Details || Debug_Mode)) {
        why = "no camera interface found";
        // Only a libusb bus can report its own reason. Otherwise a choice starting with "usb" has
        // its ids after the "usb:" prefix (substr(4)) quoted back.
        if (auto* usb = dynamic_cast<platform::usb::LibusbBus*>(bus_.get()); usb && !usb->LastReason().empty())
            why += ": " + usb->LastReason();
        else if (choice.rfind("usb", 0) == 0)
            why += " with the ids " + choice.substr(4) + " (is it plugged in? lsusb lists the ids)";
        // Every failure drops both the camera and the bus and leaves open_ false, so later calls
        // answer "not connected".
        camera_.release();
        bus_.reset();
        return false;
    }
    camera_.ask_type_word(Debug_Mode != 0);
    // One field read at once after a clear measures the link: the progressive
    // mode needs to know how long the first field's transfer keeps the second waiting.
    ExposureRequest measure;
    measure.mode = ReadoutMode::Field;
    measure.field = 1;
    measure.delayed = 0;
    measure.wait = false;
    measure.plane = plane_.data();
    expose(camera_, measure);
    // The clock starts after expose returns, so the figure measures the frame transfer of
    // read_frame alone.
    const std::uint32_t t0 = monotonic_ms();
    const ExposureFrame f = read_frame(camera_, measure);
    if (!f.failure.empty()) {
        camera_.release();
        bus_.reset();
        why = "the camera interface does not answer: " + f.failure;
        return false;
    }
    // At least 1 ms, so a very fast link never records zero; mode_for_exposure later chooses modes
    // from this figure.
    camera_.set_link_ms(std::max(1, static_cast<int>(monotonic_ms() - t0)));
    open_ = true;
    return true;
}

void CameraLink::Close() {
    std::lock_guard<std::mutex> lock(lock_);
    // Closing a link that has no bus does nothing, so Close can run repeatedly from Open and the
    // destructor.
    if (!bus_) return;
    // Leave no relay closed behind us.
    if (open_) camera_.set_relays(0);
    camera_.release();
    bus_.reset();
    open_ = false;
}

// Waits for the deadline without the camera lock, clearing the vertical
// registers every ten seconds as the program does. True when stopped.
bool CameraLink::WaitReleased(std::uint32_t deadline, StopFlag& stop) {
    // Waits in steps ending at the earlier of now + kClearInterval and the deadline. With a 10 s
    // interval, a 25 s wait clears at 10 s and 20 s and then waits the last 5 s.
    for (;;) {
        const std::uint32_t now = monotonic_ms();
        // Once the deadline is reached the stop flag decides the result, so a stop arriving at the
        // very end still counts.
        if (!before(now, deadline)) return stop.IsSet();
        const std::uint32_t next = before(now + kClearInterval, deadline) ? now + kClearInterval : deadline;
        if (stop.WaitUntil(next)) return true;
        // No clear is sent when the step ended at the deadline. The lock is held only for the
        // clear itself, so other camera commands can run during the wait.
        if (before(monotonic_ms(), deadline)) {
            std::lock_guard<std::mutex> lock(lock_);
            camera_.clear_vertical();
        }
    }
}

void CameraLink::CorrectFields(unsigned short* plane) {
    // Called back by read_mode with the assembled plane; nothing is done unless apply_correction
    // is set.
    if (!apply_correction) return;
    if (mild_correction) {
        correct_variation(plane);
        return;
    }
    // The full-size plane is copied to work_, so the smoothing reads unchanged samples while it
    // writes into the plane.
    std::copy(plane, plane + kFullWidth * kFullHeight, work_.begin());
    // The flag flips on every call, so successive frames alternate the neighbour row that the
    // smoothing uses.
    smooth_with_row_below_ = !smooth_with_row_below_;
    smooth_rows(plane, work_.data(), kFullWidth, kFullHeight, has_label_band(plane) ? 10 : 0, smooth_with_row_below_);
}

// Runs one exposure in three stages. The sensor is cleared under the lock, the exposure time
// passes with the lock released, and read_mode reads the frame under the lock. Pixels are copied
// out of plane_, which the next call reuses.
ExposeResult CameraLink::Expose(const ExposureRequest& request, StopFlag& stop, Frame& frame, std::string& why) {
    if (!open_) {
        why = "not connected";
        return ExposeResult::Failed;
    }
    const int ms = request.ms;
    // The mode used can differ from the one asked for, since it depends on the time and on the
    // link speed measured at Open; the frame reports it.
    const ReadoutMode mode = mode_for_exposure(request.mode, ms, camera_.link_ms());
    frame.mode_used = mode;
    // The camera times a short exposure itself: its read command carries the delay.
    const bool camera_times = camera_times_exposure(mode == ReadoutMode::Binned ? mode : ReadoutMode::Field, ms);

    // Starts one exposure: clears the sensor; the light counts from here.
    auto start = [&]() {
        std::lock_guard<std::mutex> lock(lock_);
        ExposureRequest r;
        r.clear = SensorClear::Full;
        r.wait = false;
        const ExposureFrame f = expose(camera_, r);
        camera_.echo();
        return f.start;
    };
    // The driver does the waiting itself, without the camera lock, so guide
    // pulses and the filter wheel go on meanwhile. True when stopped.
    auto wait = [&](std::uint32_t t0) {
        // When the camera times the exposure, the driver does not wait at all; in both cases a
        // stop already set is reported as stopped.
        if (!camera_times && WaitReleased(t0 + static_cast<std::uint32_t>(ms), stop)) return true;
        return stop.IsSet();
    };

    frame.start_ms = start();
    if (wait(frame.start_ms)) return ExposeResult::Stopped;

    // The lock is held through the readout except inside second_exposure, which releases it for
    // its wait and retakes it before read_mode continues. A unique_lock allows this.
    std::unique_lock<std::mutex> lock(lock_);
    ModeReadout r;
    r.mode = mode;
    r.ms = ms;
    r.plane = plane_.data();
    r.second_field_now = true;
    r.repeat_last_row = true;
    r.stop_at_failure = true;
    // read_mode goes on to the next field only while no stop is set.
    r.between_fields = [&] { return !stop.IsSet(); };
    r.second_exposure = [&] {
        const std::uint32_t t1 = platform::now_ms();
        camera_.echo();
        lock.unlock();
        const bool stopped = wait(t1);
        lock.lock();
        return !stopped;
    };
    r.correct_fields = [this](unsigned short* plane) { CorrectFields(plane); };
    const ModeFrame read = read_mode(camera_, r);
    // A stop reported by the readout takes precedence over an incomplete frame.
    if (read.stopped) return ExposeResult::Stopped;
    if (!read.complete) {
        why = read.failure;
        return ExposeResult::Failed;
    }
    frame.width = read.width;
    frame.height = read.height;
    // Only width × height samples are copied. A 376 × 290 binned frame, for example, copies 109040
    // of plane_'s samples.
    frame.pixels.assign(plane_.begin(), plane_.begin() + static_cast<std::ptrdiff_t>(frame.width) * frame.height);
    frame.end_ms = monotonic_ms();
    return ExposeResult::Done;
}

// Empties the guider under the lock, waits the exposure on the stop flag without the lock and
// without clears, then reads into guider_ under the lock.
ExposeResult CameraLink::ExposeGuider(int ms, StopFlag& stop, Frame& frame, std::string& why) {
    if (!open_) {
        why = "not connected";
        return ExposeResult::Failed;
    }
    {
        std::lock_guard<std::mutex> lock(lock_);
        empty_guider(camera_);
        frame.start_ms = monotonic_ms();
    }
    if (stop.WaitUntil(frame.start_ms + static_cast<std::uint32_t>(ms))) return ExposeResult::Stopped;
    std::lock_guard<std::mutex> lock(lock_);
    const ExposureFrame f = read_guider(camera_, guider_.data());
    if (!f.failure.empty()) {
        why = f.failure;
        return ExposeResult::Failed;
    }
    // The program's guider frame: its noise filter and gain step as set.
    if (guider_use_median) guider_noise_filter(guider_.data(), guider_work_.data());
    if (guider_stretch != 8) apply_gain(guider_.data(), kGuiderSamplesRead, guider_gain_factor(guider_stretch));
    frame.width = kGuiderWidth;
    frame.height = kGuiderHeight;
    frame.pixels.assign(guider_.begin(), guider_.begin() + kGuiderSamplesRead);
    frame.end_ms = monotonic_ms();
    // Guider frames are always reported as Binned.
    frame.mode_used = ReadoutMode::Binned;
    return ExposeResult::Done;
}

bool CameraLink::SetRelays(std::uint8_t bits, std::string& why) {
    // Here open_ is checked under the lock. Success is judged only by the byte count the camera
    // layer reports, which must be 8 for the relay command.
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) {
        why = "not connected";
        return false;
    }
    camera_.set_relays(bits);
    if (camera_.bytes_written() != 8) {
        why = "the relay command did not reach the camera interface";
        return false;
    }
    return true;
}

bool CameraLink::SelectFilter(int position, std::string& why) {
    std::lock_guard<std::mutex> lock(lock_);
    if (!open_) {
        why = "not connected";
        return false;
    }
    // The wheel is driven through filter_wheel_comport, and the command counts as sent only when
    // 12 bytes were written.
    camera_.move_filter_wheel(filter_wheel_comport, position);
    if (camera_.bytes_written() != 12) {
        why = "the filter wheel command did not reach the camera interface";
        return false;
    }
    return true;
}

// Averages bin × bin blocks, rounding half up by adding n/2 before dividing. With bin 2 and
// samples 1, 2, 2, 2, the result is (7 + 2) / 4 = 2. Columns and rows that do not fill a whole
// block are dropped. The 32-bit sum holds for bins up to 256.
Frame bin_frame(const Frame& frame, int bin) {
    if (bin <= 1) return frame;
    // The copy keeps the frame's other fields, such as its times and mode, while its size and
    // pixels are replaced.
    Frame out = frame;
    out.width = frame.width / bin;
    out.height = frame.height / bin;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    const std::uint32_t n = static_cast<std::uint32_t>(bin * bin);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            std::uint32_t sum = 0;
            for (int dy = 0; dy < bin; ++dy) {
                const std::uint16_t* row =
                    &frame.pixels[static_cast<std::size_t>(y * bin + dy) * static_cast<std::size_t>(frame.width)];
                for (int dx = 0; dx < bin; ++dx) sum += row[x * bin + dx];
            }
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint16_t>((sum + n / 2) / n);
        }
    }
    return out;
}

}  // namespace hvk_indi
