// The mount model: drift, guide motion from the relays, Dec backlash, and the
// mean sky offset over an exposure.
#include "sim/mount_model.h"

#include <gtest/gtest.h>

TEST(MountModelTest, DriftsAtItsRateWithoutGuideMotion) {
    sim::MountParams p;
    p.drift_x_px_per_s = 0.5;
    p.drift_y_px_per_s = -0.25;
    sim::MountModel m(p, 1000);
    const sim::SkyOffset o = m.OffsetAt(9000);
    EXPECT_NEAR(o.x, 4.0, 1e-9);
    EXPECT_NEAR(o.y, -2.0, 1e-9);
}

TEST(MountModelTest, EachRelayMovesTheSkyAtTheGuideRate) {
    struct Case {
        std::uint8_t bits;
        double x, y;
    };
    const Case cases[] = {
        // East and north move the sky towards +x and +y.
        {sim::kRelayWest, -6.0, 0.0},
        {sim::kRelayEast, 6.0, 0.0},
        {sim::kRelaySouth, 0.0, -6.0},
        {sim::kRelayNorth, 0.0, 6.0},
        {sim::kRelayWest | sim::kRelaySouth, -6.0, -6.0},
        {sim::kRelayEast | sim::kRelayWest, 0.0, 0.0},  // opposite relays cancel
        {0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        sim::MountParams p;
        p.guide_rate_px_per_s = 3.0;
        sim::MountModel m(p, 0);
        m.SetRelays(c.bits, 1000);
        m.SetRelays(0, 3000);
        const sim::SkyOffset o = m.OffsetAt(10000);
        EXPECT_NEAR(o.x, c.x, 1e-9) << "bits " << int(c.bits);
        EXPECT_NEAR(o.y, c.y, 1e-9) << "bits " << int(c.bits);
    }
}

TEST(MountModelTest, DecBacklashSwallowsMotionAfterAReversal) {
    sim::MountParams p;
    p.guide_rate_px_per_s = 2.0;
    p.dec_backlash_px = 1.5;
    sim::MountModel m(p, 0);
    // Engaged for south at the start: the first south pulse moves fully.
    m.SetRelays(sim::kRelaySouth, 0);
    m.SetRelays(0, 1000);
    EXPECT_NEAR(m.OffsetAt(1000).y, -2.0, 1e-9);
    // Reversal: 1.5 of the 2 pixels of motor travel only cross the gap.
    m.SetRelays(sim::kRelayNorth, 2000);
    EXPECT_NEAR(m.OffsetAt(2500).y, -2.0, 1e-9);  // still inside the gap
    m.SetRelays(0, 3000);
    EXPECT_NEAR(m.OffsetAt(3000).y, -1.5, 1e-9);
    // Same direction again: no loss.
    m.SetRelays(sim::kRelayNorth, 4000);
    m.SetRelays(0, 5000);
    EXPECT_NEAR(m.OffsetAt(5000).y, 0.5, 1e-9);
    // Back south: the gap is crossed again.
    m.SetRelays(sim::kRelaySouth, 6000);
    m.SetRelays(0, 7000);
    EXPECT_NEAR(m.OffsetAt(7000).y, 0.0, 1e-9);
    // Right ascension has no backlash.
    m.SetRelays(sim::kRelayEast, 8000);
    m.SetRelays(sim::kRelayWest, 9000);
    m.SetRelays(0, 10000);
    EXPECT_NEAR(m.OffsetAt(10000).x, 0.0, 1e-9);
}

TEST(MountModelTest, AverageOffsetIsTheMeanOverTheExposure) {
    sim::MountParams p;
    p.guide_rate_px_per_s = 2.0;
    p.dec_backlash_px = 1.0;
    sim::MountModel m(p, 0);
    // x: west from 1 s to 3 s: 0 until 1 s, ramps to -4 at 3 s, stays; the
    // mean over 0 .. 4 s is -2.
    // y: north from 0 s to 2 s, the first 0.5 s only crossing the gap: the sky
    // reaches 3 at 2 s, then stays. Mean over 0 .. 4 s:
    // (0 * 0.5 + 1.5 * 1.5 + 3 * 2) / 4 = 2.0625.
    m.SetRelays(sim::kRelayNorth, 0);
    m.SetRelays(sim::kRelayNorth | sim::kRelayWest, 1000);
    m.SetRelays(sim::kRelayWest, 2000);
    m.SetRelays(0, 3000);
    const sim::SkyOffset avg = m.AverageOffset(0, 4000);
    EXPECT_NEAR(avg.x, -2.0, 1e-9);
    EXPECT_NEAR(avg.y, 2.0625, 1e-9);
    // A zero-length interval gives the offset at that time.
    EXPECT_NEAR(m.AverageOffset(4000, 4000).x, -4.0, 1e-9);
}

TEST(MountModelTest, JumpsCountFromTheirTimeAndOldHistoryCanBeDropped) {
    sim::MountModel m(sim::MountParams{}, 0);
    m.Jump(10.0, -4.0, 1000);
    EXPECT_NEAR(m.AverageOffset(0, 2000).x, 5.0, 1e-9);
    EXPECT_NEAR(m.AverageOffset(0, 2000).y, -2.0, 1e-9);
    for (int i = 1; i <= 50; ++i) m.SetRelays(i % 2 ? sim::kRelayWest : 0, 2000 + i * 100);
    const sim::SkyOffset before = m.AverageOffset(4000, 7000);
    const std::size_t knots = m.knot_count();
    m.ForgetBefore(4000);
    EXPECT_LT(m.knot_count(), knots);
    const sim::SkyOffset after = m.AverageOffset(4000, 7000);
    EXPECT_DOUBLE_EQ(before.x, after.x);
    EXPECT_DOUBLE_EQ(before.y, after.y);
}

TEST(MountModelTest, OnlyOneLongMoveShowsANewField) {
    struct Case {
        const char* name;
        int moves;
        std::int64_t each_ms;
        double rate;   // pixels per second
        bool new_field;
    };
    const Case cases[] = {
        {"a hundred guide pulses of 3 px, 300 px in all", 100, 1000, 3.0, false},
        {"one move of 140 px", 1, 1000, 140.0, false},
        {"one move of 160 px", 1, 1000, 160.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::MountParams p;
        p.recentre_px = 150.0;
        sim::MountModel m(p, 0);
        std::int64_t t = 0;
        for (int i = 0; i < c.moves; ++i) {
            m.SetMotion(-1, 0, c.rate, t);
            t += c.each_ms;
            m.SetMotion(0, 0, c.rate, t);
            t += 500;
        }
        EXPECT_EQ(m.field_number() != 0, c.new_field);
        // A new field starts with the sky back where it was; otherwise the
        // moves east shifted it towards +x.
        const double moved = c.rate * static_cast<double>(c.moves * c.each_ms) / 1000.0;
        EXPECT_NEAR(m.OffsetAt(t).x, c.new_field ? 0.0 : moved, 1e-6);
    }
}

TEST(MountModelTest, StoppingAGoToLeavesTheMountWhereItHadGot) {
    sim::MountParams p;
    p.drift_x_px_per_s = p.drift_y_px_per_s = 0.0;
    sim::MountModel m(p, 0);
    const sim::Pointing from = m.PointingAt(0);
    const sim::Pointing to{from.ra_hours + 1.0, from.dec_deg - 10.0};
    m.GoTo(to, 1000, 5000);
    m.StopSlew(3000);   // half way
    EXPECT_FALSE(m.Slewing(3000));
    const int field = m.field_number();
    for (const std::int64_t t : {3000, 6000, 60000}) {
        const sim::Pointing at = m.PointingAt(t);
        EXPECT_NEAR(at.ra_hours, from.ra_hours + 0.5, 1e-9) << t;
        EXPECT_NEAR(at.dec_deg, from.dec_deg - 5.0, 1e-9) << t;
    }
    // Nothing under way: a stop changes nothing.
    m.StopSlew(70000);
    EXPECT_EQ(m.field_number(), field);
    EXPECT_NEAR(m.PointingAt(70000).dec_deg, from.dec_deg - 5.0, 1e-9);
}
