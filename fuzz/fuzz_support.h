// What every fuzz target shares: a scratch folder of its own, a platform that
// shows nothing and keeps nothing, and a check that stops the run when an
// input breaks a property the loader promises.
#pragma once
#include <cstring>

namespace fuzz {

// Makes a fresh folder under $TMPDIR (or /tmp), points HVK_R4_ROOT, HOME and
// XDG_DATA_HOME at it, makes it the working directory and installs the quiet
// platform, so every fixed path a loader may write to lands inside it. Runs
// once per process; later calls do nothing.
void prepare();

// The scratch folder prepare() made.
const char* scratch_folder();

// Message boxes the quiet platform has been asked to show since the start.
long boxes_shown();

// Sets the geometry as the camera's binned or full readout does, and binds the
// plane views to their planes.
void set_geometry(bool binned);

// True when a zero-terminated text field holds its terminator.
template <std::size_t N>
bool terminated(const char (&field)[N]) {
    return std::memchr(field, 0, N) != nullptr;
}

// Stops the run with a report when a property does not hold: a fault found.
[[noreturn]] void fail(const char* file, int line, const char* what);

}  // namespace fuzz

#define FUZZ_CHECK(cond) \
    do {                 \
        if (!(cond)) ::fuzz::fail(__FILE__, __LINE__, #cond); \
    } while (0)
