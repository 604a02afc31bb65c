// Self-guiding on a full-resolution exposure switches the guide field at half
// time: the first field is read out then and kept, guiding goes on in the
// first field's rows, and the frame is assembled from both halves. On the
// simulator with an imperfect mount and the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "camera/commands.h"
#include "support/guiding_session.h"

namespace {

using guiding_session::Mode;
using guiding_session::Result;
using guiding_session::Rig;

// What the run showed in the information window's caption, change by change,
// with the virtual time and the camera's read count at the change.
struct CaptionChange {
    std::string caption;
    std::uint32_t t;
    std::uint64_t reads;
};

struct SwitchCase {
    const char* name;
    bool full_resolution;   // "High Res(Interlaced)", which self-guiding switches in
    bool dark;              // a matching self-guiding dark frame
};

class SelfGuideSwitch : public ::testing::TestWithParam<SwitchCase> {
protected:
    void SetUp() override {
        slewx = 3;
        slewy = 2;
        backlashy = 0;
        rig.PickMainStar();
        selfguiding = 1;
        selfguiding_exp_range = 's';
        selfguiding_exp_value = 1;
        exp_range = 'm';
        exp_value = kMinutes;
        const SwitchCase c = GetParam();
        binned = c.full_resolution ? 0 : 1;
        highres_nonintl = c.full_resolution ? 1 : 0;
        highres_intl = 0;
        binned21 = 0;
        selfguidinghigh = c.full_resolution ? 1 : 0;
        switch_frame = c.full_resolution ? 1 : 0;
        selfguiding21 = 0;
        RZ_binned();
        if (c.dark) {
            selfguiding_darkframe = 1;
            darkframes = kDarkFrames;
        }
        rig.backend.OnDialog(7, [](platform::TDialog& d) { d.CloseWindow(1); });
        rig.backend.on_wait = [this] {
            max_switched = std::max(max_switched, switched_frame);
            if (changes.empty() || changes.back().caption != info_caption)
                changes.push_back({info_caption, platform::now_ms(), rig.device().read_count()});
        };
    }
    // The run, measured from the start of the command.
    Result Run() {
        reads_before = rig.device().read_count();
        rig.BeginMeasure();
        HV_Control();
        reads_after = rig.device().read_count();
        rig.backend.on_wait = nullptr;
        return rig.EndMeasure();
    }
    long CaptionsNamed(const std::string& caption) const {
        return std::count_if(changes.begin(), changes.end(),
                             [&](const CaptionChange& ch) { return ch.caption == caption; });
    }
    // Virtual time of the first progress event whose caption begins with `caption` at `position` (-1: any).
    long ProgressAt(const std::string& caption, int position = -1) const {
        for (const auto& line : rig.backend.Events("progress")) {
            if (line.find("\"caption\":\"" + caption) == std::string::npos) continue;
            if (position >= 0 && line.find("\"position\":" + std::to_string(position) + "}") == std::string::npos &&
                line.find("\"position\":" + std::to_string(position) + ",") == std::string::npos)
                continue;
            const auto p = line.find("\"t\":");
            return std::stol(line.substr(p + 4));
        }
        return -1;
    }

