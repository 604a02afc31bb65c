// The File menu's file commands and the FITS details. This subsystem's slice of the command table.
#pragma once
#include "core/command_table.h"

CommandSlice files_command_slice();
