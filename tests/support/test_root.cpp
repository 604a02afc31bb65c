// Every test process gets a data folder of its own, made when the process
// starts and removed when it ends, so tests that run side by side never share
// settings, display files or auto-saved images.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TestRoot {
    std::string path;
    TestRoot() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "hvk_test_XXXXXX").string();
        if (::mkdtemp(tmpl.data())) {
            path = tmpl;
            ::setenv("HVK_R4_ROOT", path.c_str(), 1);
        }
    }
    ~TestRoot() {
        if (path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const TestRoot g_root;

}  // namespace
