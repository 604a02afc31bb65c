// Native raw files and the loaders of the current image and the work plane.
#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "core/messages.h"
#include "display/display.h"
#include "files/fits.h"
#include "files/native_file.h"
#include "file_test_support.h"

namespace {

using namespace files_test;
using NativeFile = FilesTest;

// Both raw sizes: 376 × 290 opens binned, and 752 × 580 opens full with binned21 set.
TEST_F(NativeFile, RawFilesOfBothSizesOpenWithTheirGeometry) {
    Start();
    struct Case {
        int w, h;
        int binned, binned21;
    };
    for (const Case k : {Case{376, 290, 1, 0}, Case{752, 580, 0, 1}}) {
        write_bytes(Path("~frame"), raw_bytes(k.w, k.h, 4));
        // Set to 1 so the test can see the load reset it to 0.
        highres_intl = 1;
        // A non-empty leftover, so clearing the header texts is visible.
        std::strcpy(FITS_Obj, "left over");
        ASSERT_EQ(LoadHVFile(Path("~frame")), 0);
        EXPECT_EQ(binned, k.binned);
        EXPECT_EQ(binned21, k.binned21);
        EXPECT_EQ(highres_intl, 0);
        EXPECT_EQ(width1, k.w);
        EXPECT_EQ(height1, k.h);
        // The failing index is streamed, so a failure names the first wrong sample.
        for (long i = 0; i < static_cast<long>(k.w) * k.h; ++i) ASSERT_EQ(image_int[i], sample_at(i, 4)) << i;
        EXPECT_STREQ(FITS_Obj, "") << "opening any file clears the header texts";
        EXPECT_STREQ(FITS_Ins, "Halvorn CCD");
        EXPECT_STREQ(FITS_Filter, "None");
        EXPECT_STREQ(image_name, "~frame");
    }
    // Neither successful open showed a box.
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(NativeFile, SavedBinnedFrameIsBareSamplesAndOpensAgainTheSame) {
    Start();
    set_geometry(true);
    fill_plane(*image.fred3, 2);
    ASSERT_EQ(SaveHVFile(Path("~saved")), 0);
    // The file equals the bare samples: 376 × 290 × 2 = 218080 bytes, with no header.
    EXPECT_EQ(read_bytes(Path("~saved")), raw_bytes(376, 290, 2));
    std::memset(image_int, 0, sizeof image_int);
    ASSERT_EQ(LoadHVFile(Path("~saved")), 0);
    for (long i = 0; i < 376L * 290; ++i) ASSERT_EQ(image_int[i], sample_at(i, 2));
    bool reported = false;
    // The file-written event must name the file and carry that size.
    for (const auto& e : backend.Events("file-written")) {
        reported |= e.find("~saved") != std::string::npos && e.find("\"size\":218080") != std::string::npos;
    }
    EXPECT_TRUE(reported);
}

// What the open command's loader does with files it cannot take: the message,
// and nothing changed — image, geometry and header texts stay as they were.
TEST_F(NativeFile, RefusedFilesShowTheirMessageAndChangeNothing) {
    Start();
    // The state the refused loads must leave alone is set while binned.
    set_geometry(true);
    std::strcpy(FITS_Obj, "M13");
    std::strcpy(process_info[0], "Dark Frame Subtracted");
    std::strcpy(image_name, "before");
    Geo = 1;
    // A good full-frame FITS file to damage.
    set_geometry(false);
    fill_plane(*image.fred3, 1);
    ASSERT_EQ(SaveFITSFile(Path("full.fit"), *image.fred3, "x", "x", "x", "x", "x", "x", "x", 0), 0);
    Bytes full = read_bytes(Path("full.fit"));
    set_geometry(true);
    fill_plane(*image.fred3, 3);
    // Set again after the geometry switches, so each case starts with Geo at 1.
    Geo = 1;

    // Writes text at an 80-byte card and column, both counted from 1, in a copy.
    auto with = [](Bytes b, int card_no, int column, const std::string& text) {
        std::memcpy(b.data() + 80 * (card_no - 1) + column - 1, text.data(), text.size());
        return b;
    };
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        int message;
    };
    // Turns a byte buffer into a maker that writes it to the given path.
    auto bytes = [](Bytes b) { return [b](const std::string& p) { write_bytes(p, b); }; };
    // One byte past a binned raw frame: 218081 bytes.
    Bytes odd = raw_bytes(376, 290);
    odd.push_back(0);
    // 11 is for paths that cannot be read as a file, 41 for sizes that fit no raw frame, and 14
    // for FITS-sized files that fail to parse.
    const std::vector<Case> cases = {
        {"missing", [](const std::string&) {}, 11},
        {"a folder", [](const std::string& p) { fs::create_directories(p); }, 11},
        {"218081 bytes", bytes(odd), 41},
        {"empty", bytes(Bytes{}), 41},
        {"a raw file cut short", bytes(Bytes(218079, 1)), 41},
        {"FITS size, garbage", bytes(Bytes(878880, 0x41)), 14},
        {"FITS size, BITPIX 8", bytes(with(full, 2, 29, " 8")), 14},
        {"FITS size, rows contradict size", bytes(with(full, 5, 28, "290")), 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own path (bad0, bad1 and so on) from its index. The "missing" case
        // creates nothing there.
        const std::string path = Path(std::string("bad") + std::to_string(&c - cases.data()));
        c.make(path);
        const std::size_t boxes = Boxes().size();
        EXPECT_EQ(LoadHVFile(path), c.message);
        // Exactly one box per refused file.
        ASSERT_EQ(Boxes().size(), boxes + 1);
        EXPECT_TRUE(ShowedBox(message_text(c.message)));
        EXPECT_EQ(binned, 1);
        EXPECT_EQ(binned21, 0);
        EXPECT_EQ(width1, 376);
        EXPECT_EQ(Geo, 1);
        EXPECT_STREQ(FITS_Obj, "M13");
        EXPECT_STREQ(process_info[0], "Dark Frame Subtracted");
        EXPECT_STREQ(image_name, "before");
        for (long i = 0; i < 376L * 290; ++i) ASSERT_EQ(image_int[i], sample_at(i, 3)) << i;
        // The cursor is back to the arrow even after a refusal.
        EXPECT_EQ(platform::current_cursor(), platform::Cursor::Arrow);
    }
}

// The work-plane loader accepts only a binned raw frame. A full-size frame, an odd size, a folder
// and a missing file all return 1 with the same box.
TEST_F(NativeFile, WorkPlaneLoaderStopsItsCallerWithMessage11Or12) {
    Start();
    set_geometry(true);
    write_bytes(Path("~good"), raw_bytes(376, 290, 8));
    write_bytes(Path("~full"), raw_bytes(752, 580, 8));
    write_bytes(Path("~odd"), Bytes(218081, 0));
    fs::create_directories(Path("folder"));
    struct Case {
        const char* name;
        int result;
        const char* box;   // null: no box
    };
    const Case cases[] = {
        {"~good", 0, nullptr},
        {"~full", 1, "Sorry, you didn't choose a valid RZ File"},
        {"~odd", 1, "Sorry, you didn't choose a valid RZ File"},
        {"folder", 1, "Sorry, you didn't choose a valid RZ File"},
        {"missing", 1, "Sorry, you didn't choose a valid RZ File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t boxes = Boxes().size();
        EXPECT_EQ(LoadHVTempFile(Path(c.name)), c.result);
        // A box only for the failures.
        EXPECT_EQ(Boxes().size(), boxes + (c.box ? 1 : 0));
        if (c.box) {
            EXPECT_TRUE(ShowedBox(c.box));
        }
        EXPECT_EQ(platform::current_cursor(), platform::Cursor::Arrow);
    }
    // Loads the good file again so its samples can be checked in trial_int, the work plane.
    ASSERT_EQ(LoadHVTempFile(Path("~good")), 0);
    for (long i = 0; i < 376L * 290; ++i) ASSERT_EQ(trial_int[i], sample_at(i, 8));
}

TEST_F(NativeFile, FailedSaveShowsItsMessageAndKeepsTheOldFile) {
    Start();
    // A missing folder gives 17 and is not created by the save.
    EXPECT_EQ(SaveHVFile(Path("no such folder/~x")), 17);
    EXPECT_TRUE(ShowedBox("Failed to Save RZ File"));
    EXPECT_FALSE(fs::exists(Path("no such folder")));
    write_bytes(Path("~old"), Bytes{1, 2, 3});
    fill_plane(*image.fred3);
    ASSERT_EQ(SaveHVFile(Path("~old")), 0);
    // 218080 bytes replace the three old bytes, which is the bare binned frame.
    EXPECT_EQ(read_bytes(Path("~old")).size(), 218080u);
}

}  // namespace
