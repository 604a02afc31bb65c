/*
 * Builds the "INDI Server" dialog and the menu command that opens it, and hooks the INDI link into
 * the mount links. Opening the dialog loads autosave/indi.ini into its fields and lists any
 * problems found while reading it. OK parses the server, trims the device names and saves the
 * file. It then resets the link so the next telescope command rereads the file and reconnects.
 * settings_file_chooses_indi reads the main settings record straight from disk, without the
 * settings module's loader, so it can be asked early.
 */
#include "indiclient/indi_commands.h"

#include <fstream>
#include <iterator>

#include "indiclient/indi_config.h"
#include "indiclient/indi_link.h"
#include "platform/host.h"
#include "core/state.h"
#include "scope/mount_link.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/settings_rows.h"

namespace {

using platform::ControlKind;

constexpr const char* kCaption = "HVK_R4 - INDI Server";

// The control ids come from TIndiDialog so that EvInitDialog and EvCommand reach the same fields;
// the problems line spans the full width because it can hold several messages.
platform::DialogTemplate indi_template() {
    using D = TIndiDialog;
    platform::DialogTemplate t;
    t.resource = D::kResource;
    t.caption = "INDI Server";
    t.width = 220;
    t.height = 112;
    t.controls = {
        {-1, ControlKind::StaticText, "Server (host:port)", {6, 8, 76, 18}},
        {D::kServer, ControlKind::Edit, "", {80, 6, 214, 18}},
        {-1, ControlKind::StaticText, "Mount device", {6, 26, 76, 36}},
        {D::kMount, ControlKind::Edit, "", {80, 24, 214, 36}},
        {-1, ControlKind::StaticText, "Focuser device", {6, 44, 76, 54}},
        {D::kFocuser, ControlKind::Edit, "", {80, 42, 214, 54}},
        {D::kProblems, ControlKind::StaticText, "", {6, 60, 214, 84}},
        {platform::IDOK, ControlKind::DefaultButton, "OK", {6, 90, 66, 106}},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", {80, 90, 140, 106}},
        {D::kHelp, ControlKind::Button, "Help", {154, 90, 214, 106}},
    };
    return t;
}

// The command is never disabled or checked, whatever the program's state.
platform::CommandState always() { return {true, false}; }

}  // namespace

// Hands scope the address of the one IndiLink that indi_link() keeps, so every mount link and this
// dialog share a single connection.
void install_indi_link() { scope::set_indi_link(&indiclient::indi_link()); }

// Holds a single File-menu entry and an empty second list.
CommandSlice indiclient_command_slice() {
    install_indi_link();   // wherever the command table is built, the link is there too
    return {{
        {CM_INDI_SERVER, MenuId::File, 179, "INDI Ser&ver...", false, CmIndiServer, always, "CmIndiServer",
         "The INDI server and the devices the INDI telescope link drives"},
    }, {}};
}

// A missing or unreadable file gives an empty record, which fails the size test, so the result is
// false rather than an error.
bool settings_file_chooses_indi() {
    const SettingsField* field = settings_field("telescope");
    if (!field) return false;
    std::ifstream f(settings_host_path(ini_file), std::ios::binary);
    const std::string record((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Only a whole record counts: the program rewrites any other.
    return record.size() == static_cast<std::size_t>(kSettingsRecordSize) &&
           record[static_cast<std::size_t>(field->offset)] == 'i';
}

void CmIndiServer() {
    TIndiDialog dialog;
    dialog.Execute();
}

// The template is built fresh for each dialog.
TIndiDialog::TIndiDialog() : platform::TDialog(indi_template()) {}

void TIndiDialog::EvInitDialog() {
    const indiclient::IndiConfigRead read = indiclient::load_indi_ini();
    SetDlgItemText(kServer, indiclient::server_text(read.config));
    SetDlgItemText(kMount, read.config.mount);
    SetDlgItemText(kFocuser, read.config.focuser);
    std::string problems;
    for (const std::string& p : read.problems) problems += (problems.empty() ? "indi.ini " : "; ") + p;
    SetDlgItemText(kProblems, problems);
}

void TIndiDialog::EvCommand(int id) {
    // Help only shows the box and returns, so the dialog stays open.
    if (id == kHelp) {
        platform::message_box(
            "The INDI server the telescope link connects to, as host:port (7624 when no port is given), and the "
            "names of its mount and focuser devices as the server lists them. With no mount named, the first "
            "device that is a telescope is used; with no focuser named, there is none.\n\nChoose \"INDI Server\" "
            "under Telescope Interface in the program defaults to drive the mount through it.",
            kCaption);
        return;
    }
    if (id != platform::IDOK) {
        platform::TDialog::EvCommand(id);
        return;
    }
    indiclient::IndiConfig config;
    std::string reason;
    // On a bad server the box is shown and the dialog stays open with what was typed, so nothing
    // is saved.
    if (!indiclient::parse_server(GetDlgItemText(kServer), config.host, config.port, reason)) {
        platform::message_box("Invalid server: " + reason + ".\n\nType it as host:port, for example 127.0.0.1:7624.",
                              kCaption);
        return;
    }
    config.mount = GetDlgItemText(kMount);
    config.focuser = GetDlgItemText(kFocuser);
    // Names are kept as typed, less blanks at the ends.
    for (std::string* name : {&config.mount, &config.focuser}) {
        // Only spaces and tabs are cut from the ends, e.g. "  Mount A " becomes "Mount A"; a name
        // of blanks only becomes empty, which means "first telescope" for the mount and "none" for
        // the focuser.
        const auto a = name->find_first_not_of(" \t"), b = name->find_last_not_of(" \t");
        *name = a == std::string::npos ? "" : name->substr(a, b - a + 1);
    }
    if (!indiclient::save_indi_ini(config, reason)) {
        platform::message_box("The INDI settings cannot be saved: " + reason, kCaption);
        return;
    }
    // Resetting after a save drops the open connection and the loaded settings, so the next
    // command connects with the new server and device names.
    indiclient::indi_link().reset();
    platform::TDialog::EvCommand(id);
}
