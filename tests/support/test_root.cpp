// Every test process gets a data folder of its own, made when the process
// starts and removed when it ends, so tests that run side by side never share
// settings, display files or auto-saved images.
#include <cstdlib>

#include "support/scratch_dir.h"

namespace {

struct TestRoot {
    ScratchDir dir{"hvk_test"};
    TestRoot() { ::setenv("HVK_R4_ROOT", dir.str().c_str(), 1); }
};

const TestRoot g_root;

}  // namespace
