// The program-defaults command. This subsystem's slice of the command table.
#pragma once
#include "core/command_table.h"

CommandSlice defaults_command_slice();
