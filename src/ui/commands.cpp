/*
 * Builds one command table by calling each subsystem's slice function once, appending their
 * commands and accelerators, and then stable-sorting the commands by their order key. The menus,
 * lookups and hints all read that one cached table. build_menus walks a fixed list of menu-bar
 * titles and picks out each title's entries, find_command scans it by id, and hint_text turns a
 * missing hint into an empty string. The tool bar comes from a fixed button list, with the
 * telescope button added last only on request, and each button is paired with its picture from
 * toolbar_icon.
 */
#include "ui/commands.h"

#include <algorithm>

#include "analysis/analysis_commands.h"
#include "capture/capture_commands.h"
#include "core/command_ids.h"
#include "defaults/defaults_commands.h"
#include "display/display_commands.h"
#include "files/files_commands.h"
#include "guide/guide_commands.h"
#include "indiclient/indi_commands.h"
#include "process/process_commands.h"
#include "scope/scope_commands.h"
#include "ui/window_commands.h"

namespace {

// Both lists are filled in the same pass over the slices; only the commands are sorted, so
// accelerators stay in slice order.
struct Gathered {
    std::vector<CommandEntry> commands;
    std::vector<platform::AcceleratorSpec> accelerators;
};

// The subsystems' slices, gathered once: commands in menu order.
const Gathered& gathered() {
    // A function-local static, built on the first call and kept for the program's life, so the
    // references returned by command_table and accelerators stay valid.
    static const Gathered g = [] {
        Gathered out;
        for (CommandSlice (*slice)() :
             {files_command_slice, defaults_command_slice, capture_command_slice, guide_command_slice,
              scope_command_slice, display_command_slice, process_command_slice, analysis_command_slice,
              window_command_slice, indiclient_command_slice}) {
            CommandSlice part = slice();
            out.commands.insert(out.commands.end(), part.commands.begin(), part.commands.end());
            out.accelerators.insert(out.accelerators.end(), part.accelerators.begin(), part.accelerators.end());
        }
        // stable_sort keeps the slice order among equal order values: two entries that both have
        // order 10 stay in the order their slices, and the slices' own lists, gave them.
        std::stable_sort(out.commands.begin(), out.commands.end(),
                         [](const CommandEntry& a, const CommandEntry& b) { return a.order < b.order; });
        return out;
    }();
    return g;
}

// A row with a non-zero separator is a gap rather than a button; the table writes gaps as {0, 0,
// width}.
struct ToolEntry {
    int bitmap;     // the button's bitmap resource
    int command;
    int separator;  // a gap of this width before the next button, in place of a button
};
const ToolEntry kToolbar[] = {
    {24333, CM_FILESAVE, 0},          {24336, CM_FITSSAVE, 0},        {24332, CM_FILEOPEN, 0},
    {0, 0, 8},
    {1000, CM_CAMERA, 0},             {1001, CM_GUIDERCAMERA, 0},
    {0, 0, 6},
    {1002, CM_MAXSTRETCH_ON, 0},      {1003, CM_MAXSTRETCH_OFF, 0},
    {0, 0, 8},
    {121, CM_DEFAULTS, 0},
    {0, 0, 6},
    {1903, CM_PHOTOMETRY, 0},
    {0, 0, 6},
    {1, CM_CONTRASTNORMAL, 0},        {117, CM_CONTRASTORVEK, 0},     {2, CM_CONTRASTPOWER, 0},
    {120, CM_CONTRASTBACKGROUND, 0},  {106, CM_UNSHARP, 0},           {3, CM_MEDIAN, 0},
    {0, 0, 6},
    {110, CM_SUBTRACT, 0},            {115, CM_FLATIMAGE, 0},         {111, CM_ADDIMAGE, 0},
};
// Kept out of kToolbar so that build_toolbar can append it last, and only when a telescope link is
// set.
constexpr ToolEntry kTelescopeButton = {24, CM_TELESCOPE, 0};

}  // namespace

const std::vector<CommandEntry>& command_table() { return gathered().commands; }

// A linear scan of the sorted table: an unknown id gives null, and with duplicate ids the first
// one in sorted order wins.
const CommandEntry* find_command(int id) {
    for (const auto& e : command_table()) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

const char* hint_text(int id) {
    const CommandEntry* e = find_command(id);
    // Both an unknown command and a command with a null hint give "", so callers never receive
    // null.
    return e && e->hint ? e->hint : "";
}

std::vector<platform::MenuSpec> build_menus() {
    struct Bar {
        MenuId id;
        const char* title;
    };
    static const Bar bar[] = {
        {MenuId::File, "&File"},         {MenuId::Edit, "&Edit"},          {MenuId::View, "&View"},
        {MenuId::Label, "&Label"},       {MenuId::Contrast, "&Contrast"},  {MenuId::Filters, "Filter&s "},
        {MenuId::Merging, "&Merging"},   {MenuId::Histogram, "&Histogram"}, {MenuId::Help, "Hel&p"},
    };
    std::vector<platform::MenuSpec> menus;
    for (const auto& b : bar) {
        platform::MenuSpec m;
        m.title = b.title;
        for (const auto& e : command_table()) {
            if (e.menu != b.id) continue;
            // Label and Histogram are single commands on the bar itself: the first matching entry
            // becomes the bar's command, and any later entries for that menu are ignored.
            if (b.id == MenuId::Label || b.id == MenuId::Histogram) {
                m.command = e.id;   // a command item on the menu bar itself
                break;
            }
            // Items appear in sorted table order, each with its own separator flag.
            m.items.push_back({e.id, e.text, e.separator_after});
        }
        menus.push_back(std::move(m));
    }
    return menus;
}

std::vector<platform::ToolButtonSpec> build_toolbar(bool with_telescope) {
    std::vector<platform::ToolButtonSpec> out;
    // Every row becomes a spec, gaps included; a gap's bitmap 0 matches no picture in
    // toolbar_icon, so its icon is null.
    for (const auto& t : kToolbar) out.push_back({t.bitmap, t.command, t.separator, toolbar_icon(t.bitmap)});
    if (with_telescope) {
        out.push_back({kTelescopeButton.bitmap, kTelescopeButton.command, 0, toolbar_icon(kTelescopeButton.bitmap)});
    }
    return out;
}

const std::vector<platform::AcceleratorSpec>& accelerators() { return gathered().accelerators; }
