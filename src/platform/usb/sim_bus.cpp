/*
 * Simulates the camera interface as a bus with a single interface. A shared State holds the camera
 * model, the protocol that reads and writes through it, and a sim::Lx200 mount on ports 0 and 1.
 * State is built lazily by the first Enumerate, Open or device() call, so the model's clock
 * callbacks only start then. Every channel Open returns holds a shared_ptr to that one State, so
 * all channels and device() drive the same device.
 */
#include "platform/usb/sim_bus.h"

#include "platform/host.h"
#include "sim/lx200.h"
#include "sim/protocol.h"

namespace platform::usb {

struct SimBus::State {
    // The model is given the platform's clock and sleep. protocol and mount are built from it,
    // which relies on model being declared first.
    explicit State(const sim::CameraModel::Params& p)
        : model(p, [] { return platform::now_ms(); }, [](std::uint32_t t) { platform::sleep_until(t); }),
          protocol(model),
          mount(model) {
        // The mount answers on either telescope port, whichever the program's Com choice picks.
        mount.Attach(0);
        mount.Attach(1);
    }
    sim::CameraModel model;
    sim::Protocol protocol;
    sim::Lx200 mount;
};

namespace {

UsbInterfaceInfo sim_info() {
    UsbInterfaceInfo i;
    i.index = 0;
    i.vid = SimBus::kVid;
    i.pid = SimBus::kPid;
    i.vendor = "HVK simulator";
    i.product = "HVK R4 camera interface (simulated)";
    i.path = "sim:0";
    return i;
}

class SimChannel : public CameraChannel {
public:
    explicit SimChannel(std::shared_ptr<SimBus::State> s) : s_(std::move(s)), info_(sim_info()) {}
    // A block is taken whole or refused. A refusal leaves error_ at -9, and later successful
    // writes do not reset it.
    bool Write(const unsigned char* data, std::size_t n, std::size_t& written) override {
        if (!s_->protocol.Write(data, n)) {
            written = 0;
            error_ = -9;   // the device stalls a block it does not understand
            return false;
        }
        written = n;
        return true;
    }
    // Never fails. got is whatever the protocol has ready, possibly 0.
    bool Read(unsigned char* data, std::size_t n, std::size_t& got) override {
        got = s_->protocol.Read(data, n);
        return true;
    }
    int LastError() const override { return error_; }
    const UsbInterfaceInfo& Info() const override { return info_; }

private:
    std::shared_ptr<SimBus::State> s_;
    UsbInterfaceInfo info_;
    int error_ = 0;
};

}  // namespace

SimBus::SimBus(const sim::CameraModel::Params& params) : params_(params) {}

SimBus::State& SimBus::state() {
    if (!state_) state_ = std::make_shared<State>(params_);
    return *state_;
}
SimBus::~SimBus() = default;

bool SimBus::Enumerate(std::vector<UsbInterfaceInfo>& found) {
    state();
    found.assign(1, sim_info());
    return true;
}

// The interface asked for is ignored. Each call succeeds and shares the one State.
std::unique_ptr<CameraChannel> SimBus::Open(const UsbInterfaceInfo&, OpenFailure& why) {
    why = OpenFailure::None;
    state();
    return std::make_unique<SimChannel>(state_);
}

sim::CameraModel& SimBus::device() { return state().model; }

}  // namespace platform::usb
