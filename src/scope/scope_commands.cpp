/*
 * Adds the telescope control command to the File menu and decides when it can be chosen.
 */
#include "scope/scope_commands.h"

#include "core/state.h"
#include "scope/scope_state.h"
#include "scope/telescope_dialog.h"

namespace {
// The first member is true whenever telescope is anything but 'n', which stands for no mount.
platform::CommandState CeControl() { return {telescope != 'n', false}; }

}  // namespace

CommandSlice scope_command_slice() {
    return {{
        {CM_TELESCOPE, MenuId::File, 180, "Telescope &Control", true, CmControl, CeControl, "CmControl",
         "Control a LX200 telescope or Autoguider port"},
    }, {}};
}
