// Guiding: the guider camera, training and starting auto-guiding, the internal guide commands. This subsystem's slice of the command table.
#pragma once
#include "core/command_table.h"

CommandSlice guide_command_slice();
