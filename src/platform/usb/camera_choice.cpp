/*
 * Turns the user's choice into a camera bus: "sim" gives the simulator with a moving object and a
 * variable star, "usb:" with valid ids gives a libusb bus, anything else null.
 */
#include "platform/usb/camera_choice.h"

#include "platform/usb/libusb_bus.h"
#include "platform/usb/sim_bus.h"

namespace platform::usb {

std::unique_ptr<CameraBus> make_camera_bus(const std::string& choice) {
    if (choice == "sim") {
        sim::CameraModel::Params sky;
        sky.moving_object = true;
        sky.variable_star = true;
        return std::make_unique<SimBus>(sky);
    }
    unsigned short vid = 0, pid = 0;
    if (choice.rfind("usb:", 0) == 0 && parse_ids(choice.substr(4), vid, pid)) return std::make_unique<LibusbBus>(vid, pid);
    return nullptr;
}

}  // namespace platform::usb
