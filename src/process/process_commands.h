// Contrast, filters and merging, and the maximum palette stretch. This subsystem's slice of the command table.
#pragma once
#include "core/command_table.h"

CommandSlice process_command_slice();
