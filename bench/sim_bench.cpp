// Speed of the simulated camera: a full-resolution frame (both fields read
// through the wire protocol), a binned read, the star renderer alone and a
// guider frame, beside a plain copy of the same number of bytes as a full
// frame for scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/camera_model.h"
#include "sim/protocol.h"
#include "sim/star_field.h"

namespace {

// The total that the two 752 × 290 field reads of one frame must return together; the full-frame
// benchmarks fail any iteration that reads a different total.
constexpr std::size_t kFullFrameBytes = 2 * 752 * 290 * 2;  // 872,320

// The virtual time the camera model reads and advances through the two lambdas in Rig.
struct BenchClock {
    std::uint32_t t = 1000;
};

// An eight-byte block: a fixed first byte and the code, then value, index and length, each low
// byte first.
std::vector<std::uint8_t> Block(std::uint8_t code, std::uint16_t value, std::uint16_t index,
                                std::uint16_t length) {
    return {0x40, code, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8),
            static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)};
}

// The length of 10 matches the payload appended below: four 16-bit words (0, 0, width, height) are
// eight bytes, then bin_x and a 1.
std::vector<std::uint8_t> ReadNow(int field, int camera, int width, int height, int bin_x) {
    std::vector<std::uint8_t> b = Block(3, static_cast<std::uint16_t>(field),
                                        static_cast<std::uint16_t>(camera), 10);
    const std::uint16_t p[] = {0, 0, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)};
    for (const std::uint16_t v : p) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    b.push_back(static_cast<std::uint8_t>(bin_x));
    b.push_back(1);
    return b;
}

// The declaration order is required: clock must exist before cam's lambdas can use it, and cam
// must be built before proto(cam).
struct Rig {
    BenchClock clock;
    sim::CameraModel cam;
    sim::Protocol proto;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kFullFrameBytes);

    Rig()
        : cam(sim::CameraModel::Params{}, [this] { return clock.t; },
              [this](std::uint32_t target) { clock.t = target; }),
          proto(cam) {}

    // Reads every byte the protocol has pending, so dst must have room for a whole reply; the
    // buffer holds one full frame.
    std::size_t Transfer(const std::vector<std::uint8_t>& block, std::uint8_t* dst) {
        proto.Write(block.data(), block.size());
        return proto.Read(dst, proto.pending());
    }
};

// Each iteration clears with code 1, advances the clock by 1000, then reads field 1 and field 2.
// Field 2 is written right after field 1's n bytes, so the buffer ends up holding both fields.
void BM_FullFrameBothFields(benchmark::State& state) {
    Rig rig;
    const auto wiper = Block(1, 0, 0, 0);
    const auto field1 = ReadNow(1, 0, 752, 290, 1);
    const auto field2 = ReadNow(2, 0, 752, 290, 1);
    for (auto _ : state) {
        rig.Transfer(wiper, rig.buffer.data());
        // The time between the clear and the reads is what the model integrates, so without this
        // step the frame has no exposure.
        rig.clock.t += 1000;
        std::size_t n = rig.Transfer(field1, rig.buffer.data());
        n += rig.Transfer(field2, rig.buffer.data() + n);
        benchmark::DoNotOptimize(rig.buffer.data());
        if (n != kFullFrameBytes) state.SkipWithError("short frame");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFullFrameBytes);
}
BENCHMARK(BM_FullFrameBothFields)->Unit(benchmark::kMillisecond);

// A ten-minute exposure on the drifting mount (about 13 px of drift): the
// trailed stars are rendered in slices along the path.
void BM_FullFrameTrailed10Min(benchmark::State& state) {
    Rig rig;
    const auto wiper = Block(1, 0, 0, 0);
    const auto field1 = ReadNow(1, 0, 752, 290, 1);
    const auto field2 = ReadNow(2, 0, 752, 290, 1);
    for (auto _ : state) {
        rig.Transfer(wiper, rig.buffer.data());
        rig.clock.t += 600000;
        std::size_t n = rig.Transfer(field1, rig.buffer.data());
        n += rig.Transfer(field2, rig.buffer.data() + n);
        benchmark::DoNotOptimize(rig.buffer.data());
        if (n != kFullFrameBytes) state.SkipWithError("short frame");
    }
}
BENCHMARK(BM_FullFrameTrailed10Min)->Unit(benchmark::kMillisecond);

void BM_BinnedRead(benchmark::State& state) {
    Rig rig;
    const auto wiper = Block(1, 0, 0, 0);
    const auto binned = ReadNow(3, 0, 752, 290, 2);
    for (auto _ : state) {
        rig.Transfer(wiper, rig.buffer.data());
        rig.clock.t += 1000;
        const std::size_t n = rig.Transfer(binned, rig.buffer.data());
        benchmark::DoNotOptimize(rig.buffer.data());
        // One read of field 3 with bin_x 2 returns 218080 bytes, a quarter of kFullFrameBytes
        // (872320 / 4).
        if (n != 218080) state.SkipWithError("short frame");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 218080);
}
BENCHMARK(BM_BinnedRead)->Unit(benchmark::kMillisecond);

// Uses camera index 1 for both the clear and the 500 × 290 read. No byte count is checked;
// DoNotOptimize only keeps the returned count alive.
void BM_GuiderRead(benchmark::State& state) {
    Rig rig;
    const auto clear = Block(1, 0, 1, 0);
    const auto read = ReadNow(3, 1, 500, 290, 1);
    for (auto _ : state) {
        rig.Transfer(clear, rig.buffer.data());
        rig.clock.t += 1000;
        benchmark::DoNotOptimize(rig.Transfer(read, rig.buffer.data()));
    }
}
BENCHMARK(BM_GuiderRead)->Unit(benchmark::kMillisecond);

// Times the renderer alone, with no model or protocol involved. It uses a default window and
// options, and the 752 × 580 float buffer it writes into is reused every iteration.
void BM_RenderStarsFullSensor(benchmark::State& state) {
    const sim::StarField field{sim::StarFieldParams{}};
    std::vector<float> out(752 * 580);
    const sim::RenderWindow window;
    sim::RenderOptions options;
    for (auto _ : state) {
        field.Render(out.data(), window, options);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_RenderStarsFullSensor)->Unit(benchmark::kMicrosecond);

void BM_MemcpyFullFrame(benchmark::State& state) {
    std::vector<std::uint8_t> src(kFullFrameBytes, 0x5A), dst(kFullFrameBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kFullFrameBytes);
        benchmark::DoNotOptimize(dst.data());
        // ClobberMemory together with DoNotOptimize keeps the copy from being optimised away. The
        // byte rate below gives a baseline to compare with the full-frame read.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kFullFrameBytes);
}
BENCHMARK(BM_MemcpyFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
