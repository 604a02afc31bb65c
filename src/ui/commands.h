// The one command table, gathered from the subsystems' slices: menus, tool bar,
// accelerators, hints and the internal commands are all built from it.
#pragma once
#include <vector>

#include "core/command_table.h"
#include "platform/main_view.h"

const std::vector<CommandEntry>& command_table();
const CommandEntry* find_command(int id);
// Status-bar hint and tool tip for a command id, "" when it has none.
const char* hint_text(int id);

std::vector<platform::MenuSpec> build_menus();
std::vector<platform::ToolButtonSpec> build_toolbar(bool with_telescope);
const std::vector<platform::AcceleratorSpec>& accelerators();
// 16 × 16 tool-bar picture for a bitmap id (rows of colour letters), or null.
const char* const* toolbar_icon(int bitmap);
