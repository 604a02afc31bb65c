// The camera interface a user names ("sim", or "usb:VID:PID"), as the program
// and the INDI driver both take it.
#pragma once

#include <memory>
#include <string>

#include "platform/camera_channel.h"

namespace platform::usb {

// The simulator (with the program's sky: a moving object and a variable star
// to find), or the USB device with the user's ids. Anything else, plain "usb"
// included, names no device: null, so discovery finds none.
std::unique_ptr<CameraBus> make_camera_bus(const std::string& choice);

}  // namespace platform::usb
