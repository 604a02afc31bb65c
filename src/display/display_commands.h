// The picture: pick star and focus frame, undo, copy, the display options, the repaint. This subsystem's slice of the command table.
#pragma once
#include "core/command_table.h"

CommandSlice display_command_slice();
