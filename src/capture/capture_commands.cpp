/*
 * Builds the capture subsystem's command slice: the main camera menu entry, which runs HV_Control
 * and is bound to Ctrl+Z, followed by the focus commands.
 */
#include "capture/capture_commands.h"

#include "capture/autofocus_loop.h"
#include "capture/exposure.h"
#include "capture/run_guiding.h"

namespace {
}  // namespace

CommandSlice capture_command_slice() {
    // HV_Control installs these hooks again at the start of each run.
    install_guiding_hooks();
    CommandSlice slice{{
        {CM_CAMERA, MenuId::File, 110, "HVK R4 Camera &Interface\tCTL+Z", false, HV_Control, nullptr, "HV_Control",
         "Main Camera Control"},
    }, {{ctrl_key('Z'), CM_CAMERA}}};
    // The focus assistant and autofocus, beside the focus-frame commands.
    for (const CommandEntry& e : focus_commands()) slice.commands.push_back(e);
    return slice;
}
