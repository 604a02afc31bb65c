/*
 * Holds the main window's own commands (closing the view, listing the processing history, opening
 * the user guide and showing the About box) and the command slice that ties each one to its id,
 * menu, label and handler. The slice also binds Alt+X to the same id as Exit, so the key and the
 * menu item run one handler.
 */
#include "ui/window_commands.h"

#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/state.h"
#include "core/window.h"
#include "platform/help_file.h"
#include "platform/host.h"

void CmExit() {
    // Does nothing when there is no main view.
    if (platform::MainView* v = main_view()) v->Close();
}

void Info() {
    std::string text;
    for (int i = 0; i < 15; ++i) {
        // Entry 0 is always listed. The list stops at the first later entry of at most one
        // character, or after 15 entries.
        if (i > 0 && std::strlen(process_info[i]) <= 1) break;
        // Each append is bounded by the entry's own array size. Every entry gets a trailing " \n".
        text.append(process_info[i], strnlen(process_info[i], sizeof process_info[i]));
        text += " \n";
    }
    messages(50, text.c_str());
}

void Help_Using() {
    // The user guide opens at its contents page.
    if (!platform::show_help(platform::user_guide_page())) {
        platform::message_box("WinHelp failed!", "HVK_R2", platform::Buttons::Ok, platform::Icon::Error);
    }
}

void Help_About() {
    platform::message_box(std::string("HVK_R4_USB\nVersion ") + HVK_VERSION +
                              "\n\nImaging, focusing, autoguiding and telescope control for the HVK cooled CCD "
                              "camera, with on-the-spot image processing and measurement.",
                          "About HVK_R4_USB", platform::Buttons::Ok, platform::Icon::Information);
}

CommandSlice window_command_slice() {
    return {{
                {CM_EXIT, MenuId::File, 210, "E&xit", false, CmExit, nullptr, "Exit", ""},
                {CM_INFO, MenuId::View, 350, "Processing &History", false, Info, nullptr, "Info", ""},
                {CM_HELPUSING, MenuId::Help, 610, "Help in using HVK_R4_USB", false, Help_Using, nullptr,
                 "Help_Using", ""},
                {CM_HELPABOUT, MenuId::Help, 620, "About HVK_R4_USB", false, Help_About, nullptr, "Help_About", ""},
            },
            {{alt_key('X'), CM_EXIT}}};
}
