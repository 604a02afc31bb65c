#include "camera/field_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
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

// The one-pass row against the row function and the two packs, on rows
// whose samples sit on every edge of the tests (2000 and 60000 above the bias,
// a / c at 0.75 and 1.5, the odd sample at and below the bias), across whole
// vectors and the columns left over.
TEST(FieldKernels, PackedRowEqualsTheRowAndItsTwoPacks) {
    const int b = 480;
    const int edges[] = {0, 1, 479, 480, 481, 2480, 2481, 2482, 60479, 60480, 60481, 65535, 3480, 4480, 5480, 8480,
                         6480, 12000, 30000, 45000};
    constexpr int W = 752;
    std::vector<unsigned short> plane(3 * W);
    std::uint32_t seed = 5;
    for (int trial = 0; trial < 200; ++trial) {
        for (auto& v : plane) {
            seed = seed * 1664525u + 1013904223u;
            const int pick = static_cast<int>((seed >> 8) % 24);
            v = static_cast<unsigned short>(pick < 20 ? edges[pick] : 2480 + (seed >> 12) % 20000);
        }
        // Some columns with a / c exactly 0.75 and 1.5.
        for (int x = 0; x < W; x += 37) {
            plane[x] = static_cast<unsigned short>(b + 3000);
            plane[2 * W + x] = static_cast<unsigned short>(b + (x % 2 ? 4000 : 2000));
        }
        const unsigned short* above = plane.data();
        const unsigned short* row = above + W;
        const unsigned short* below = row + W;
        for (auto [x0, x1] : {std::pair{10, 740}, std::pair{1, 751}, std::pair{5, 11}, std::pair{0, 15}}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << ", columns " << x0 << "-" << x1);
            const int n = x1 - x0 + 1;
            std::vector<float> ratio(n), want_er(n + 16), want_or(n + 16), er(n + 17), odd_r(n + 17);
            std::vector<int> bin(n), want_eb(n + 16), want_ob(n + 16), eb(n + 17), ob(n + 17);
            field_ratio_row(above, row, below, b, x0, x1, ratio.data(), bin.data());
            const int want_ne = field_pack_parity(ratio.data(), bin.data(), n, 0, want_er.data(), want_eb.data());
            const int want_no = field_pack_parity(ratio.data(), bin.data(), n, 1, want_or.data(), want_ob.data());
            int no = -1;
            const int ne = field_ratio_row_packed(above, row, below, b, x0, x1, er.data(), eb.data(), odd_r.data(),
                                                  ob.data(), &no);
            ASSERT_EQ(ne, want_ne);
            ASSERT_EQ(no, want_no);
            EXPECT_EQ(std::memcmp(er.data(), want_er.data(), sizeof(float) * ne), 0);
            EXPECT_EQ(std::memcmp(odd_r.data(), want_or.data(), sizeof(float) * no), 0);
            EXPECT_TRUE(std::equal(eb.begin(), eb.begin() + ne, want_eb.begin()));
            EXPECT_TRUE(std::equal(ob.begin(), ob.begin() + no, want_ob.begin()));
        }
    }
}

}  // namespace
