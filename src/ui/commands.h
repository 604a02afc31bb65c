// The one command table: menus, tool bar, accelerators, hints and the internal
// commands are all built from it.
#pragma once
#include <vector>

#include "platform/main_view.h"

class TNoct_rz4Window;

enum class MenuId { File, Edit, View, Label, Contrast, Filters, Merging, Histogram, Help, Internal, ToolbarOnly };

struct CommandEntry {
    int id;
    MenuId menu;
    const char* text;                 // menu text, "\t" before the shortcut text
    bool separator_after;
    void (TNoct_rz4Window::*handler)();                            // null: not available yet
    platform::CommandState (TNoct_rz4Window::*enabler)() const;   // null: always enabled
    const char* function;             // name of the routine behind the command
};

constexpr int CM_VERTICAL_SMOOTHING = 127;   // "&Vertical Smoothing"
constexpr int CM_EXIT = 24310;

const std::vector<CommandEntry>& command_table();
const CommandEntry* find_command(int id);
// Status-bar hint for a command id, "" when it has none.
const char* hint_text(int id);

std::vector<platform::MenuSpec> build_menus();
std::vector<platform::ToolButtonSpec> build_toolbar(bool with_telescope);
const std::vector<platform::AcceleratorSpec>& accelerators();
// 16 × 16 tool-bar picture for a bitmap id (rows of colour letters), or null.
const char* const* toolbar_icon(int bitmap);
