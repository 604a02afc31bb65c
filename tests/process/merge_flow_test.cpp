// Merging two images as a user does it: open the first, start the merge, mark
// a star, open the second with File → Open, mark the same star there, press
// Merge. The result is checked against a sum or average worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "calib/accumulate.h"
#include "core/state.h"
#include "display/image_change.h"
#include "display/mouse.h"
#include "process/merge.h"
#include "support/headless_fixture.h"

namespace {

class MergeFlow : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        Start();
        binned = 1;
        RZ_binned();
        std::memset(process_info, 0, sizeof process_info);
        const long n = 376L * 290;
        a_.resize(n);
        b_.resize(n);
        // Sums reach past 65535 in places, so adding must clip.
        for (long i = 0; i < n; ++i) {
            a_[i] = static_cast<unsigned short>(30000 + (i * 7) % 8000);
            b_[i] = static_cast<unsigned short>(25000 + (i * 13) % 15000);
        }
        a_[4] = b_[4] = 1;   // no label signature
        path_a_ = Write("~A", a_);
        path_b_ = Write("~B", b_);
    }
    std::string Write(const std::string& name, const std::vector<unsigned short>& samples) const {
        const std::string path = root + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(samples.data(), 2, samples.size(), f);
            std::fclose(f);
        }
        return path;
    }
    void Open(const std::string& path) {
        Script("file " + path + "\n");
        backend.DoLine("command 24332");
    }
    platform::TDialog* Dialog() const { return backend.OpenDialog(TMergeDialog::kResource); }

    // The merge of B, shifted by the star's move (dx, dy), onto A.
    unsigned short Expected(int x, int y, int dx, int dy, bool average_them) const {
        const unsigned first = a_[static_cast<long>(y) * width1 + x];
        const int ux = x + dx, uy = y + dy;
        if (!(0 < uy && uy < height1 && 0 < ux && ux < width2)) return static_cast<unsigned short>(first);
        const unsigned v = first + b_[static_cast<long>(uy) * width1 + ux];
        return static_cast<unsigned short>(average_them ? v / 2 : std::min(v, 65535u));
    }

    std::vector<unsigned short> a_, b_;
    std::string path_a_, path_b_;
};

TEST_F(MergeFlow, TheSecondImageOpenedDuringAMergeIsAddedOrAveragedOntoTheFirst) {
    for (const bool average_them : {false, true}) {
        SCOPED_TRACE(average_them ? "averaging" : "adding");
        Open(path_a_);
        ASSERT_EQ(image_int[100], a_[100]);
        backend.DoLine("command 111");
        ASSERT_NE(Dialog(), nullptr);
        if (average_them) backend.DoLine("dialog 13 click 103");
        backend.DoLine("click 100 120");
        EXPECT_TRUE(Dialog()->IsDlgButtonChecked(TMergeDialog::kOriginal));
        Open(path_b_);
        ASSERT_EQ(image_int[100], b_[100]);
        // From now on clicks mark the star in the second image.
        EXPECT_EQ(orig, 0);
        EXPECT_TRUE(Dialog()->IsDlgButtonChecked(TMergeDialog::kSecond));
        EXPECT_FALSE(Dialog()->IsDlgButtonChecked(TMergeDialog::kOriginal));
        backend.DoLine("click 103 118");
        EXPECT_EQ(Dialog()->GetDlgItemText(TMergeDialog::kOrigX), "100");
        EXPECT_EQ(Dialog()->GetDlgItemText(TMergeDialog::kOrigY), "120");
        EXPECT_EQ(Dialog()->GetDlgItemText(TMergeDialog::kMergeX), "103");
        EXPECT_EQ(Dialog()->GetDlgItemText(TMergeDialog::kMergeY), "118");
        backend.DoLine("dialog 13 click 1");
        EXPECT_EQ(Dialog(), nullptr);
        EXPECT_EQ(merging, 0);
        long clipped = 0;
        for (int y = 0; y < height1; ++y)
            for (int x = 0; x < width1; ++x) {
                const unsigned short want = Expected(x, y, 3, -2, average_them);
                ASSERT_EQ(image_int[static_cast<long>(y) * width1 + x], want) << x << "," << y;
                if (want == 65535) ++clipped;
            }
        if (!average_them) EXPECT_GT(clipped, 0) << "the fixture reaches the clip";
        // The merge writes no history line; Undo gives back the second image.
        EXPECT_STREQ(process_info[0], "");
        backend.DoLine("key ctrl+u");
        EXPECT_TRUE(std::equal(b_.begin(), b_.end(), image_int));
    }
}

TEST_F(MergeFlow, OpeningAnotherSecondImageKeepsTheFirstWaiting) {
    Open(path_a_);
    backend.DoLine("command 111");
    backend.DoLine("click 50 60");
    Open(path_a_);   // the wrong file first: it only stands as the second image
    Open(path_b_);
    EXPECT_TRUE(std::equal(a_.begin(), a_.end(), trial_int)) << "the first image waits unchanged";
    backend.DoLine("click 50 60");
    backend.DoLine("dialog 13 click 1");
    EXPECT_EQ(merging, 0);
    EXPECT_EQ(image_int[2000], Expected(2000 % width1, 2000 / width1, 0, 0, false));
}

TEST_F(MergeFlow, AFileThatCannotBeOpenedLeavesTheFirstImageMarkable) {
    Open(path_a_);
    backend.DoLine("command 111");
    backend.DoLine("click 100 120");
    Open(root + "/no such file");
    EXPECT_EQ(orig, 1);
    backend.DoLine("click 101 121");
    EXPECT_EQ(orig_x, 101);
    EXPECT_EQ(merge_x, 0);
    backend.DoLine("dialog 13 click 1");   // no second image yet: nothing happens
    EXPECT_NE(Dialog(), nullptr);
    EXPECT_TRUE(std::equal(a_.begin(), a_.end(), image_int));
}

}  // namespace
