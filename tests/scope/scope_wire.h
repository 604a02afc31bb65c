// A camera interface for the telescope tests: records what the telescope link
// sends through the camera, decoded to one line per block with its clock time,
//   "<t> P<port> <bytes>"  a serial write (the bytes as text, exactly the count sent)
//   "<t> relay <bits>"     the relay command
//   "<t> read <n>"         a serial read of n bytes
// and answers the serial reads from a queue of texts.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "camera/transport.h"
#include "platform/camera_channel.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"

namespace scope_test {

struct Wire {
    std::vector<std::string> lines;
    std::deque<std::string> replies;   // one per serial read; none: zeros
    std::uint32_t start = 0;           // times are given from here
};

class WireChannel : public platform::CameraChannel {
public:
    explicit WireChannel(std::shared_ptr<Wire> wire) : wire_(std::move(wire)) { info_.path = "wire:0"; }
    bool Write(const unsigned char* d, std::size_t n, std::size_t& written) override {
        written = n;
        const std::string t = std::to_string(platform::now_ms() - wire_->start) + " ";
        const int length = d[6] | (d[7] << 8);
        const int index = d[4] | (d[5] << 8);
        if (d[1] == 10) {
            EXPECT_EQ(static_cast<std::size_t>(length) + 8, n) << "length field and byte count differ";
            wire_->lines.push_back(t + "P" + std::to_string(index) + " " +
                                   std::string(reinterpret_cast<const char*>(d + 8), n - 8));
        } else if (d[1] == 9) {
            wire_->lines.push_back(t + "relay " + std::to_string(d[2]));
        } else if (d[1] == 11) {
            wire_->lines.push_back(t + "read " + std::to_string(length));
        } else {
            wire_->lines.push_back(t + "block " + std::to_string(d[1]));
        }
        return true;
    }
    bool Read(unsigned char* d, std::size_t n, std::size_t& got) override {
        std::memset(d, 0, n);
        if (!wire_->replies.empty()) {
            const std::string r = wire_->replies.front();
            wire_->replies.pop_front();
            std::memcpy(d, r.data(), std::min(n, r.size()));
        }
        got = n;
        return true;
    }
    int LastError() const override { return 0; }
    const platform::UsbInterfaceInfo& Info() const override { return info_; }

private:
    std::shared_ptr<Wire> wire_;
    platform::UsbInterfaceInfo info_;
};

class WireBus : public platform::CameraBus {
public:
    bool Enumerate(std::vector<platform::UsbInterfaceInfo>& found) override {
        platform::UsbInterfaceInfo i;
        i.vid = 0x1234;
        i.pid = 0x5678;
        i.path = "wire:0";
        found.assign(1, i);
        return true;
    }
    std::unique_ptr<platform::CameraChannel> Open(const platform::UsbInterfaceInfo&,
                                                  platform::OpenFailure& why) override {
        why = platform::OpenFailure::None;
        return std::make_unique<WireChannel>(wire);
    }
    std::shared_ptr<Wire> wire = std::make_shared<Wire>();
};

// The headless platform on its virtual clock with the recording camera found.
class WireFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        platform::install_camera_bus(&bus);
        ASSERT_EQ(CollectingUSBHidInfo(), 1);
        Restart();
    }
    void TearDown() override {
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        platform::install(nullptr);
    }
    // Forgets what was sent and counts time from now.
    void Restart() {
        bus.wire->lines.clear();
        bus.wire->start = platform::now_ms();
    }
    const std::vector<std::string>& WireLines() const { return bus.wire->lines; }
    std::uint32_t Elapsed() const { return platform::now_ms() - bus.wire->start; }

    platform::headless::HeadlessBackend backend;
    WireBus bus;
};

}  // namespace scope_test
