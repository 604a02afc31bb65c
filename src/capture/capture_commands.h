// The main camera command. This subsystem's slice of the command table.
#pragma once
#include "core/command_table.h"

CommandSlice capture_command_slice();