    static constexpr int kMinutes = 4;
    static constexpr long kExposureMs = kMinutes * 60000L;
    static constexpr int kDarkFrames = 20;
    Rig rig;
    std::vector<CaptionChange> changes;
    int max_switched = 0;
    std::uint64_t reads_before = 0, reads_after = 0;
};

TEST_P(SelfGuideSwitch, TheFieldSwitchesOnceAtHalfTimeOnlyWhenAFullResolutionExposureAsksForIt) {
    const SwitchCase c = GetParam();
    Run();
    const std::string downloading = "Guiding Info - Downloading Image";
    const std::string after = c.dark ? "Guiding Info - Darkframe in Progress" : "Guiding Info";
    EXPECT_EQ(switched_frame, 0) << "the run ends with the frame unswitched";
    EXPECT_EQ(selfguiding, 0);
    EXPECT_EQ(switching, 0);
    if (!c.full_resolution) {
        EXPECT_EQ(CaptionsNamed(downloading), 0);
        EXPECT_EQ(CaptionsNamed("Guiding Info - Switching Guiding Frame"), 0);
        EXPECT_EQ(max_switched, 0);
        return;
    }
    ASSERT_EQ(CaptionsNamed(downloading), 1);
    EXPECT_EQ(max_switched, 1);
    const auto at = std::find_if(changes.begin(), changes.end(),
                                 [&](const CaptionChange& ch) { return ch.caption == downloading; });
    ASSERT_LT(at + 2, changes.end());
    EXPECT_EQ(at[1].caption, "Guiding Info - Switching Guiding Frame");
    EXPECT_EQ(at[2].caption, after);

    // The first field is read once half the exposure has passed, within a guide cycle of it.
    const long wait_start = ProgressAt("EXPOSURE UNDERWAY", 0);
    ASSERT_GE(wait_start, 0);
    const long half = static_cast<long>(at->t) - wait_start;
    EXPECT_GE(half, kExposureMs / 2);
    EXPECT_LT(half, kExposureMs / 2 + 3000);
    // The bar restarts from its middle, and the second half is a full half.
    EXPECT_GT(ProgressAt("EXPOSURE UNDERWAY", 128), static_cast<long>(at->t));
    const long readout = ProgressAt("READ RZ CAMERA");
    ASSERT_GT(readout, 0);
    EXPECT_GE(readout - static_cast<long>(at[2].t), kExposureMs / 2);
    EXPECT_LT(readout - static_cast<long>(at[2].t), kExposureMs / 2 + 3000);

    if (c.dark) {
        // A dark frame reads as many guide frames in each half as the light
        // exposure guided on: darkframes / 2 before the switch, the switch's
        // own three and darkframes / 2 after, around the two field reads.
        EXPECT_EQ(at->reads - reads_before, static_cast<std::uint64_t>(kDarkFrames / 2));
        EXPECT_EQ(reads_after - reads_before, static_cast<std::uint64_t>(kDarkFrames + 3 + 2));
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, SelfGuideSwitch,
                         ::testing::Values(SwitchCase{"FullResolution", true, false},
                                           SwitchCase{"Binned", false, false},
                                           SwitchCase{"FullResolutionDarkFrame", true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

class SelfGuideSwitchImage : public SelfGuideSwitch {};

// Mean of the rows of one field (0 even, 1 odd) between rows 20 and 560.
double FieldMean(int field) {
    double sum = 0;
    long count = 0;
    for (int y = 20 + field; y < 560; y += 2) {
        for (int x = 0; x < 752; ++x) sum += image_int[y * 752 + x];
        count += 752;
    }
    return sum / static_cast<double>(count);
}
// Brightest sample of one field within 8 pixels of (x, y).
unsigned short PeakNear(int field, int x, int y) {
    unsigned short m = 0;
    for (int r = y - 8; r <= y + 8; ++r) {
        if ((r & 1) != field) continue;
        for (int col = x - 8; col <= x + 8; ++col) m = std::max(m, image_int[r * 752 + col]);
    }
    return m;
}

TEST_P(SelfGuideSwitchImage, FrameHoldsBothHalvesAndTheStarStaysPut) {
    apply_correction = 0;   // the fields as read, not matched to each other
    const Result r = Run();
    // The same sky left to drift for as long.
    const double unguided = rig.Run(Mode::Unguided, kMinutes).rms;
    EXPECT_FALSE(r.lost);
    EXPECT_GT(r.pulses, 3);
    EXPECT_LT(r.rms, unguided / 3.0) << "guided " << r.rms << " px, unguided " << unguided << " px";

    ASSERT_EQ(width1, 752);
    ASSERT_EQ(height1, 580);
    // Each field saw half the exposure: above the bias their light differs
    // only by the second field's response, where a second field left
    // integrating through the switch would hold the whole exposure's light.
    const auto sky = guiding_session::SkyParams();
    const double even = FieldMean(0), odd = FieldMean(1);
    ASSERT_GT(even, sky.bias_adu + 1000.0);
    EXPECT_NEAR((odd - sky.bias_adu) / (even - sky.bias_adu), sky.field2_response, 0.1)
        << "even " << even << ", odd " << odd;
    // The guide frames read after the switch land at the top of the image
    // plane; the first field kept from half time covers them again.
    for (int y = 0; y < 24; y += 2) {
        double row = 0;
        for (int x = 0; x < 752; ++x) row += image_int[y * 752 + x];
        EXPECT_NEAR(row / 752 / even, 1.0, 0.15) << "even row " << y;
    }
    // The star is in both fields where it was picked.
    const int sx = static_cast<int>(Rig::kStarX), sy = static_cast<int>(Rig::kStarY);
    EXPECT_GT(PeakNear(0, sx, sy), 4 * even);
    EXPECT_GT(PeakNear(1, sx, sy), 4 * odd);
}

INSTANTIATE_TEST_SUITE_P(Light, SelfGuideSwitchImage, ::testing::Values(SwitchCase{"FullResolution", true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
