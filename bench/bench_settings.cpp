// The bench and soak programs run the system as the program does, so they
// install the settings file's table at start, as the program does.
#include "ui/settings_table.h"

namespace {

[[maybe_unused]] const bool g_settings_table = [] {
    install_program_settings_rows();
    return true;
}();

}  // namespace
