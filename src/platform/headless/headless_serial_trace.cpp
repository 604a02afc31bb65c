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

}  // namespace platform::headless
