// Shared helpers for the simulated camera tests: a virtual clock, command
// block builders and frame decoding.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "sim/camera_model.h"
#include "sim/protocol.h"

// A virtual millisecond clock: sleep_until jumps straight to the target.
struct FakeClock {
    std::uint32_t t = 10000;

    sim::CameraModel::NowFn NowFn() {
        return [this] { return t; };
    }
    sim::CameraModel::SleepUntilFn SleepFn() {
        return [this](std::uint32_t target) {
            if (static_cast<std::int32_t>(target - t) > 0) t = target;
        };
    }
    void Advance(std::uint32_t ms) { t += ms; }
};

// Builds a command block: setup header plus parameter bytes.
inline std::vector<std::uint8_t> CommandBlock(std::uint8_t type, std::uint8_t code,
                                              std::uint16_t value, std::uint16_t index,
                                              std::uint16_t length,
                                              std::initializer_list<std::uint8_t> params = {}) {
    std::vector<std::uint8_t> b{type,
                                code,
                                static_cast<std::uint8_t>(value & 0xFF),
                                static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(index & 0xFF),
                                static_cast<std::uint8_t>(index >> 8),
                                static_cast<std::uint8_t>(length & 0xFF),
                                static_cast<std::uint8_t>(length >> 8)};
    b.insert(b.end(), params.begin(), params.end());
    return b;
}

inline void PutLe16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A read command (code 3 when delay is negative, code 2 with that delay otherwise).
inline std::vector<std::uint8_t> ReadCommand(int field, int camera, int x, int y, int width,
                                             int height, int bin_x, int bin_y, int delay = -1) {
    const bool delayed = delay >= 0;
    std::vector<std::uint8_t> b = CommandBlock(0x40, delayed ? 2 : 3, static_cast<std::uint16_t>(field),
                                               static_cast<std::uint16_t>(camera), delayed ? 14 : 10);
    PutLe16(b, static_cast<std::uint16_t>(x));
    PutLe16(b, static_cast<std::uint16_t>(y));
    PutLe16(b, static_cast<std::uint16_t>(width));
    PutLe16(b, static_cast<std::uint16_t>(height));
    b.push_back(static_cast<std::uint8_t>(bin_x));
    b.push_back(static_cast<std::uint8_t>(bin_y));
    if (delayed) {
        PutLe16(b, static_cast<std::uint16_t>(delay));
        PutLe16(b, 0);  // the delayed read sends 14 parameter bytes, the last two unused
    }
    return b;
}

inline std::vector<std::uint8_t> WiperCommand() { return CommandBlock(0x40, 1, 0, 0, 0); }
inline std::vector<std::uint8_t> RelayCommand(std::uint8_t bits) { return CommandBlock(0x40, 9, bits, 0, 0); }

inline std::vector<std::uint16_t> Samples16(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint16_t> s(bytes.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return s;
}

template <typename T>
double MeanOf(const std::vector<T>& v) {
    double sum = 0.0;
    for (const T x : v) sum += static_cast<double>(x);
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

struct Centroid {
    double x = 0.0, y = 0.0, sum = 0.0;
};

// Intensity-weighted centroid of the values above `background`.
template <typename T>
Centroid CentroidOf(const std::vector<T>& img, int width, double background) {
    Centroid c;
    const int height = static_cast<int>(img.size()) / width;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double v = static_cast<double>(img[static_cast<std::size_t>(y) * width + x]) - background;
            if (v <= 0.0) continue;
            c.x += v * (x + 0.5);
            c.y += v * (y + 0.5);
            c.sum += v;
        }
    }
    if (c.sum > 0.0) {
        c.x /= c.sum;
        c.y /= c.sum;
    }
    return c;
}

// Parameters without randomness or motion, so frames can be compared exactly,
// and with a link that takes no time, so the clock moves only where a test
// moves it (the link's own timing is tested with the default link).
inline sim::CameraModel::Params QuietParams() {
    sim::CameraModel::Params p;
    p.read_noise_e = 0.0;
    p.shot_noise = false;
    p.drift_x_px_per_s = 0.0;
    p.drift_y_px_per_s = 0.0;
    p.guider_read_noise_counts = 0.0;
    p.command_latency_ms = 0;
    p.link_bytes_per_s = 0;
    return p;
}

// A device on a fake clock with its protocol, for tests that speak to it in
// command blocks.
class SimDeviceTest : public ::testing::Test {
protected:
    void Make(const sim::CameraModel::Params& p) {
        proto.reset();
        cam = std::make_unique<sim::CameraModel>(p, clock.NowFn(), clock.SleepFn());
        proto = std::make_unique<sim::Protocol>(*cam);
    }
    bool Send(const std::vector<std::uint8_t>& block) { return proto->Write(block.data(), block.size()); }
    // Everything the device has to answer, read in one go.
    std::vector<std::uint8_t> Reply() {
        std::vector<std::uint8_t> buf(proto->pending());
        EXPECT_EQ(proto->Read(buf.data(), buf.size()), buf.size());
        return buf;
    }

    FakeClock clock;
    std::unique_ptr<sim::CameraModel> cam;
    std::unique_ptr<sim::Protocol> proto;
};
