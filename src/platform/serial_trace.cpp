/*
 * Keeps one serial watcher and one relay watcher in function-local statics, created on first use;
 * installing one replaces the old, and each note call forwards only while a watcher is set.
 */
#include "platform/serial_trace.h"

#include <utility>

namespace platform {

namespace {
SerialWatcher& watcher() {
    static SerialWatcher w;
    return w;
}
RelayWatcher& relay_watcher() {
    static RelayWatcher w;
    return w;
}
}  // namespace

void watch_relays(RelayWatcher w) { relay_watcher() = std::move(w); }

void note_relays(int bits) {
    if (relay_watcher()) relay_watcher()(bits);
}

void watch_serial(SerialWatcher w) { watcher() = std::move(w); }

void note_serial(int port, bool out, const unsigned char* data, std::size_t n) {
    if (watcher()) watcher()(port, out, data, n);
}

}  // namespace platform
