// The camera interface as a byte pipe: discovery of its USB interfaces, and one
// open channel on which a command block is written and a reply read, each as one
// transfer. Back ends: libusb (a real device) and the simulator.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct UsbInterfaceInfo {
    int index = 0;                  // 0 … 19
    unsigned short vid = 0, pid = 0;
    std::string vendor;             // manufacturer string, empty when not present
    std::string product;            // product string, empty when not present
    std::string path;               // the host's name for the interface
};

class CameraChannel {
public:
    virtual ~CameraChannel() = default;
    // Writes n bytes as one transfer; `written` gets the count written.
    virtual bool Write(const unsigned char* data, std::size_t n, std::size_t& written) = 0;
    // Reads up to n bytes as one transfer into data; `got` gets the count read.
    virtual bool Read(unsigned char* data, std::size_t n, std::size_t& got) = 0;
    // The platform's error code of the last failed transfer.
    virtual int LastError() const = 0;
    virtual const UsbInterfaceInfo& Info() const = 0;
};

enum class OpenFailure { None, NoPath, CannotOpen };

class CameraBus {
public:
    virtual ~CameraBus() = default;
    // Lists the camera interfaces present (at most 20, by index). False when
    // the enumeration cannot be started at all.
    virtual bool Enumerate(std::vector<UsbInterfaceInfo>& found) = 0;
    // Opens one listed interface; null with the reason when it cannot.
    virtual std::unique_ptr<CameraChannel> Open(const UsbInterfaceInfo& which, OpenFailure& why) = 0;
};

// The bus the camera code uses (not owned); the program installs one at start-up.
void install_camera_bus(CameraBus* bus);
CameraBus* camera_bus();

}  // namespace platform
