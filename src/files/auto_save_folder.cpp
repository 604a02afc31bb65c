#include "files/auto_save_folder.h"

#include "core/state_reset.h"
#include "platform/paths.h"

char auto_save_dir[100] = "c:\\AUTOSAVE";

void make_auto_save_folder() { (void)platform::make_dirs(platform::map_folder(auto_save_dir)); }

namespace {
// What the variable above starts with is its default, put back by
// reset_program_state().
const StateDefaults kDefaults{auto_save_dir};
}  // namespace
