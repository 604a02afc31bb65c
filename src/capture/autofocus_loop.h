// Autofocus with the mount link's focuser and the main camera's focus frames,
// shown in the focus assistant; and the menu commands that open the assistant
// and start autofocus.
#pragma once
#include <vector>

#include "core/command_table.h"

// Command ids of the two File-menu entries beside the focus-frame commands.
constexpr int CM_FOCUSASSISTANT = 1971;   // "Focus Assista&nt"
constexpr int CM_AUTOFOCUS = 1972;        // "Autofocus"

enum class AutofocusResult { Done, Stopped, Failed, Refused };

// Runs autofocus now: the focuser steps through focus in timed moves at its
// slow speed, the star's HFD is measured at each step, the V-curve is fitted
// and the focuser goes back to its bottom, taking up the backlash from below,
// where the HFD is measured once more. A key or mouse-button press (the Stop
// button too) ends it and leaves the focuser where it is.
AutofocusResult run_autofocus();
// The assistant's Autofocus button: runs it, or when focus mode is running,
// ends focus mode and runs it after.
void request_autofocus();
// Whether focus mode should hand over to autofocus as it ends (and forget it).
bool take_autofocus_request();
// The assistant's Stop button.
void stop_autofocus();

void CmFocusAssistant();
void CmAutofocus();
platform::CommandState CeAutofocus();
// The two menu entries, for the capture slice of the command table.
std::vector<CommandEntry> focus_commands();
