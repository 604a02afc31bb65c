#include "capture/capture_commands.h"

#include "capture/exposure.h"

namespace {
}  // namespace

CommandSlice capture_command_slice() {
    install_guiding_hooks();
    return {{
        {CM_CAMERA, MenuId::File, 110, "HVK R4 Camera &Interface\tCTL+Z", false, HV_Control, nullptr, "HV_Control",
         "Main Camera Control"},
    }, {{ctrl_key('Z'), CM_CAMERA}}};
}
