/*
 * Holds the program's camera connection and its byte traffic. A discovery lists the USB interfaces
 * through the platform bus, opens them in index order, records each one's ids and names, and keeps
 * only the last channel. send and receive then move command and reply bytes through that channel,
 * limited to the buffer sizes, and report failures as notes to the listener when there is one.
 * Free functions direct the program's calls to one process-wide instance, and a reset hook returns
 * that instance to its starting values.
 */
#include "camera/transport.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/state.h"
#include "core/state_reset.h"
#include "platform/camera_channel.h"

namespace {

void copy_text(char* dest, std::size_t size, const std::string& text) {
    // size must be at least 1. Longer text is cut and always terminated: with size 4, "abcdef"
    // becomes "abc".
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

// Major and minor version of the running kernel ("6.1.0-…" gives 6 and 1).
void os_version(int& major, int& minor) {
    major = minor = 0;
    utsname u{};
    // If uname fails or the release does not start with digits, the values stay 0; "6" alone gives
    // 6 and 0.
    if (uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
}

}  // namespace

Camera::Camera()
    : reply_(std::make_unique<char[]>(kReceiveBytes)), staging_(std::make_unique<unsigned char[]>(kReceiveBytes)) {}

Camera::~Camera() = default;

Camera& camera() {
    // Built on the first call and shared by every caller after that.
    static Camera the_camera;
    return the_camera;
}

void Camera::note(std::string text, bool error) {
    if (notes_) notes_(CameraNote{std::move(text), error});
}

void Camera::release() {
    channel_.reset();
    found_ = false;
}

bool Camera::discover(platform::CameraBus* bus, bool details) {
    // A discovery starts from scratch: only interfaces opened by this run count.
    channel_.reset();
    std::memset(devices_, 0, sizeof devices_);

    std::vector<platform::UsbInterfaceInfo> found;
    // A null bus skips enumeration, so the list stays empty and the call ends with "not found".
    if (bus && !bus->Enumerate(found)) {
        note("Could not attach to PnP node");
        return false;
    }
    // Interfaces in index order; the last one opened is the one used. When
    // there are several the later one replaces the earlier, which is closed:
    // holding it open would only keep the device claimed and make a later
    // discovery fail to open it again.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.index < b.index; });

    for (const auto& info : found) {
        // Indices outside 0 … kMaxHidDevices − 1 are skipped, which keeps the devices_ lookup
        // below in range.
        if (info.index < 0 || info.index >= kMaxHidDevices) continue;
        platform::OpenFailure why = platform::OpenFailure::None;
        std::unique_ptr<platform::CameraChannel> channel = bus->Open(info, why);
        if (!channel) {
            note(why == platform::OpenFailure::NoPath ? "Could not find the system name for this HID device"
                                                      : "Could not open HID device",
                 true);
            // The first interface that fails to open ends the discovery, even when an earlier one
            // is already open.
            return false;
        }
        // Assigning to the unique_ptr destroys the channel it held before.
        channel_ = std::move(channel);
        // discover never clears this counter; only reset_state does, so it keeps counting across
        // discoveries.
        ++handles_opened_;

        HidDeviceRecord& rec = devices_[info.index];
        rec.VID = info.vid;
        rec.PID = info.pid;
        copy_text(rec.VendorName, sizeof rec.VendorName, info.vendor.empty() ? "- not present -" : info.vendor);
        copy_text(rec.ProductName, sizeof rec.ProductName, info.product);
    }

    if (!channel_) {
        note("USB HVKIO device not found");
        found_ = false;
        return false;
    }

    if (details) {
        int major = 0, minor = 0;
        os_version(major, minor);
        char text[100];
        std::snprintf(text, sizeof text, "Camera Found, \nHVKIO = %6d\nO/S = %4d.%4d", handles_opened_, major, minor);
        note(text);
    }
    found_ = true;
    return true;
}

CameraReady Camera::ensure_found(platform::CameraBus* bus, bool details, bool ask_type, bool say_type) {
    // Once a camera is found there is no further discovery until release or reset_state clears
    // found_.
    if (found_) return {true, {}};
    if (!discover(bus, details)) return {false, "Sorry, No camera found on USB"};
    if (ask_type) ask_type_word(say_type);
    return {true, {}};
}

bool Camera::send(long count) {
    byte_count_ = count;
    // byte_count_ keeps the count as asked, but the write is limited to 0 … kCommandBytes, so a
    // negative count writes nothing.
    const std::size_t n = static_cast<std::size_t>(std::clamp<long>(count, 0, kCommandBytes));
    std::size_t written = 0;
    const bool ok = channel_ && channel_->Write(command_, n, written);
    bytes_written_ = written;
    if (!ok) {
        note("Could not write HVKIO Output - try rebooting USB device");
        return false;
    }
    return true;
}

bool Camera::receive(long count) {
    byte_count_ = count;
    const std::size_t n = static_cast<std::size_t>(std::clamp<long>(count, 0, kReceiveBytes));
    std::size_t got = 0;
    const bool ok = channel_ && channel_->Read(staging_.get(), n, got);
    if (!ok) {
        bytes_returned_ = 0;
        // Without an open channel there is no platform error to report.
        const int code = channel_ ? channel_->LastError() : 0;
        char text[100];
        std::snprintf(text, sizeof text, "Error %d trying to read HVKIO data from USB\n", code);
        note(text);
        return false;
    }
    // Reading into staging_ means a failed read leaves reply_ unchanged. got is capped at n so
    // that the copy never goes past the request.
    got = std::min(got, n);
    std::memcpy(reply_.get(), staging_.get(), got);
    bytes_returned_ = got;
    return true;
}

// ---- The program's camera ----

int CollectingUSBHidInfo() {
    return camera().discover(platform::camera_bus(), Show_Interface_Details || Debug_Mode) ? 1 : 0;
}

CameraReady camera_ready(bool ask_type_word) {
    return camera().ensure_found(platform::camera_bus(), Show_Interface_Details || Debug_Mode, ask_type_word,
                                 Debug_Mode != 0);
}

platform::CameraChannel* camera_channel() { return camera().channel(); }

void release_camera_channel() { camera().release(); }

void Camera::reset_state() {
    (void)channel_.release();
    for (HidDeviceRecord& d : devices_) d = HidDeviceRecord{};
    found_ = false;
    handles_opened_ = 0;
    type_word_ = 0;
    link_ms_ = kLinkNotMeasured;
    byte_count_ = 0;
    bytes_written_ = 0;
    bytes_returned_ = 0;
    std::memset(command_, 0, sizeof command_);
}

namespace {
// The program's camera starts afresh at every reset_program_state().
const OnStateReset kReset{[] { camera().reset_state(); }};
}  // namespace
