#include "camera/field_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The packing of one parity's samples is checked against a plain filter, on
// rows whose length is and is not a whole number of vectors, rows with no
// used sample and rows where every sample is used.
TEST(FieldKernels, PackParityKeepsTheSamplesOfOneParityInOrder) {
    struct Case {
        const char* name;
        int n;
        int unused_every;  // 1: no sample used; 0: every sample used
    };
    const Case cases[] = {
        {"row of the correction", 731, 3}, {"whole vectors", 64, 5}, {"shorter than a vector", 7, 2},
        {"nothing used", 100, 1},          {"everything used", 45, 0}, {"empty", 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<float> ratio(c.n);
        std::vector<int> bin(c.n);
        std::uint32_t seed = 7;
        for (int i = 0; i < c.n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            ratio[i] = 0.5f + static_cast<float>(seed >> 8) / 16777216.0f;
            const bool unused = c.unused_every == 1 || (c.unused_every > 1 && (seed >> 4) % c.unused_every == 0);
            bin[i] = unused ? -1 : static_cast<int>((seed >> 12) % 256);
        }
        for (int parity : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << ", parity " << parity);
            std::vector<float> want_ratio;
            std::vector<int> want_bin;
            for (int i = 0; i < c.n; ++i) {
                if (bin[i] >= 0 && bin[i] % 2 == parity) {
                    want_ratio.push_back(ratio[i]);
                    want_bin.push_back(bin[i]);
                }
            }
            std::vector<float> out_ratio(c.n + 16, -9.0f);
            std::vector<int> out_bin(c.n + 16, -9);
            const int k = field_pack_parity(ratio.data(), bin.data(), c.n, parity, out_ratio.data(), out_bin.data());
            ASSERT_EQ(k, static_cast<int>(want_bin.size()));
            EXPECT_EQ(std::vector<float>(out_ratio.begin(), out_ratio.begin() + k), want_ratio);
            EXPECT_EQ(std::vector<int>(out_bin.begin(), out_bin.begin() + k), want_bin);
        }
    }
}

// The even and odd chains summed side by side give every bin, to the bit, the
// sums of one pass over the whole row: rows with long runs of one bin, with a
// new bin at every sample, with one parity missing and with one parity much
// longer than the other, added onto sums already under way.
TEST(FieldKernels, PairedSumsEqualOnePassToTheBit) {
    struct Case {
        const char* name;
        int n;
        int run;          // samples per run of one bin
        int only_parity;  // -1 both parities
    };
    const Case cases[] = {
        {"long runs", 731, 40, -1}, {"new bin every sample", 731, 1, -1}, {"even bins only", 300, 3, 0},
        {"odd bins only", 17, 2, 1}, {"uneven lengths", 731, 5, -1},     {"empty row", 0, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> ratio(c.n);
        std::vector<int> bin(c.n);
        std::uint32_t seed = 11;
        int k = 0;
        for (int i = 0; i < c.n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            if (i % c.run == 0) k = static_cast<int>((seed >> 9) % 256);
            // Mostly odd bins in the uneven case, so one chain runs on alone.
            if (std::strcmp(c.name, "uneven lengths") == 0 && (seed >> 3) % 5) k |= 1;
            if (c.only_parity >= 0) k = (k & ~1) | c.only_parity;
            ratio[i] = 0.8f + static_cast<float>(seed >> 8) / 16777216.0f * 0.4f;
            bin[i] = (seed >> 20) % 9 == 0 ? -1 : k;
        }
        float want_sum[257], got_sum[257];
        long want_count[257], got_count[257];
        for (int b = 0; b < 257; ++b) {
            want_sum[b] = got_sum[b] = 0.1f * static_cast<float>(b % 13);
            want_count[b] = got_count[b] = b % 5;
        }
        field_ratio_sums(ratio.data(), bin.data(), c.n, want_sum, want_count);
        std::vector<float> er(c.n + 16), odd_r(c.n + 16);
        std::vector<int> eb(c.n + 16), ob(c.n + 16);
        const int ne = field_pack_parity(ratio.data(), bin.data(), c.n, 0, er.data(), eb.data());
        const int no = field_pack_parity(ratio.data(), bin.data(), c.n, 1, odd_r.data(), ob.data());
        field_ratio_sums_pair(er.data(), eb.data(), ne, odd_r.data(), ob.data(), no, got_sum, got_count);
        EXPECT_EQ(std::memcmp(got_sum, want_sum, sizeof got_sum), 0);
        EXPECT_EQ(std::memcmp(got_count, want_count, sizeof got_count), 0);
    }
}

}  // namespace
