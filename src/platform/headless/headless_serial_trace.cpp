/*
 * Connects the camera serial and relay watchers to the backend's transcript. Every serial transfer
 * becomes a "serial" line, and each change of the relay bits becomes a "relay" line. Passing an
 * empty function stops either trace, and backend must stay alive until then.
 */
#include "platform/headless/headless_serial_trace.h"

#include <string>

#include "platform/serial_trace.h"

namespace platform::headless {

void start_serial_trace(HeadlessBackend& backend) {
    watch_serial([&backend](int port, bool out, const unsigned char* data, std::size_t n) {
        const std::string bytes(reinterpret_cast<const char*>(data), n);
        backend.Emit(JsonLine(backend.Now(), "serial").add("port", port).add("dir", out ? "out" : "in").add("bytes", bytes));
    });
}

void stop_serial_trace() { watch_serial({}); }

void start_relay_trace(HeadlessBackend& backend) {
    // last starts at -1, so a first report of any other value is always written.
    watch_relays([&backend, last = -1](int bits) mutable {
        if (bits == last) return;
        last = bits;
        backend.Emit(JsonLine(backend.Now(), "relay").add("bits", bits));
    });
}

void stop_relay_trace() { watch_relays({}); }

}  // namespace platform::headless
