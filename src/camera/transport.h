// The USB link to the camera interface: discovery of its interfaces and the two
// transfer primitives every camera command rests on. A command is one
// SendBlock of `camdata`, optionally followed by one ReceiveBlock into
// `ReportBuffer`; `ByteCount` gives the length of each.
//
// The interfaces come from the installed platform::CameraBus (libusb for a real
// camera, the simulator, or a test's own bus). With no bus installed the camera
// is simply not present.
#pragma once

namespace platform {
class CameraChannel;
}

// One interface found during discovery; kept for information only.
struct HidDeviceRecord {
    unsigned short VID;       // vendor id; 0 when the index holds no interface
    char VendorName[256];     // manufacturer string, or "- not present -"
    unsigned short PID;       // product id
    char ProductName[256];    // product string
};

constexpr int kMaxHidDevices = 20;
extern HidDeviceRecord HidDeviceData[kMaxHidDevices];  // one record per interface index

// Finds and opens the camera interface. With several, the one at the highest
// index is used. Sets got_hv and OpenUSBinterfaces to 1 on success; shows the
// discovery messages. Returns 1 when an interface was found and opened.
int CollectingUSBHidInfo();

// Writes the first ByteCount bytes of camdata (at most 64) as one transfer and
// sets BytesWritten. Returns 1, or 0 after showing the write failure message.
int SendBlock();

// Reads ByteCount bytes (at most the size of ReportBuffer) into the start of
// ReportBuffer as one transfer and sets BytesReturned. Only the bytes actually
// received are replaced; a failed read changes nothing. Returns 1, or 0 after
// showing the read failure message with the platform's error code.
int ReceiveBlock();

// The channel discovery opened (null before a successful discovery).
platform::CameraChannel* camera_channel();
// Closes that channel and returns the link to "not found" (got_hv and
// OpenUSBinterfaces 0), so that the next camera command runs discovery again.
// For shutting down before the bus goes away; the system itself never closes it.
void release_camera_channel();
