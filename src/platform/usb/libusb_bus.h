// The camera interface reached through libusb-1.0: the device is chosen by the
// vendor and product ids the user gives (the program carries no ids of its own).
// Interface 0 of the device is the byte pipe: a command block goes to its bulk
// OUT endpoint, the reply comes back from its bulk IN endpoint.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/camera_channel.h"

namespace platform::usb {

class LibusbContext;

class LibusbBus : public CameraBus {
public:
    LibusbBus(unsigned short vid, unsigned short pid);
    ~LibusbBus() override;

    // Lists the devices with the bus's ids (at most 20, in libusb's order) with
    // their manufacturer and product strings when the device lets us read them.
    // False when libusb cannot be started or cannot list the devices.
    bool Enumerate(std::vector<UsbInterfaceInfo>& found) override;
    // Opens the device named by `which.path` ("usb:BUS:ADDR"), claims interface 0
    // (detaching a kernel driver first) and finds its bulk endpoints.
    // NoPath when the device is gone, CannotOpen when it is there but cannot be
    // used (permissions, claimed by another program, no bulk endpoints).
    std::unique_ptr<CameraChannel> Open(const UsbInterfaceInfo& which, OpenFailure& why) override;

    // Time-outs of one transfer. A read has to cover the largest field (436160
    // bytes) plus a delayed read of up to 65535 ms before the camera answers.
    static constexpr unsigned kReadTimeoutMs = 70000;
    static constexpr unsigned kWriteTimeoutMs = 5000;

    // The libusb error code of the last failure of Enumerate or Open (0 when none).
    int LastError() const { return last_error_; }
    // Why the last Open failed, in words (empty after a success).
    const std::string& LastReason() const { return last_reason_; }

private:
    bool EnsureContext();
    unsigned short vid_, pid_;
    std::shared_ptr<LibusbContext> ctx_;
    int last_error_ = 0;
    std::string last_reason_;
};

// What Open says when another program already uses the camera interface.
inline constexpr const char* kInUseText =
    "the camera interface is in use by another program (the camera program or the INDI driver); "
    "close that one first";

// One program at a time opens a camera interface: Open holds an exclusive lock
// on a file named after the device's bus and address for as long as its
// channel lives. The lock file's path for that device (in $HVK_R4_LOCK_DIR when
// set, else /run/lock, else /tmp):
std::string device_lock_path(int bus, int address);
// Takes the lock without waiting: the open file (>= 0), -2 with `reason` set
// when another process holds it, -1 when no lock file can be made.
int lock_device(int bus, int address, std::string& reason);
// A libusb error of opening or claiming the device, in words.
std::string open_failure_text(int libusb_error);

// "usb:BUS:ADDR" for a device at that bus number and address.
std::string device_path(int bus, int address);
// Parses such a path; false when it is not one.
bool parse_device_path(const std::string& path, int& bus, int& address);

// Parses "VID:PID" (hexadecimal, e.g. "1234:abcd"); false when malformed.
bool parse_ids(const std::string& text, unsigned short& vid, unsigned short& pid);

}  // namespace platform::usb
