// The main window's "Set Program Defaults" command.
#include "core/messages.h"
#include "core/state.h"
#include "defaults/defaults_dialog.h"
#include "settings/settings.h"
#include "core/window.h"
#include "defaults/defaults_command.h"

void CmINI() {
    // Start from the file, so the dialog shows what is kept; a file that
    // cannot be read is replaced by the settings in force.
    if (LoadINIFile(ini_file) != 0) {
        messages(20);
        SaveINIFile(ini_file);
    }

    TINIDialog dialog;
    if (dialog.Execute() == platform::IDOK) {
        if (SaveINIFile(ini_file) != 0) file_messages(24);
    }

    // Cancel keeps the changed values for this run too, so the tool bar follows
    // the telescope link either way: the telescope button goes when there is no
    // link and comes back at its place when there is one.
    update_toolbar();

    // Repaint the whole window: the background colour may have changed, which
    // the window's erase step takes up from back_changed.
    invalidate_window();
}
