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
#include "display/image_change.h"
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

TEST_F(Undo, TakesBackTheLastChangeOnceWithItsOwnHistoryLine) {
    Fill(image_int, 100);
    add_process_info("Dark Frame Subtracted");   // written with the exposure: no undo copy
    change_image("Gaussian Filter", [](unsigned short* p, unsigned short*) { Fill(p, 200); });
    change_image("Unsharp Mask", [](unsigned short* p, unsigned short*) { Fill(p, 300); });
    EXPECT_TRUE(window().QueryCommand(CM_UNDO).enabled);
    window().SendCommand(CM_UNDO);
    for (long i = 0; i < intlength; ++i) ASSERT_EQ(image_int[i], 200);
    EXPECT_EQ(History()[1], "Gaussian Filter");
    EXPECT_EQ(History()[2], "");
    EXPECT_EQ(image.fred3, &image_int);
    EXPECT_EQ(undo.fred3, &undo_int);
    // Only the last change had a copy: a second Undo is greyed and does nothing,
    // so the history still names the filter the picture still shows.
    EXPECT_FALSE(window().QueryCommand(CM_UNDO).enabled);
    const auto history = History();
    window().SendCommand(CM_UNDO);
    for (long i = 0; i < intlength; ++i) ASSERT_EQ(image_int[i], 200);
    EXPECT_EQ(History(), history);
    EXPECT_EQ(History()[0], "Dark Frame Subtracted");
}

TEST_F(Undo, WithoutAChangeThereIsNothingToUndo) {
    std::strcpy(process_info[0], "Dark Frame Subtracted");
    std::strcpy(process_info[16], "beyond the history");
    const auto before = History();
    Fill(image_int, 7);
    Fill(undo_int, 42);
    EXPECT_FALSE(window().QueryCommand(CM_UNDO).enabled);
    window().SendCommand(CM_UNDO);
    EXPECT_EQ(History(), before);
    EXPECT_EQ(image_int[1000], 7);
}

TEST_F(Undo, AChangeWithoutAHistoryLineTakesNoOtherLineWithIt) {
    // Labels, merges and averages write no line; nor does a change when the
    // history is full. Undo then restores the picture and leaves every line.
    struct Case {
        int lines_before;
        const char* line;
    };
    for (const Case c : {Case{2, nullptr}, Case{15, "Gaussian Filter"}, Case{15, nullptr}}) {
        SCOPED_TRACE(c.lines_before);
        std::memset(process_info, 0, sizeof process_info);
        for (int i = 0; i < c.lines_before; ++i) add_process_info(("step " + std::to_string(i)).c_str());
        std::strcpy(process_info[15], "not a history line");
        Fill(image_int, 10);
        change_image(c.line, [](unsigned short* p, unsigned short*) { Fill(p, 20); });
        const auto before = History();
        window().SendCommand(CM_UNDO);
        EXPECT_EQ(image_int[1000], 10);
        EXPECT_EQ(History(), before);
    }
}

TEST_F(Undo, AStretchTakesItsLineBackToo) {
    // A stretch writes its line after the change; the line still goes with it.
    add_process_info("Dark Frame Subtracted");
    Fill(image_int, 0x2000);
    backend.DoLine("command 105");   // Invert
    EXPECT_EQ(History()[1], "Invert Image to Negative");
    EXPECT_NE(image_int[1000], 0x2000);
    backend.DoLine("key ctrl+u");
    EXPECT_EQ(image_int[1000], 0x2000);
    EXPECT_EQ(History()[1], "");
    EXPECT_EQ(History()[0], "Dark Frame Subtracted");
}

TEST_F(Undo, APictureReplacedSinceTheChangeIsNotUndone) {
    // A new exposure or an opened file rewrites the image plane (and may use
    // the undo plane as scratch): the undo copy belongs to another picture.
    Fill(image_int, 10);
    change_image("Gaussian Filter", [](unsigned short* p, unsigned short*) { Fill(p, 20); });
    Fill(image_int, 30);
    EXPECT_FALSE(window().QueryCommand(CM_UNDO).enabled);
    window().SendCommand(CM_UNDO);
    EXPECT_EQ(image_int[1000], 30);
    EXPECT_EQ(History()[0], "Gaussian Filter");
}

TEST_F(Undo, RefreshesTheDisplayWithTheRestoredImage) {
    Fill(image_int, 0x4000);
    change_image(nullptr, [](unsigned short* p, unsigned short*) { Fill(p, 0x9000); });
    window().SendCommand(CM_UNDO);
    // Every display value is the high byte of the restored sample.
    ASSERT_NE(window().Dib, nullptr);
    ASSERT_FALSE(window().Dib->pixels.empty());
    for (unsigned char v : window().Dib->pixels) ASSERT_EQ(v, 0x40);
}

TEST_F(Undo, RestoresTheImagePlaneWhateverTheViewDesignates) {
    Fill(image_int, 0x4000);
    change_image(nullptr, [](unsigned short* p, unsigned short*) { Fill(p, 0); });
    Fill(trial_int, 0);
    image.fred3 = &trial_int;
    window().SendCommand(CM_UNDO);
    EXPECT_EQ(image_int[500], 0x4000);
    EXPECT_EQ(trial_int[500], 0);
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
