/*
 * Gives the command table one File-menu entry that runs CmINI, with an empty second list.
 */
#include "defaults/defaults_commands.h"

#include "defaults/defaults_command.h"

namespace {
}  // namespace

CommandSlice defaults_command_slice() {
    return {{
        {CM_DEFAULTS, MenuId::File, 100, "Set Program Defa&ults", false, CmINI, nullptr, "CmINI",
         "View and change most program variables"},
    }, {}};
}
