#include "core/history.h"

#include <cstring>

#include "core/state.h"

namespace {
// Entries 15 and 16 of process_info are never written by the history.
constexpr int kHistoryEntries = 15;
}  // namespace

void add_process_info(const char* line) {
    if (!line) return;
    for (int i = 0; i < kHistoryEntries; ++i) {
        char* entry = process_info[i];
        if (entry[0] != '\0') continue;
        const std::size_t n = strnlen(line, sizeof process_info[i] - 1);
        std::memcpy(entry, line, n);
        entry[n] = '\0';
        return;
    }
}
