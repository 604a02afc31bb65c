// The program camera's link (see camera.h for the object behind it): discovery
// of its interface on the installed platform::CameraBus (libusb for a real
// camera, the simulator, or a test's own bus; with none the camera is simply
// not present) and the two transfers every command rests on.
#pragma once

#include "camera/camera.h"

// Discovery on the installed bus for the program's camera, with the
// "Camera Found" note when Show_Interface_Details or Debug_Mode is set.
// Returns 1 when an interface was found and opened.
int CollectingUSBHidInfo();

// The program camera ready to use: discovery when it has not been found yet,
// then (when `ask_type_word`) its type word. Not ready, with the reason, when
// there is no camera.
CameraReady camera_ready(bool ask_type_word = true);

// The channel discovery opened for the program's camera (null before a successful discovery).
platform::CameraChannel* camera_channel();
// Closes that channel and returns the link to "not found", so that the next
// camera command runs discovery again. For shutting down before the bus goes
// away; the program itself never closes it.
void release_camera_channel();
