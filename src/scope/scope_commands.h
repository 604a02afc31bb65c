// The telescope control command. This subsystem's slice of the command table.
#pragma once
#include "core/command_table.h"

CommandSlice scope_command_slice();
