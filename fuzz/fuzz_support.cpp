/*
 * Sets up a fuzz process once, on the first call to prepare: it creates a scratch folder, points
 * the program's data, home and XDG folders at it, enters it, installs a headless platform that
 * records nothing and sets the binned image geometry. Every target calls prepare first; later
 * calls return at once. PlaneMarks writes values at the positions in kAt, and a target then checks
 * whether a call wrote to the plane. Each broken property goes through fail, which aborts.
 */
#include "fuzz_support.h"

#include "ui/settings_table.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"

namespace fuzz {

namespace {

// The headless platform with nothing recorded: a run of millions of inputs
// must not grow a transcript. Boxes are answered as the headless platform
// answers them without a script.
class QuietBackend : public platform::headless::HeadlessBackend {
public:
    // Counts every box so boxes_shown can report it. Each box gets the affirmative answer its
    // buttons allow: Yes, Retry, or otherwise OK.
    int MessageBox(const std::string&, const std::string&, platform::Buttons buttons, platform::Icon) override {
        ++boxes;
        switch (buttons) {
        case platform::Buttons::YesNo:
        case platform::Buttons::YesNoCancel: return platform::IDYES;
        case platform::Buttons::RetryCancel: return platform::IDRETRY;
        default: return platform::IDOK;
        }
    }
    void Beep() override {}
    void SetCursor(platform::Cursor) override {}
    void Progress(const std::string&, int) override {}
    // Overridden to do nothing, so that millions of inputs record no written files.
    void FileWritten(const std::string&, long) override {}
    long boxes = 0;
};

QuietBackend* g_backend = nullptr;
std::string g_scratch;

// The process sits inside the scratch folder, so it first moves to the temp directory and then
// deletes the folder. Errors are swallowed through ec.
void remove_scratch() {
    if (g_scratch.empty()) return;
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::temp_directory_path(ec), ec);
    std::filesystem::remove_all(g_scratch, ec);
}

}  // namespace

void prepare() {
    if (g_backend) return;
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/hvk_fuzz_XXXXXX";
    // mkdtemp replaces the XXXXXX in tmpl in place, so g_scratch receives the real folder name.
    if (!::mkdtemp(tmpl.data())) fail(__FILE__, __LINE__, "cannot make a scratch folder");
    g_scratch = tmpl;
    ::setenv("HVK_R4_ROOT", g_scratch.c_str(), 1);
    ::setenv("HOME", g_scratch.c_str(), 1);
    ::setenv("XDG_DATA_HOME", g_scratch.c_str(), 1);
    if (::chdir(g_scratch.c_str()) != 0) fail(__FILE__, __LINE__, "cannot enter the scratch folder");
    // Runs only on a normal exit; std::abort in fail skips atexit handlers, so a failing input
    // leaves its folder behind.
    std::atexit(remove_scratch);
    g_backend = new QuietBackend;   // lives as long as the process
    platform::install(g_backend);
    set_geometry(true);
    install_program_settings_rows();
}

const char* scratch_folder() { return g_scratch.c_str(); }

long boxes_shown() { return g_backend ? g_backend->boxes : 0; }

void set_geometry(bool is_binned) {
    image.fred3 = &image_int;
    trial.fred3 = &trial_int;
    undo.fred3 = &undo_int;
    save.fred3 = &save_int;
    binned = is_binned ? 1 : 0;
    binned21 = is_binned ? 0 : 1;
    highres_intl = 0;
    highres_nonintl = 0;
    RZ_binned();
}

void PlaneMarks::Set(unsigned short* plane) {
    for (std::size_t i = 0; i < sizeof kAt / sizeof kAt[0]; ++i) {
        // The sequence wraps to 16 bits and carries on from the previous Set, so each call writes
        // new values. For example, starting from 0 it gives 7, then 224.
        next_ = static_cast<unsigned short>(next_ * 31u + 7u);
        values_[i] = next_;
        plane[kAt[i]] = next_;
    }
}

// Checks only the kAt positions; a write anywhere else in the plane goes unseen.
bool PlaneMarks::Intact(const unsigned short* plane) const {
    for (std::size_t i = 0; i < sizeof kAt / sizeof kAt[0]; ++i) {
        if (plane[kAt[i]] != values_[i]) return false;
    }
    return true;
}

// Prints the location as file:line followed by the broken property, then aborts so the fuzzing
// engine records the input as a crash.
void fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace fuzz
