// The simulated camera interface as a bus with one interface: the program talks
// to it exactly as to the USB device, and the simulator answers on the
// platform's clock (so the headless platform's virtual clock drives it too).
#pragma once
#include <memory>

#include "platform/camera_channel.h"
#include "sim/camera_model.h"

namespace platform::usb {

class SimBus : public CameraBus {
public:
    explicit SimBus(const sim::CameraModel::Params& params = sim::CameraModel::Params{});
    ~SimBus() override;
    bool Enumerate(std::vector<UsbInterfaceInfo>& found) override;
    std::unique_ptr<CameraChannel> Open(const UsbInterfaceInfo& which, OpenFailure& why) override;

    // The simulated device, for tests and for scripts that move the sky.
    sim::CameraModel& device();

    static constexpr unsigned short kVid = 0x0000, kPid = 0x0001;

    struct State;   // the device and its protocol, shared with the open channel

private:
    // The device starts on the platform's clock, so it is made when first used.
    State& state();
    sim::CameraModel::Params params_;
    std::shared_ptr<State> state_;
};

}  // namespace platform::usb
