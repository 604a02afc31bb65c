// The mount model's timed stops (the handset's guide pulses): an axis stops
// at its own time whenever the model is next asked, so the sky's path and its
// mean over an exposure are exact; and sync, which renames where the mount
// points without moving the sky.
#include <gtest/gtest.h>

#include "sim/mount_model.h"

namespace {

sim::MountModel GuideMount() {
    sim::MountParams p;
    p.guide_rate_px_per_s = 3.0;
    p.dec_backlash_px = 0.0;
    return sim::MountModel(p, 0);
}

TEST(MountTimedStopTest, EachAxisStopsAtItsTimeHoweverLateTheModelIsAsked) {
    struct Case {
        const char* name;
        std::int64_t x_stop, y_stop;   // after starting both axes at t = 1000
        std::int64_t asked;            // when the offset is first asked
        double x, y;
    };
    const Case cases[] = {
        // East (x_dir -1) moves the sky to +x, north (y_dir -1) to +y.
        {"both, asked long after", 2000, 3000, 60000, 3.0, 6.0},
        {"y first", 4000, 1500, 60000, 9.0, 1.5},
        {"asked between the stops", 2000, 5000, 3000, 3.0, 12.0},
        {"same time", 2500, 2500, 2500, 4.5, 4.5},
        {"a stop in the past stops at the latest time seen", 500, 500, 1000, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::MountModel m = GuideMount();
        m.SetMotion(-1, -1, -1.0, 1000);
        m.ScheduleStop(true, c.x_stop);
        m.ScheduleStop(false, c.y_stop);
        const sim::SkyOffset first = m.OffsetAt(c.asked);
        const sim::SkyOffset o = m.OffsetAt(60000);
        EXPECT_NEAR(o.x, c.x, 1e-9);
        EXPECT_NEAR(o.y, c.y, 1e-9);
        EXPECT_EQ(m.x_direction(), 0);
        EXPECT_EQ(m.y_direction(), 0);
        if (c.asked >= std::max(c.x_stop, c.y_stop)) {
            EXPECT_NEAR(first.x, c.x, 1e-9);
            EXPECT_NEAR(first.y, c.y, 1e-9);
        }
    }
}

TEST(MountTimedStopTest, TheMeanOverAnExposureSeesTheStopWhereItWas) {
    sim::MountModel m = GuideMount();
    m.SetMotion(-1, 0, -1.0, 1000);
    m.ScheduleStop(true, 2000);
    // Over [0, 4000]: 0 until 1000, rising to 3 px at 2000, then 3 px: mean (1.5 + 3 * 2) / 4.
    const sim::SkyOffset mean = m.AverageOffset(0, 4000);
    EXPECT_NEAR(mean.x, (1.5 + 6.0) / 4.0, 1e-9);
    EXPECT_NEAR(mean.y, 0.0, 1e-9);
}

TEST(MountTimedStopTest, ANewMotionDropsTheScheduledStops) {
    sim::MountModel m = GuideMount();
    m.SetMotion(-1, 0, -1.0, 0);
    m.ScheduleStop(true, 1000);
    m.SetMotion(-1, 0, -1.0, 500);   // a held move takes over: no stop at 1000
    EXPECT_NEAR(m.OffsetAt(3000).x, 9.0, 1e-9);
    EXPECT_EQ(m.x_direction(), -1);
}

TEST(MountTimedStopTest, SyncRenamesThePointingAndLeavesTheSkyAndField) {
    sim::MountModel m = GuideMount();
    m.SetMotion(1, 0, -1.0, 0);   // west
    m.SetMotion(0, 0, -1.0, 2000);
    const sim::SkyOffset sky = m.OffsetAt(2000);
    const int field = m.field_number();
    m.Sync({10.5, -20.25}, 2000);
    EXPECT_EQ(m.field_number(), field);
    EXPECT_EQ(m.OffsetAt(2000).x, sky.x);
    EXPECT_EQ(m.OffsetAt(2000).y, sky.y);
    const sim::Pointing p = m.PointingAt(2000);
    EXPECT_NEAR(p.ra_hours, 10.5, 1e-12);
    EXPECT_NEAR(p.dec_deg, -20.25, 1e-12);
    // Moves after the sync count from the synced place: 6 px south at 2.5"/px.
    m.SetMotion(0, 1, -1.0, 3000);
    m.SetMotion(0, 0, -1.0, 5000);
    EXPECT_NEAR(m.PointingAt(6000).dec_deg, -20.25 - 15.0 / 3600.0, 1e-12);
}

}  // namespace
