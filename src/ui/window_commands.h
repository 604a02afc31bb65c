// The main window's own commands: Exit, the processing history and Help.
#pragma once
#include "core/command_table.h"

void CmExit();
void Info();
void Help_Using();
void Help_About();

CommandSlice window_command_slice();
