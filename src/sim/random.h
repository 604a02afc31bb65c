// Small, fast and fully reproducible random numbers for the simulated camera.
//
// The standard library's distributions are allowed to differ between library
// versions, which would make a "reproducible" frame depend on the toolchain.
// These generators are defined here bit for bit, so a seed gives the same
// frame everywhere.
#pragma once

#include <cmath>
#include <cstdint>

namespace sim {

// One step of SplitMix64: advances `state` and returns a well-mixed value.
// Used to expand a single seed into generator state and to derive streams.
inline std::uint64_t SplitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Derives an independent seed for stream number `stream` of `seed` (for
// example one stream per frame read, so each read has its own noise).
inline std::uint64_t MixSeed(std::uint64_t seed, std::uint64_t stream) {
    std::uint64_t s = seed ^ (stream * 0xD1B54A32D192ED03ULL);
    SplitMix64(s);
    return SplitMix64(s);
}

// xoshiro256** generator with uniform and normal deviates.
class Rng {
public:
    explicit Rng(std::uint64_t seed) {
        std::uint64_t s = seed;
        for (auto& w : s_) w = SplitMix64(s);
    }

    std::uint64_t Next() {
        const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = Rotl(s_[3], 45);
        return result;
    }

    // Uniform in [0, 1) with 53 random bits.
    double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

    // Standard normal deviate (Box–Muller; the second value of each pair is kept).
    double Normal() {
        if (has_spare_) {
            has_spare_ = false;
            return spare_;
        }
        double u1 = Uniform();
        if (u1 < 1e-300) u1 = 1e-300;  // log(0) guard
        const double u2 = Uniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        const double a = 6.283185307179586 * u2;
        spare_ = r * std::sin(a);
        has_spare_ = true;
        return r * std::cos(a);
    }

private:
    static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t s_[4]{};
    double spare_ = 0.0;
    bool has_spare_ = false;
};

}  // namespace sim
