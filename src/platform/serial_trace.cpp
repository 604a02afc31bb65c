#include "platform/serial_trace.h"

#include <utility>

namespace platform {

namespace {
SerialWatcher& watcher() {
    static SerialWatcher w;
    return w;
}
}  // namespace

void watch_serial(SerialWatcher w) { watcher() = std::move(w); }

void note_serial(int port, bool out, const unsigned char* data, std::size_t n) {
    if (watcher()) watcher()(port, out, data, n);
}

}  // namespace platform
