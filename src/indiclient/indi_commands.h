// The INDI telescope link's command: the small "INDI Server" dialog that edits
// autosave/indi.ini (the server and the mount and focuser device names), and
// the hook that gives the mount links the INDI link for the 'i' choice.
#pragma once

#include <string>

#include "core/command_table.h"
#include "platform/dialog.h"

constexpr int CM_INDI_SERVER = 24420;   // "INDI Ser&ver..."

// Gives scope::mount_link() the INDI link for telescope 'i'.
void install_indi_link();

CommandSlice indiclient_command_slice();

// The settings file in the data folder chooses the INDI link (telescope 'i').
// Read before the program starts, so that script mode can take the real clock
// the server works on; false when there is no such file or it cannot be read.
// Needs the settings file's table installed.
bool settings_file_chooses_indi();

// The dialog's command.
void CmIndiServer();

class TIndiDialog : public platform::TDialog {
public:
    TIndiDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;

    static constexpr int kResource = 42;
    static constexpr int kServer = 101, kMount = 102, kFocuser = 103, kProblems = 104, kHelp = 9;
};
