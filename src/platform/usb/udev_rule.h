// The udev rule that lets a user without root open the camera interface.
#pragma once
#include <string>

namespace platform::usb {

// For "VID:PID" (each exactly four hexadecimal digits, either case) sets `rule`
// to the rule line matching that device, ids in lower case as sysfs shows
// them, and returns true; returns false for anything else.
bool udev_rule(const std::string& ids, std::string& rule);

}  // namespace platform::usb
