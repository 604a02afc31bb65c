// A camera interface for tests: a CameraBus whose interfaces, open failures and
// replies a test sets up, and which records every block written and every read
// asked for. Installed with platform::install_camera_bus.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/transcript.h"
#include "camera/camera.h"
#include "core/state.h"
#include "platform/camera_channel.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"

namespace camera_test {

using Bytes = std::vector<unsigned char>;

// What passed over the channels of one bus.
struct Wire {
    std::vector<Bytes> writes;             // every block written, as written
    std::vector<std::size_t> read_sizes;   // the length of every read asked for
    std::deque<Bytes> replies;             // answers to the next reads, in order; none: 0 bytes
    bool fail_writes = false;
    bool fail_reads = false;
    int error = 0;                         // LastError after a failure
    int opened_index = -1;                 // interface index of the channel last used
};

class FakeChannel : public platform::CameraChannel {
public:
    FakeChannel(std::shared_ptr<Wire> wire, platform::UsbInterfaceInfo info)
        : wire_(std::move(wire)), info_(std::move(info)) {}
    bool Write(const unsigned char* data, std::size_t n, std::size_t& written) override {
        wire_->opened_index = info_.index;
        if (wire_->fail_writes) {
            written = 0;
            return false;
        }
        wire_->writes.emplace_back(data, data + n);
        written = n;
        return true;
    }
    bool Read(unsigned char* data, std::size_t n, std::size_t& got) override {
        wire_->opened_index = info_.index;
        wire_->read_sizes.push_back(n);
        if (wire_->fail_reads) {
            // A failing device may still have scribbled over part of the buffer.
            std::memset(data, 0xEE, std::min<std::size_t>(n, 16));
            got = 0;
            return false;
        }
        Bytes reply;
        if (!wire_->replies.empty()) {
            reply = wire_->replies.front();
            wire_->replies.pop_front();
        }
        got = std::min(reply.size(), n);
        std::copy_n(reply.begin(), got, data);
        return true;
    }
    int LastError() const override { return wire_->error; }
    const platform::UsbInterfaceInfo& Info() const override { return info_; }

private:
    std::shared_ptr<Wire> wire_;
    platform::UsbInterfaceInfo info_;
};

class FakeBus : public platform::CameraBus {
public:
    // Adds an interface at `index` (its path is "fake:<index>").
    void Add(int index, unsigned short vid, unsigned short pid, std::string vendor = "", std::string product = "") {
        platform::UsbInterfaceInfo i;
        i.index = index;
        i.vid = vid;
        i.pid = pid;
        i.vendor = std::move(vendor);
        i.product = std::move(product);
        i.path = "fake:" + std::to_string(index);
        present.push_back(i);
    }
    bool Enumerate(std::vector<platform::UsbInterfaceInfo>& found) override {
        ++enumerations;
        found = present;
        return can_enumerate;
    }
    std::unique_ptr<platform::CameraChannel> Open(const platform::UsbInterfaceInfo& which,
                                                  platform::OpenFailure& why) override {
        opens.push_back(which.index);
        auto f = failures.find(which.index);
        why = f == failures.end() ? platform::OpenFailure::None : f->second;
        if (why != platform::OpenFailure::None) return nullptr;
        return std::make_unique<FakeChannel>(wire, which);
    }

    bool can_enumerate = true;
    std::vector<platform::UsbInterfaceInfo> present;
    std::map<int, platform::OpenFailure> failures;  // by interface index
    std::vector<int> opens;                          // indices Open was asked for
    int enumerations = 0;
    std::shared_ptr<Wire> wire = std::make_shared<Wire>();
};

// The headless platform with a fake camera bus installed, and the program
// camera's notes kept as they come.
class CameraFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        platform::install_camera_bus(&bus);
        // The program's camera as at start: not found, the link not measured,
        // the diagnostic switches off.
        camera().release();
        camera().set_link_ms(Camera::kLinkNotMeasured);
        Debug_Mode = 0;
        Show_Interface_Details = 0;
        camera().set_notes([this](const CameraNote& n) { notes.push_back(n); });
    }
    void TearDown() override {
        camera().set_notes(nullptr);
        camera().release();
        platform::install_camera_bus(nullptr);
        platform::install(nullptr);
    }
    const std::vector<CameraNote>& Notes() const { return notes; }
    // Forgets the interfaces, failures and opens of a previous case.
    void FakeBusReset() {
        bus.present.clear();
        bus.failures.clear();
        bus.opens.clear();
    }
    std::vector<std::string> NoteTexts() const {
        std::vector<std::string> out;
        for (const auto& n : notes) out.push_back(n.text);
        return out;
    }

    platform::headless::HeadlessBackend backend;
    std::vector<CameraNote> notes;
    FakeBus bus;
};

}  // namespace camera_test
