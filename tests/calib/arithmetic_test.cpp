// Plane subtraction and averaging, restoring the even rows, the undo copy and
// the Undo command with its history line.
#include "calib/arithmetic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/command_ids.h"
#include "core/history.h"
#include "core/state.h"
#include "support/headless_fixture.h"

namespace {

using Plane = std::vector<unsigned short>;

// Pairs of samples and what each operation makes of them, one sample each,
// repeated over the whole plane with a marker beyond intlength.
TEST(PlaneArithmetic, SubtractAndAverageSampleBySample) {
    struct Case {
        unsigned short image, trial, difference, average;
    };
    const Case cases[] = {
        {5, 3, 2, 4},          {3, 3, 0, 3},         {3, 5, 0, 4},     {65535, 65535, 0, 65535},
        {1, 2, 0, 1},          {65535, 0, 65535, 32767}, {0, 65535, 0, 32767}, {40000, 39999, 1, 39999},
    };
    for (int geometry : {1, 0}) {
        binned = geometry;
        RZ_binned();
        const std::size_t n = sizeof cases / sizeof cases[0];
        Plane image(kPlaneSamples, 777), trial(kPlaneSamples, 0), sub, avg;
        for (long i = 0; i < intlength; ++i) {
            image[i] = cases[i % n].image;
            trial[i] = cases[i % n].trial;
        }
        sub = image;
        avg = image;
        do_subtract_image(sub.data(), trial.data());
        do_average_image(avg.data(), trial.data());
        for (long i = 0; i < intlength; ++i) {
            ASSERT_EQ(sub[i], cases[i % n].difference) << "binned " << geometry << " sample " << i;
            ASSERT_EQ(avg[i], cases[i % n].average) << "binned " << geometry << " sample " << i;
        }
        // Nothing beyond the samples of the current geometry is touched.
        for (long i = intlength; i < kPlaneSamples; ++i) {
            ASSERT_EQ(sub[i], 777);
            ASSERT_EQ(avg[i], 777);
        }
    }
}

TEST(PlaneArithmetic, AddImageRestoresTheEvenRows) {
    binned = 0;
    RZ_binned();
    Plane image(kPlaneSamples, 1), trial(kPlaneSamples);
    for (int i = 0; i < kPlaneSamples; ++i) trial[i] = static_cast<unsigned short>(i % 60000 + 2);
    do_add_image(image.data(), trial.data(), 0);
    for (int y = 0; y < height1; ++y) {
        for (int x = 0; x < width1; ++x) {
            const int i = y * width1 + x;
            ASSERT_EQ(image[i], y % 2 == 0 ? trial[i] : 1) << "row " << y << " column " << x;
        }
    }
    for (int i = width1 * height1; i < kPlaneSamples; ++i) ASSERT_EQ(image[i], 1);
}

TEST(PlaneArithmetic, UndoSaveCopiesTheShownPlaneAndRebindsTheViews) {
    binned = 1;
    RZ_binned();
    for (long i = 0; i < kPlaneSamples; ++i) {
        trial_int[i] = static_cast<unsigned short>(i * 7);
        undo_int[i] = 5;
        save_int[i] = 9;
    }
    image.fred3 = &trial_int;   // a command showing the trial plane
    undo.fred3 = &save_int;
    undo_save_option();
    EXPECT_EQ(image.fred3, &image_int);
    EXPECT_EQ(undo.fred3, &undo_int);
    for (long i = 0; i < intlength; ++i) ASSERT_EQ(save_int[i], static_cast<unsigned short>(i * 7));
    EXPECT_EQ(save_int[intlength], 9);
    EXPECT_EQ(undo_int[0], 5);
}

class Undo : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        Start();
        std::memset(process_info, 0, sizeof process_info);
    }
    static void Fill(unsigned short* p, unsigned short v) {
        for (long i = 0; i < kPlaneSamples; ++i) p[i] = v;
    }
    static std::vector<std::string> History() {
        std::vector<std::string> lines;
        for (int i = 0; i < 17; ++i) lines.emplace_back(process_info[i]);
        return lines;
    }
};

TEST_F(Undo, UndoTwiceRestoresTheSameCopyAndRemovesTwoLines) {
    Fill(image_int, 100);
    Fill(undo_int, 200);
    add_process_info("Dark Frame Subtracted");
    add_process_info("Gaussian Filter");
    add_process_info("Unsharp Mask");
    window().SendCommand(CM_UNDO);
    for (long i = 0; i < intlength; ++i) ASSERT_EQ(image_int[i], 200);
    EXPECT_STREQ(process_info[2], "");
    EXPECT_STREQ(process_info[1], "Gaussian Filter");
    Fill(image_int, 300);   // changed again without a new undo copy
    window().SendCommand(CM_UNDO);
    for (long i = 0; i < intlength; ++i) ASSERT_EQ(image_int[i], 200);
    EXPECT_STREQ(process_info[0], "Dark Frame Subtracted");
    EXPECT_STREQ(process_info[1], "");
    EXPECT_EQ(image.fred3, &image_int);
    EXPECT_EQ(undo.fred3, &undo_int);
}

TEST_F(Undo, EmptyHistoryIsLeftAsItIs) {
    // An empty first entry means no history, whatever lies further on.
    std::strcpy(process_info[3], "left over");
    std::strcpy(process_info[16], "beyond the history");
    const auto before = History();
    Fill(undo_int, 42);
    window().SendCommand(CM_UNDO);
    EXPECT_EQ(History(), before);
    EXPECT_EQ(image_int[1000], 42);
}

TEST_F(Undo, FullHistoryLosesItsFifteenthLine) {
    for (int i = 0; i < 15; ++i) add_process_info(("step " + std::to_string(i)).c_str());
    std::strcpy(process_info[15], "not a history line");
    window().SendCommand(CM_UNDO);
    EXPECT_STREQ(process_info[14], "");
    EXPECT_STREQ(process_info[13], "step 13");
    EXPECT_STREQ(process_info[15], "not a history line");
}

TEST_F(Undo, RefreshesTheDisplayWithTheRestoredImage) {
    Fill(undo_int, 0x4000);
    Fill(image_int, 0x9000);
    window().SendCommand(CM_UNDO);
    // Every display value is the high byte of the restored sample.
    ASSERT_NE(window().Dib, nullptr);
    ASSERT_FALSE(window().Dib->pixels.empty());
    for (unsigned char v : window().Dib->pixels) ASSERT_EQ(v, 0x40);
}

TEST_F(Undo, RestoresIntoThePlaneOnShow) {
    Fill(undo_int, 0x4000);
    Fill(image_int, 0);
    Fill(trial_int, 0);
    image.fred3 = &trial_int;
    window().SendCommand(CM_UNDO);
    EXPECT_EQ(trial_int[500], 0x4000);
    EXPECT_EQ(image_int[500], 0);
    EXPECT_EQ(image.fred3, &image_int);
}

TEST_F(Undo, IsCtrlUOnTheEditMenu) {
    bool found = false;
    for (const auto& a : backend.View()->spec().accelerators) {
        if (a.command == CM_UNDO) {
            found = true;
            EXPECT_EQ(a.key, (platform::KeyStroke{'U', true, false, false}));
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
