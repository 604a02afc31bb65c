#include "camera/transport.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "platform/camera_channel.h"
#include "platform/host.h"

HidDeviceRecord HidDeviceData[kMaxHidDevices];

namespace {

// The channel in use. When discovery finds several interfaces the later one
// replaces the earlier, which is closed: holding it open would only keep the
// device claimed and make a later discovery fail to open it again.
std::unique_ptr<platform::CameraChannel> g_channel;

// Every opened channel gets the next number; it stands for the handle value in
// the discovery details box.
int g_handles_opened = 0;

// Staging area of a read: the reply is copied into ReportBuffer only as far as
// it arrived, so a failed transfer cannot leave half-written data behind.
unsigned char g_receive[sizeof ReportBuffer];

void copy_text(char* dest, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(dest, text.data(), n);
    dest[n] = '\0';
}

// Major and minor version of the running kernel ("6.1.0-…" gives 6 and 1).
void os_version(int& major, int& minor) {
    major = minor = 0;
    utsname u{};
    if (uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
}

}  // namespace

platform::CameraChannel* camera_channel() { return g_channel.get(); }

void release_camera_channel() {
    g_channel.reset();
    BlockIOHandle = nullptr;
    got_hv = 0;
    OpenUSBinterfaces = 0;
}

int CollectingUSBHidInfo() {
    // A discovery starts from scratch: only interfaces opened by this run count.
    g_channel.reset();
    BlockIOHandle = nullptr;
    std::memset(HidDeviceData, 0, sizeof HidDeviceData);

    std::vector<platform::UsbInterfaceInfo> found;
    platform::CameraBus* bus = platform::camera_bus();
    if (bus && !bus->Enumerate(found)) {
        messages(50, "Could not attach to PnP node");
        return 0;
    }
    // Interfaces in index order; the last one opened is the one used.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.index < b.index; });

    for (const auto& info : found) {
        if (info.index < 0 || info.index >= kMaxHidDevices) continue;
        platform::OpenFailure why = platform::OpenFailure::None;
        std::unique_ptr<platform::CameraChannel> channel = bus->Open(info, why);
        if (!channel) {
            if (why == platform::OpenFailure::NoPath) {
                platform::message_box("Could not find the system name for this HID device", "Error",
                                      platform::Buttons::Ok, platform::Icon::Error);
            } else {
                platform::message_box("Could not open HID device", "Error", platform::Buttons::Ok,
                                      platform::Icon::Error);
            }
            return 0;
        }
        g_channel = std::move(channel);
        ++g_handles_opened;
        BlockIOHandle = g_channel.get();

        HidDeviceRecord& rec = HidDeviceData[info.index];
        rec.VID = info.vid;
        rec.PID = info.pid;
        copy_text(rec.VendorName, sizeof rec.VendorName, info.vendor.empty() ? "- not present -" : info.vendor);
        copy_text(rec.ProductName, sizeof rec.ProductName, info.product);
    }

    if (!BlockIOHandle) {
        messages(50, "USB HVKIO device not found");
        OpenUSBinterfaces = 0;
        got_hv = 0;
        return 0;
    }

    int major = 0, minor = 0;
    os_version(major, minor);
    // The value of 1 belongs to one old system family only; this is not it.
    Win98 = 0;
    if (Show_Interface_Details || Debug_Mode) {
        char text[100];
        std::snprintf(text, sizeof text, "Camera Found, \nHVKIO = %6d\nO/S = %4d.%4d", g_handles_opened, major,
                      minor);
        messages(50, text);
    }
    got_hv = 1;
    OpenUSBinterfaces = 1;
    return 1;
}

int SendBlock() {
    const std::size_t n = static_cast<std::size_t>(std::clamp<long>(ByteCount, 0, sizeof camdata));
    std::size_t written = 0;
    const bool ok = g_channel && g_channel->Write(camdata, n, written);
    BytesWritten = written;
    if (!ok) {
        messages(50, "Could not write HVKIO Output - try rebooting USB device");
        return 0;
    }
    return 1;
}

int ReceiveBlock() {
    const std::size_t n = static_cast<std::size_t>(std::clamp<long>(ByteCount, 0, sizeof ReportBuffer));
    std::size_t got = 0;
    const bool ok = g_channel && g_channel->Read(g_receive, n, got);
    if (!ok) {
        BytesReturned = 0;
        // Without an open channel there is no platform error to report.
        const int code = g_channel ? g_channel->LastError() : 0;
        char text[100];
        std::snprintf(text, sizeof text, "Error %d trying to read HVKIO data from USB\n", code);
        messages(50, text);
        return 0;
    }
    got = std::min(got, n);
    std::memcpy(ReportBuffer, g_receive, got);
    BytesReturned = got;
    return 1;
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    HidDeviceData, g_handles_opened, g_channel};
}  // namespace
