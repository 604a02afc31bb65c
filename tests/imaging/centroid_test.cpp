// The centroid as a pure function of a plane view: a result value in, no
// globals read or written and no box shown.
#include <gtest/gtest.h>

#include <vector>

#include "imaging/centroid.h"
#include "imaging/plane_arithmetic.h"

namespace {

constexpr int kW = 60, kH = 40;

// A flat sky of 1000 with a star of a few pixels centred between (x, y) and
// (x + 1, y): the two central samples equal, so the centre lies half a pixel right.
std::vector<unsigned short> sky_with_star(int x, int y, unsigned short peak = 30000) {
    std::vector<unsigned short> p(kW * kH, 1000);
    const int spots[][3] = {{0, 0, peak}, {1, 0, peak}, {-1, 0, 8000}, {2, 0, 8000}, {0, -1, 8000}, {1, -1, 8000},
                            {0, 1, 8000}, {1, 1, 8000}};
    for (const auto& s : spots) p[(y + s[1]) * kW + x + s[0]] = static_cast<unsigned short>(s[2]);
    return p;
}

TEST(ImagingCentroid, OutcomesOfTheMainSearch) {
    const auto star = sky_with_star(30, 20);
    const std::vector<unsigned short> flat(kW * kH, 1000);
    // A box all at one bright level: the peak is the threshold itself.
    const std::vector<unsigned short> saturated(kW * kH, 65024);
    struct Case {
        const char* name;
        const unsigned short* plane;
        int x, y, rad;
        CentroidStatus status;
    };
    const Case cases[] = {
        {"a star", star.data(), 29, 21, 5, CentroidStatus::Found},
        {"flat sky", flat.data(), 30, 20, 5, CentroidStatus::Nothing},
        {"saturated", saturated.data(), 30, 20, 5, CentroidStatus::Overexposed},
        {"box over the left edge", star.data(), 3, 20, 5, CentroidStatus::Outside},
        {"box over the bottom edge", star.data(), 30, 35, 5, CentroidStatus::Outside},
        {"radius beyond 19", star.data(), 30, 20, 20, CentroidStatus::Outside},
        {"negative radius", star.data(), 30, 20, -1, CentroidStatus::Outside},
        {"no plane", nullptr, 30, 20, 5, CentroidStatus::Outside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Centroid r = centroid({c.plane, kW, kH}, c.x, c.y, c.rad, true);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(centroid_text(r.status) == nullptr, c.status == CentroidStatus::Found);
    }
    EXPECT_STREQ(centroid_text(CentroidStatus::Nothing), kCentreNothing);
    EXPECT_STREQ(centroid_text(CentroidStatus::Overexposed), kCentreOverexposed);
    EXPECT_STREQ(centroid_text(CentroidStatus::Outside), kCentreOutside);
}

TEST(ImagingCentroid, TenthsOrNearestPixel) {
    const auto star = sky_with_star(30, 20);
    const Centroid tenths = centroid({star.data(), kW, kH}, 29, 21, 5, true);
    ASSERT_EQ(tenths.status, CentroidStatus::Found);
    EXPECT_EQ(tenths.x, 30);
    EXPECT_EQ(tenths.xdec, 4);   // 30.5 less the box's weight floor, cut to tenths
    EXPECT_EQ(tenths.y, 19);
    EXPECT_EQ(tenths.ydec, 9);
    EXPECT_TRUE(star_seen(tenths));

    const Centroid nearest = centroid({star.data(), kW, kH}, 29, 21, 5, false);
    ASSERT_EQ(nearest.status, CentroidStatus::Found);
    EXPECT_EQ(nearest.x, 30);
    EXPECT_EQ(nearest.y, 20);
    EXPECT_EQ(nearest.xdec, 0);
    EXPECT_EQ(nearest.ydec, 0);
    // The same plane searched twice gives the same answer: nothing is kept.
    const Centroid again = centroid({star.data(), kW, kH}, 29, 21, 5, true);
    EXPECT_EQ(again.x * 10 + again.xdec, tenths.x * 10 + tenths.xdec);
}

TEST(ImagingCentroid, GuiderSearchFailsOnlyOutside) {
    const auto star = sky_with_star(30, 20, 12000);   // faint: brightened fourfold
    const Centroid found = guider_centroid({star.data(), kW, kH}, 29, 21, 5);
    ASSERT_EQ(found.status, CentroidStatus::Found);
    EXPECT_EQ(found.x, 30);
    EXPECT_EQ(found.y, 19);
    const std::vector<unsigned short> flat(kW * kH, 1000);
    const Centroid empty = guider_centroid({flat.data(), kW, kH}, 30, 20, 5);
    EXPECT_EQ(empty.status, CentroidStatus::Found);
    EXPECT_FALSE(star_seen(empty));
    EXPECT_EQ(guider_centroid({star.data(), kW, kH}, 58, 20, 5).status, CentroidStatus::Outside);
}

TEST(ImagingPlaneArithmetic, SamplesAndEvenRows) {
    std::vector<unsigned short> a = {10, 5, 65535, 0, 7};
    const std::vector<unsigned short> b = {3, 9, 65535, 1, 7};
    subtract_samples(a.data(), b.data(), 4);
    EXPECT_EQ(a, (std::vector<unsigned short>{7, 0, 0, 0, 7}));   // the fifth is beyond the count
    std::vector<unsigned short> c = {65535, 1, 2, 3};
    average_samples(c.data(), std::vector<unsigned short>{65535, 2, 3, 3}.data(), 4);
    EXPECT_EQ(c, (std::vector<unsigned short>{65535, 1, 2, 3}));

    std::vector<unsigned short> to(3 * 4, 0);
    std::vector<unsigned short> from(3 * 4);
    for (int i = 0; i < 12; ++i) from[i] = static_cast<unsigned short>(i + 1);
    copy_even_rows({to.data(), 3, 4}, {from.data(), 3, 4});
    EXPECT_EQ(to, (std::vector<unsigned short>{1, 2, 3, 0, 0, 0, 7, 8, 9, 0, 0, 0}));
}

}  // namespace
