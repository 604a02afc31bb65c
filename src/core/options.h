// Choices made on the command line or in the environment at start-up.
#pragma once
#include <string>

// Which camera interface to use: "sim" or "usb[:VID:PID]" (hexadecimal ids).
// From --camera, else $HVK_R4_CAMERA, else "usb".
extern std::string camera_choice;

// True when text names a camera interface the program understands.
bool valid_camera_choice(const std::string& text);
