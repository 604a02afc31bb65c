#include "display/image_change.h"

#include <cstdint>
#include <cstring>

#include "calib/arithmetic.h"
#include "core/history.h"
#include "core/planes.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "display/display.h"

namespace {

constexpr int kHistoryEntries = 15;   // process_info entries the history uses

// What Undo needs to know about the last change: whether its copy is still to
// be restored, the picture the change left (a fingerprint, so a picture put
// there any other way is told apart) and the history entry its line went into.
struct UndoRecord {
    bool held = false;
    std::uint64_t picture = 0;
    int line = kHistoryEntries;   // kHistoryEntries: the history was full, no line could go in
};
UndoRecord g_undo;

// The first empty history entry, where the next line goes.
int first_free_entry() {
    for (int i = 0; i < kHistoryEntries; ++i) {
        if (process_info[i][0] == '\0') return i;
    }
    return kHistoryEntries;
}

// A 64-bit fingerprint of the image plane and its geometry.
std::uint64_t picture_print() {
    std::uint64_t h = 1469598103934665603ull ^ (static_cast<std::uint64_t>(width1) << 32) ^
                      static_cast<std::uint64_t>(height1);
    long n = intlength;
    if (n < 0) n = 0;
    if (n > kPlaneSamples) n = kPlaneSamples;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(image_int);
    const std::size_t size = static_cast<std::size_t>(n) * sizeof(unsigned short);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes + i, 8);
        h = (h ^ w) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

}  // namespace

void refresh_display() { image_prepare(); }

void change_image(const char* history, const std::function<void(unsigned short* plane, unsigned short* undo)>& work) {
    change_image(image, undo, history, work);
}

void change_image(PlaneView shown, PlaneView shown_undo, const char* history,
                  const std::function<void(unsigned short* plane, unsigned short* undo)>& work) {
    image.fred3 = &image_int;
    undo.fred3 = &undo_int;
    if (!shown.fred3 || !shown_undo.fred3) return;
    const int line = first_free_entry();
    undo_image(*shown.fred3, *shown_undo.fred3);
    work(*shown.fred3, *shown_undo.fred3);
    if (history) add_process_info(history);
    refresh_display();
    g_undo.held = shown.fred3 == &image_int && shown_undo.fred3 == &undo_int;
    g_undo.picture = g_undo.held ? picture_print() : 0;
    g_undo.line = line;
}

bool undo_available() { return g_undo.held && g_undo.picture == picture_print(); }

void undo_restore_option() {
    if (!undo_available()) {
        g_undo.held = false;
        return;
    }
    g_undo.held = false;
    restore_image(image_int, undo_int);
    image.fred3 = &image_int;
    undo.fred3 = &undo_int;
    refresh_display();
    // Only the line this change wrote: a change that wrote none (or found the
    // history full) takes no other change's line with it.
    if (g_undo.line < kHistoryEntries) std::memset(process_info[g_undo.line], 0, sizeof process_info[g_undo.line]);
}

platform::CommandState CeUndo() { return {undo_available(), false}; }

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    g_undo};
}  // namespace
