#include "core/state_reset.h"

#include <cstring>

#include "platform/camera_channel.h"
#include "platform/backend.h"
#include "platform/host.h"
#include "platform/night_vision.h"
#include "platform/serial_trace.h"

namespace {
// Built on first use, so registrations from any file's initialisers find it.
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> r;
    return r;
}
}  // namespace

void on_reset_program_state(std::function<void()> reset) { resets().push_back(std::move(reset)); }

void reset_program_state() {
    for (const auto& r : resets()) r();
    platform::install(nullptr);   // also puts the arrow cursor back
    platform::install_camera_bus(nullptr);
    platform::watch_relays({});
    platform::watch_serial({});
    platform::set_night_vision(false);
}

void StateDefaults::Restore() const {
    for (const Bytes& b : bytes_) std::memcpy(b.at, b.start.data(), b.start.size());
    for (const auto& r : others_) r();
}
