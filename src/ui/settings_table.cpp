/*
 * Gathers the settings, files, guide and scope owners' rows into one table and installs it once
 * per run.
 */
#include "ui/settings_table.h"

#include "files/auto_save.h"
#include "guide/guide_settings.h"
#include "scope/scope_state.h"
#include "settings/settings_file.h"
#include "settings/settings_rows.h"

void install_program_settings_rows() {
    // The static's initializer runs only on the first call; later calls just read the flag.
    static const bool installed = [] {
        install_settings_rows(gather_settings_rows(
            {&settings_own_rows(), &files_settings_rows(), &guide_settings_rows(), &scope_settings_rows()}));
        return true;
    }();
    (void)installed;
}
