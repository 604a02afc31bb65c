// A slice of the command table: each subsystem lists its own commands (id, menu
// place, text, handler, enabler, hint) and accelerators; the main window
// gathers the slices into the one table that the menus, tool bar, accelerators,
// hints and internal command sends are built from.
#pragma once
#include <vector>

#include "core/command_ids.h"
#include "platform/main_view.h"

enum class MenuId { File, Edit, View, Label, Contrast, Filters, Merging, Histogram, Help, Internal, ToolbarOnly };

struct CommandEntry {
    int id;
    MenuId menu;
    int order;                        // place in its menu, ascending
    const char* text;                 // menu text, "\t" before the shortcut text
    bool separator_after;
    void (*handler)();                // null: not available yet
    platform::CommandState (*enabler)();   // null: always enabled
    const char* function;             // name of the routine behind the command
    const char* hint;                 // status-bar hint and tool tip; "" when none
};

struct CommandSlice {
    std::vector<CommandEntry> commands;
    std::vector<platform::AcceleratorSpec> accelerators;
};

inline platform::KeyStroke ctrl_key(char c) { return platform::KeyStroke{c, true, false, false}; }
inline platform::KeyStroke alt_key(char c) { return platform::KeyStroke{c, false, true, false}; }
