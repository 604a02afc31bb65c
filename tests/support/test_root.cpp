// Every test process gets a data folder of its own, made when the process
// starts and removed when it ends, so tests that run side by side never share
// settings, display files or auto-saved images; and the settings file's table
// is installed, as the program installs it.
#include <cstdlib>

#include "support/scratch_dir.h"
#include "ui/settings_table.h"

namespace {

struct TestRoot {
    ScratchDir dir{"hvk_test"};
    TestRoot() {
        ::setenv("HVK_R4_ROOT", dir.str().c_str(), 1);
        // As the program does when it starts: the settings file's table.
        install_program_settings_rows();
    }
};

const TestRoot g_root;

}  // namespace
