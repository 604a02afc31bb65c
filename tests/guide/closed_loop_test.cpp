// Guiding in a closed loop on the simulator: the mount drifts, has a periodic
// error, Dec backlash and seeing jitter; each way of guiding keeps the star's
// true position within a third of the unguided tracking error, and a cloud
// that hides the star is reported as a lost star.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "camera/commands.h"
#include "support/guiding_session.h"

namespace {

using guiding_session::Mode;
using guiding_session::Result;
using guiding_session::Rig;

// Training on the main camera, then guiding at the rates it found, with the
// direction letters as they come (no swap): the simulated mount is wired the
// ordinary way.
void Prepare(Mode mode) {
    if (mode == Mode::Main || mode == Mode::Self) {
        slewx = 3;   // columns per second of pulse
        slewy = 2;   // field rows of the guide frame: 1.5 per second
        backlashy = 0;
    }
    if (mode == Mode::Guider) {
        guider_slewx = 2;   // the guider sees the sky at 0.6 of the main scale: 1.8 px/s
        guider_slewy = 2;
    }
}

class ClosedLoop : public ::testing::TestWithParam<Mode> {};

TEST_P(ClosedLoop, GuidedRmsIsUnderAThirdOfUnguided) {
    double unguided = 0.0;
    {
        Rig rig;
        unguided = rig.Run(Mode::Unguided, 10).rms;
    }
    Rig rig;
    Prepare(GetParam());
    const Result r = rig.Run(GetParam(), 10);
    EXPECT_FALSE(r.lost);
    EXPECT_GT(r.samples, 500);
    EXPECT_GT(r.pulses, 10);
    EXPECT_LT(r.rms, unguided / 3.0) << "guided " << r.rms << " px, unguided " << unguided << " px";
}

// What runs between two corrections is called once between every two guide
// frames, while guiding is still on, for each way of guiding.
TEST_P(ClosedLoop, BetweenHookRunsBetweenTwoFrames) {
    Rig rig;
    Prepare(GetParam());
    std::vector<std::uint64_t> reads;
    bool guiding_on = true;
    set_guide_between_hook([&] {
        reads.push_back(rig.device().read_count());
        guiding_on = guiding_on && (guiding || selfguiding || guider_guiding_standalone);
    });
    const Result r = rig.Run(GetParam(), 2);
    set_guide_between_hook({});
    EXPECT_FALSE(r.lost);
    EXPECT_GT(reads.size(), 10u);
    EXPECT_TRUE(guiding_on);
    for (std::size_t i = 1; i < reads.size(); ++i) EXPECT_GT(reads[i], reads[i - 1]) << "call " << i;
}

INSTANTIATE_TEST_SUITE_P(Modes, ClosedLoop, ::testing::Values(Mode::Main, Mode::Self, Mode::Guider),
                         [](const auto& tpi) {
                             switch (tpi.param) {
                                 case Mode::Main: return std::string("MainCamera");
                                 case Mode::Self: return std::string("SelfGuiding");
                                 case Mode::Guider: return std::string("GuiderCamera");
                                 default: return std::string("Unguided");
                             }
                         });

// The same guiding with the pulses sent as LX200 move and stop strings
// through the camera's serial port instead of the socket's relays.
TEST(ClosedLoopLx200, GuidingOverTheLx200LinkConvergesWithTheLettersUnswapped) {
    double unguided = 0.0;
    {
        Rig rig;
        unguided = rig.Run(Mode::Unguided, 10).rms;
    }
    for (const Mode mode : {Mode::Main, Mode::Guider}) {
        SCOPED_TRACE(guiding_session::ModeName(mode));
        Rig rig;
        Prepare(mode);
        telescope = 'l';
        const Result r = rig.Run(mode, 10);
        EXPECT_FALSE(r.lost);
        EXPECT_TRUE(rig.device().relay_events().empty()) << "no relay was used";
        EXPECT_FALSE(rig.device().serial_writes(Port).empty()) << "the pulses went over the serial port";
        EXPECT_LT(r.rms, unguided / 3.0) << "guided " << r.rms << " px, unguided " << unguided << " px";
    }
}

TEST(ClosedLoopCloud, AStarHiddenDuringSelfGuidingEndsTheExposureWithMessage57) {
    Rig rig;
    Prepare(Mode::Self);
    // The cloud comes two virtual minutes into the exposure.
    const std::uint32_t cloud_at = platform::now_ms() + 120000;
    rig.backend.on_second = [&rig, cloud_at] {
        if (static_cast<std::int32_t>(platform::now_ms() - cloud_at) >= 0) rig.device().mount_errors().SetCloud(true);
    };
    const Result r = rig.Run(Mode::Self, 10);
    EXPECT_TRUE(r.lost);
    EXPECT_EQ(selfguiding, 0);
}

TEST(ClosedLoopCloud, AStarHiddenDuringGuiderGuidingStopsIt) {
    Rig rig;
    Prepare(Mode::Guider);
    const std::uint32_t cloud_at = platform::now_ms() + 60000;
    rig.backend.on_second = [&rig, cloud_at] {
        if (static_cast<std::int32_t>(platform::now_ms() - cloud_at) >= 0) rig.device().mount_errors().SetCloud(true);
    };
    const Result r = rig.Run(Mode::Guider, 10);
    EXPECT_TRUE(r.lost);
    EXPECT_EQ(guider_guiding_standalone, 0);
}

}  // namespace

namespace {

// Train on the picked star, guide ten virtual minutes, press a key.
TEST(ClosedLoopSession, TrainThenGuideTenMinutesThenAKeyEndsIt) {
    Rig rig;
    Prepare(Mode::Unguided);
    exp_range = 's';
    exp_value = 1;
    rig.PickMainStar();
    camera().assume_found(true);
    CmTrainGuide();
    const auto boxes = rig.backend.Events("box");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("slewx = "), std::string::npos) << boxes.back();
    EXPECT_EQ(picked_star, 0);  // a new star must be picked before guiding
    // The simulated mount moves 3 px/s at the guide rate: 3 columns and 1.5
    // field rows of the guide frame.
    EXPECT_NEAR(slewx, 3, 1);
    EXPECT_NEAR(slewy, 1.5, 0.5);

    const Result r = rig.Run(Mode::Main, 10);
    EXPECT_FALSE(r.lost);
    EXPECT_NE(rig.LastBox().find("Guiding Terminated"), std::string::npos);
    EXPECT_EQ(guiding, 0);
    // The frame placement is undone: the guide frame back at its focus place.
    EXPECT_EQ(focus_x, 312);
    EXPECT_EQ(focus_y, 65);
    EXPECT_GT(r.pulses, 10);
}

}  // namespace

