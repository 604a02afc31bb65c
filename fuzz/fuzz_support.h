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

// Marks on a few samples of a plane (the first and last of both frame sizes,
// and one between) with values new to every run, to tell afterwards whether
// anything was written to it without comparing the whole plane: the loaders
// write a plane whole, from its first sample, or not at all.
class PlaneMarks {
public:
    void Set(unsigned short* plane);
    bool Intact(const unsigned short* plane) const;

private:
    static constexpr long kAt[] = {0, 1, 376L * 290 - 1, 200000, 752L * 580 - 1};
    unsigned short values_[sizeof kAt / sizeof kAt[0]] = {};
    unsigned short next_ = 0x5A17;
};

// Stops the run with a report when a property does not hold: a fault found.
[[noreturn]] void fail(const char* file, int line, const char* what);

}  // namespace fuzz

#define FUZZ_CHECK(cond) \
    do {                 \
        if (!(cond)) ::fuzz::fail(__FILE__, __LINE__, #cond); \
    } while (0)
