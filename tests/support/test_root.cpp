// Every test process gets a data folder of its own, made when the process
// starts and removed when it ends, so tests that run side by side never share
// settings, display files or auto-saved images; a folder of its own for the
// camera interface's lock files, so a device one test process opens is not
// "in use" for another; and the settings file's table is installed, as the
// program installs it.
//
// Every test then starts as if the process were new, whatever ran before it:
// the program's state is put back to its defaults (reset_program_state()), the
// data folder is emptied, and the environment variables the program reads are
// as they were when the process started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/state_reset.h"
#include "support/scratch_dir.h"
#include "ui/settings_table.h"

namespace {

// The variables the program and the tests read or set.
constexpr const char* kEnvironment[] = {"HVK_R4_ROOT", "HVK_R4_GUIDE", "HVK_R4_LOCK_DIR", "HOME",
                                        "XDG_DATA_HOME", "TZ", "QT_QPA_PLATFORM"};

class FreshStart : public ::testing::EmptyTestEventListener {
public:
    explicit FreshStart(std::filesystem::path root) : root_(std::move(root)) {
        std::error_code ec;
        start_dir_ = std::filesystem::current_path(ec);
        for (const char* name : kEnvironment) {
            const char* value = std::getenv(name);
            environment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Before the test's fixture is made.
    void OnTestStart(const ::testing::TestInfo&) override {
        for (const auto& [name, value] : environment_) {
            if (value) ::setenv(name, value->c_str(), 1);
            else ::unsetenv(name);
        }
        ::tzset();
        std::error_code ec;
        // The current folder, which the file dialogs change, as the run began.
        if (!start_dir_.empty()) std::filesystem::current_path(start_dir_, ec);
        for (const auto& entry : std::filesystem::directory_iterator(root_, ec))
            std::filesystem::remove_all(entry.path(), ec);
        reset_program_state();
    }

private:
    std::filesystem::path root_;
    std::filesystem::path start_dir_;
    std::vector<std::pair<const char*, std::optional<std::string>>> environment_;
};

struct TestRoot {
    ScratchDir dir{"hvk_test"};
    ScratchDir locks{"hvk_test_locks"};
    TestRoot() {
        ::setenv("HVK_R4_ROOT", dir.str().c_str(), 1);
        ::setenv("HVK_R4_LOCK_DIR", locks.str().c_str(), 1);
        // As the program does when it starts: the settings file's table.
        install_program_settings_rows();
        // The listeners own what is appended.
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStart(dir.path()));
    }
};

const TestRoot g_root;

}  // namespace
