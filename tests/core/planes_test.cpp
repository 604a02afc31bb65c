/*
 * Checks that undo_image, restore_image, copy_image and backup_image each copy exactly intlength
 * samples, in the right direction, for both binning settings. The source must stay unchanged, and
 * the destination beyond intlength must keep its old samples. binned is set and RZ_binned called
 * before each set of copies, and intlength is read after that.
 */
#include "core/planes.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/state.h"

namespace {

TEST(Planes, CopiesGoTheRightWayOverIntlengthSamples) {
    struct Case {
        const char* name;
        void (*op)(unsigned short*, unsigned short*);
        bool into_first;  // the first argument (the image plane) is the destination
    };
    const Case cases[] = {
        {"undo_image", undo_image, false},
        {"restore_image", restore_image, true},
        {"copy_image", copy_image, true},
        {"backup_image", backup_image, false},
    };
    for (int geometry : {1, 0}) {
        binned = geometry;
        RZ_binned();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " binned " << geometry);
            std::vector<unsigned short> image(kPlaneSamples), other(kPlaneSamples);
            // i*3+1 and i*7+2 differ by 4i+1, which is odd, so the two planes differ at every
            // index even after wrapping at 65536. Any sample that was copied or left alone
            // therefore shows.
            for (int i = 0; i < kPlaneSamples; ++i) {
                image[i] = static_cast<unsigned short>(i * 3 + 1);
                other[i] = static_cast<unsigned short>(i * 7 + 2);
            }
            const std::vector<unsigned short> image0 = image, other0 = other;
            c.op(image.data(), other.data());
            const std::vector<unsigned short>& dest = c.into_first ? image : other;
            const std::vector<unsigned short>& dest0 = c.into_first ? image0 : other0;
            const std::vector<unsigned short>& src0 = c.into_first ? other0 : image0;
            const std::vector<unsigned short>& src = c.into_first ? other : image;
            EXPECT_EQ(src, src0);
            // ASSERT stops at the first wrong sample, so a failure does not flood the output with
            // thousands of messages.
            for (long i = 0; i < intlength; ++i) ASSERT_EQ(dest[i], src0[i]) << i;
            // Samples from intlength up to kPlaneSamples must keep their old values, so a copy
            // that runs past intlength fails.
            for (long i = intlength; i < kPlaneSamples; ++i) ASSERT_EQ(dest[i], dest0[i]) << i;
        }
    }
}

}  // namespace
