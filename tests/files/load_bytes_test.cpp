// The loaders read from bytes in memory exactly as from a file: for the
// program's own files and for damaged ones, the entry that reads a file and
// the one given its bytes return the same and leave the same planes, geometry
// and header texts.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "calib/calibration.h"
#include "display/display.h"
#include "files/fits.h"
#include "files/native_file.h"
#include "file_test_support.h"

namespace {

using namespace files_test;

// Everything a load can change that the test compares. The defaulted == compares every field, so a
// difference in height, binning or any single sample fails the test even where no separate EXPECT
// names that field.
struct Outcome {
    int result = -1;
    int width = 0, height = 0, is_binned = 0;
    std::string obj, filter;
    std::vector<unsigned short> plane;
    bool operator==(const Outcome&) const = default;
};

// Pairs the entry that reads a file with the one given bytes. Both write into the same plane, so
// both sides of a comparison read one buffer.
struct Loader {
    const char* name;
    unsigned short* plane;   // the plane it loads into
    std::function<int(const std::string&)> from_file;
    std::function<int(const Bytes&)> from_bytes;
};

// Every loader of the program's own files, from a file and from bytes.
const std::vector<Loader>& all_loaders() {
    // Built once, on the first call. The lambdas capture nothing and read the global planes and
    // trial objects at the moment they are called.
    static const std::vector<Loader> loaders = {
        {"LoadFITSFile", image_int, [](const std::string& p) { return LoadFITSFile(p, 3, image_int); },
         [](const Bytes& b) { return LoadFITSBytes(b.data(), b.size(), 3, image_int); }},
        {"trial_load", trial_int, [](const std::string& p) { return trial_load(*trial.fred2, *trial.fred3, p); },
         [](const Bytes& b) { return trial_load_bytes(*trial.fred2, *trial.fred3, b.data(), b.size()); }},
        {"load_calibration_frame", undo_int,
         [](const std::string& p) {
             // Both calibration entries have their result cast to int so that all four loaders fit
             // the same std::function signatures. The plane is passed twice, once as a char
             // buffer.
             return static_cast<int>(load_calibration_frame(p.c_str(), reinterpret_cast<char*>(undo_int), undo_int));
         },
         [](const Bytes& b) {
             return static_cast<int>(
                 load_calibration_bytes(b.data(), b.size(), reinterpret_cast<char*>(undo_int), undo_int));
         }},
        {"LoadHVFile", image_int, [](const std::string& p) { return LoadHVFile(p); },
         [](const Bytes& b) { return LoadHVBytes(b.data(), b.size(), "/any/folder/input"); }},
    };
    return loaders;
}

// Fixture that puts each load on the same starting state and snapshots what it left.
class LoadBytes : public FilesTest {
protected:
    // The same start for every load: the geometry, planes of a known pattern
    // and header texts that a load replaces.
    void Reset(bool is_binned) {
        // The geometry is set first, then the planes are overwritten. The pattern i * 31 + 5 wraps
        // modulo 65536 (i = 0 gives 5, i = 1 gives 36), so any sample a loader leaves untouched
        // still shows the pattern, identically on both sides.
        set_geometry(is_binned);
        for (unsigned short* p : {image_int, trial_int, undo_int}) {
            for (long i = 0; i < kPlaneSamples; ++i) p[i] = static_cast<unsigned short>(i * 31 + 5);
        }
        // Non-empty texts, so a load that clears or replaces them shows up in the comparison.
        std::strcpy(FITS_Obj, "before");
        std::strcpy(FITS_Filter, "Green");
    }
    // Reads globals, so it must run right after the load and before the next Reset.
    Outcome Take(int result, const unsigned short* plane) const {
        Outcome o;
        o.result = result;
        o.width = width1;
        o.height = height1;
        o.is_binned = binned;
        o.obj = FITS_Obj;
        o.filter = FITS_Filter;
        // Copies all kPlaneSamples and not just width × height, so writes past the current
        // geometry also count.
        o.plane.assign(plane, plane + kPlaneSamples);
        return o;
    }
};

TEST_F(LoadBytes, EveryLoaderGivesTheSameFromBytesAsFromTheFile) {
    Start();
    // The program's own files of both geometries, FITS and raw.
    Bytes fits[2], raw[2];
    // k = 0 writes a binned frame and k = 1 a full one. FITS_SBIG follows k, which the labels
    // below call unsigned samples for the full file.
    for (int k = 0; k < 2; ++k) {
        set_geometry(k == 0);
        fill_plane(*image.fred3, 5 + k);
        FITS_SBIG = k;
        ASSERT_EQ(SaveFITSFile(Path("f.fit"), *image.fred3, "M 42", "x", "x", "x", "x", "x", "x", 0), 0);
        fits[k] = read_bytes(Path("f.fit"));
        ASSERT_EQ(SaveHVFile(Path("f.raw")), 0);
        raw[k] = read_bytes(Path("f.raw"));
    }
    // Put back to 0 before any load, so every later load runs with the same setting.
    FITS_SBIG = 0;
    // Overwrites text in a copy at 80-byte FITS card card_no and column, both counted from 1. For
    // example, card 2, column 29 is offset 80 + 28 = 108, and card 5, column 28 is offset 347.
    auto with = [](Bytes b, int card_no, int column, const std::string& text) {
        std::memcpy(b.data() + 80 * (card_no - 1) + column - 1, text.data(), text.size());
        return b;
    };
    // A full frame zero-padded, or cut, to kFitsFullSizeOld bytes.
    Bytes older = fits[1];
    older.resize(kFitsFullSizeOld, 0);
    // One byte past the older size, which the label treats as the largest size of any file.
    Bytes longer = older;
    longer.push_back(0);
    // The binned FITS file with its last byte removed.
    Bytes cut = fits[0];
    cut.resize(cut.size() - 1);
    const std::vector<std::pair<const char*, Bytes>> inputs = {
        {"binned FITS", fits[0]},
        {"full FITS, unsigned samples", fits[1]},
        {"full FITS of the older size", older},
        {"binned raw", raw[0]},
        {"full raw", raw[1]},
        {"BITPIX 8", with(fits[0], 2, 29, " 8")},
        {"rows contradict the size", with(fits[1], 5, 28, "290")},
        {"garbage of a FITS size", Bytes(878880, 0x41)},
        {"one byte longer than any file", longer},
        {"one byte short", cut},
        {"empty", Bytes{}},
    };


    // Counts file loads that returned 0, across every input, loader and starting geometry.
    int loaded = 0;
    for (const auto& [what, bytes] : inputs) {
        // Every input goes to the same path, so the file entry and the byte entry see identical
        // contents.
        write_bytes(Path("input"), bytes);
        for (const Loader& l : all_loaders()) {
            for (bool is_binned : {true, false}) {
                SCOPED_TRACE(std::string(what) + ", " + l.name + (is_binned ? ", binned" : ", full"));
                // Reset before each side. Without the second Reset, the bytes load would start
                // from whatever the file load left and could match by accident.
                Reset(is_binned);
                const Outcome file = Take(l.from_file(Path("input")), l.plane);
                Reset(is_binned);
                const Outcome mem = Take(l.from_bytes(bytes), l.plane);
                // Field-by-field checks give readable failures. The == below also covers height,
                // binning and the whole plane.
                EXPECT_EQ(mem.result, file.result);
                EXPECT_EQ(mem.width, file.width);
                EXPECT_EQ(mem.obj, file.obj);
                EXPECT_EQ(mem.filter, file.filter);
                EXPECT_TRUE(mem == file);
                loaded += file.result == 0;
            }
        }
    }
    // At least 12 successes are required, so a loader that refuses everything cannot pass by
    // failing identically both ways.
    EXPECT_GE(loaded, 12) << "the good files load";
}

// Full frames written whole blocks long load, and so do those of the older
// size with 480 zero bytes after the last block, into the same samples.
TEST_F(LoadBytes, FullFitsFilesOfBothSizesLoadEverywhere) {
    Start();
    set_geometry(false);
    fill_plane(*image.fred3, 9);
    FITS_SBIG = 0;
    ASSERT_EQ(SaveFITSFile(Path("f.fit"), *image.fred3, "x", "x", "x", "x", "x", "x", "x", 0), 0);
    Bytes bytes = read_bytes(Path("f.fit"));
    // The file is a whole number of 2880-byte FITS blocks.
    ASSERT_EQ(bytes.size() % 2880, 0u);
    // First the file's own size, then kFitsFullSizeOld. resize pads with zeros, and because bytes
    // is modified in place, the second pass starts from the first's buffer.
    for (const std::size_t size : {bytes.size(), static_cast<std::size_t>(kFitsFullSizeOld)}) {
        bytes.resize(size, 0);
        for (const Loader& l : all_loaders()) {
            SCOPED_TRACE(std::string(l.name) + ", " + std::to_string(size) + " bytes");
            // Pattern-filled planes make any sample the loader skipped count as wrong.
            Reset(false);
            ASSERT_EQ(l.from_bytes(bytes), 0);
            long wrong = 0;
            // Counts every mismatch over the full 752 × 580 frame instead of stopping at the first
            // one.
            for (long i = 0; i < 752L * 580; ++i) wrong += l.plane[i] != sample_at(i, 9);
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(LoadBytes, OpenCommandsLoaderShowsNothingAndLeavesTheDisplayAlone) {
    Start();
    set_geometry(true);
    fill_plane(*image.fred3, 2);
    ASSERT_EQ(SaveHVFile(Path("f.raw")), 0);
    const Bytes good = read_bytes(Path("f.raw"));
    // Box count before the loads, so any box the byte entry shows would be noticed.
    const std::size_t boxes = Boxes().size();
    // Removed first, so the bitmap can only exist afterwards if this load wrote it.
    fs::remove(Root("hvk_r4.bmp"));

    // Zeroed, so the sample check below proves the load wrote the plane.
    std::memset(image_int, 0, sizeof image_int);
    EXPECT_EQ(LoadHVBytes(good.data(), good.size(), "/some/folder/m42.raw"), 0);
    EXPECT_EQ(image_int[1000], sample_at(1000, 2));
    // Only the last component of the name passed in is kept as the image name.
    EXPECT_STREQ(image_name, "m42.raw");
    // Two bytes short of a binned raw frame gives 41, and, as checked next, still no box.
    EXPECT_EQ(LoadHVBytes(good.data(), good.size() - 2, "x"), 41);
    EXPECT_EQ(Boxes().size(), boxes);
    EXPECT_FALSE(fs::exists(Root("hvk_r4.bmp"))) << "the display refresh is the file entry's";
}

}  // namespace
