/*
 * Stores the one installed camera bus pointer, not owned; it is null until a bus is installed.
 */
#include "platform/camera_channel.h"

namespace platform {

namespace {
CameraBus* g_bus = nullptr;
}

void install_camera_bus(CameraBus* bus) { g_bus = bus; }
CameraBus* camera_bus() { return g_bus; }

}  // namespace platform
