// Automatic dark subtraction and flat fielding: which calibration files are
// accepted, how their samples are read, and what the corrections do.
#include "calib/calibration.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "files/fits.h"
#include "platform/paths.h"
#include "support/headless_fixture.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using Plane = std::vector<unsigned short>;

// Card text for record 36 of the FITS files built here; a match on its first 29 characters makes
// the loader take the stored samples as they are (offset 0).
constexpr char kUnsignedBzero[] = "BZERO   =   +0.0000000000E+00";
// The other BZERO card: with it the loader adds 32768 to each stored sample, as
// RecordThirtySixDecidesTheOffset checks.
constexpr char kSignedBzero[] = "BZERO   =   +3.2768000000E+04";

// RZ_binned is called after the flag is set, so width1, height1 and intlength, which the tests
// read right after, match the geometry just chosen.
void set_geometry(bool is_binned) {
    binned = is_binned ? 1 : 0;
    RZ_binned();
}

// A reproducible sample pattern with the extremes among it.
unsigned short pattern(long i, unsigned seed) {
    // Every 101st sample is 0 and the one after it is 65535, so any frame longer than 101 samples
    // holds both extremes and the clamping and saturation paths run.
    if (i % 101 == 0) return 0;
    if (i % 101 == 1) return 65535;
    // The seed only shifts the mixed value, so frames built with different seeds differ sample by
    // sample while each stays reproducible.
    std::uint32_t x = static_cast<std::uint32_t>(i) * 2654435761u + seed * 97u;
    x ^= x >> 15;
    return static_cast<unsigned short>(x & 0xFFFFu);
}

// Samples are stored row by row, w × h of them, with index i = row × w + column.
Plane frame(int w, int h, unsigned seed) {
    Plane p(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = pattern(static_cast<long>(i), seed);
    return p;
}

// A raw file: little-endian samples, row by row.
Bytes raw_file(const Plane& samples) {
    // The result has no header: 2 bytes per sample, low byte first. A binned 376 × 290 frame
    // therefore gives 218080 bytes.
    Bytes b;
    for (unsigned short v : samples) {
        b.push_back(static_cast<unsigned char>(v & 0xFF));
        b.push_back(static_cast<unsigned char>(v >> 8));
    }
    return b;
}

// A FITS file of the program's layout, built card by card here: 72 cards of 80
// characters, big-endian samples, 800 bytes of padding. `cards` replaces
// individual cards (1-based) after the standard ones are in place.
Bytes fits_file(int w, int h, const Plane& stored, const char* bzero,
                const std::vector<std::pair<int, std::string>>& cards = {}) {
    // The header is 72 × 80 = 5760 bytes. With a binned frame and the 800-byte pad, the file is
    // 5760 + 218080 + 800 = 224640 bytes.
    std::vector<std::string> header(72, std::string(80, ' '));
    auto put = [&](int n, const std::string& text) {
        header[n - 1] = std::string(80, ' ');
        // Longer text is cut at 80 characters and shorter text is padded with spaces. An empty
        // string therefore leaves a blank card.
        header[n - 1].replace(0, std::min<std::size_t>(text.size(), 80), text.substr(0, 80));
    };
    char line[81];
    put(1, "SIMPLE  =                    T");
    put(2, "BITPIX  =                   16");
    put(3, "NAXIS   =                    2");
    std::snprintf(line, sizeof line, "NAXIS1  = %20d", w);
    put(4, line);
    std::snprintf(line, sizeof line, "NAXIS2  = %20d", h);
    put(5, line);
    // Record 36 is the card the loader reads for the offset; the caller picks which BZERO text
    // goes there.
    put(36, bzero);
    put(72, "END");
    // These overrides are applied after the standard cards, so a case can replace BITPIX, NAXIS1
    // or END, or blank any card.
    for (const auto& [n, text] : cards) put(n, text);
    Bytes b;
    for (const auto& c : header) b.insert(b.end(), c.begin(), c.end());
    // FITS samples are big-endian, high byte first, unlike raw_file.
    for (unsigned short v : stored) {
        b.push_back(static_cast<unsigned char>(v >> 8));
        b.push_back(static_cast<unsigned char>(v & 0xFF));
    }
    b.insert(b.end(), 800, 0);
    return b;
}

// On the headless platform, with a private data folder.
class Calibration : public HeadlessApp {
protected:
    void SetUp() override {
        // Write puts every calibration file under this scratch folder.
        dir = scratch.path();
        scratch.MakeDataRoot();
        HeadlessApp::SetUp();
        init_planes();
    }

    // The file is truncated on open, so a name reused across cases, such as calib.file, always
    // holds only the newest bytes. The full host path is returned for passing to the calibration
    // calls.
    std::string Write(const std::string& name, const Bytes& b) {
        const std::string path = (dir / name).string();
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    }
    // The dark or flat plane (the undo or save plane the controller passes).
    char* bytes(unsigned short* plane) { return reinterpret_cast<char*>(plane); }

    // Each fixture instance gets its own scratch folder, so files from one test never reach
    // another.
    ScratchDir scratch{"hvk_calib"};
    fs::path dir;
};

// ---- Dark subtraction ----

TEST_F(Calibration, DarkSubtractionNeverWraps) {
    struct Case {
        unsigned short image, dark, result;
    };
    const Case cases[] = {{1000, 300, 700}, {300, 300, 0},   {300, 1000, 0}, {0, 0, 0},
                          {65535, 0, 65535}, {0, 65535, 0}, {65535, 65534, 1}, {1, 65535, 0}};
    const std::size_t n = sizeof cases / sizeof cases[0];
    // Both geometries are run, because intlength and the file size the loader expects change with
    // binned.
    for (bool is_binned : {true, false}) {
        SCOPED_TRACE(is_binned ? "binned" : "full");
        set_geometry(is_binned);
        for (long i = 0; i < kPlaneSamples; ++i) {
            // Samples past intlength hold 4321. If anything were written beyond the current frame,
            // the check below would see it.
            image_int[i] = i < intlength ? cases[i % n].image : 4321;
            undo_int[i] = cases[i % n].dark;
        }
        // The frame is already loaded: the plane given is used as it stands.
        ASSERT_EQ(auto_remove(1, "no such file", bytes(undo_int), image_int, undo_int), kCalibDone);
        // The case {300, 1000} gives 0 rather than the wrapped 64836, and {65535, 65534} gives 1.
        for (long i = 0; i < kPlaneSamples; ++i) {
            ASSERT_EQ(image_int[i], i < intlength ? cases[i % n].result : 4321) << "sample " << i;
        }
    }
}

TEST_F(Calibration, RawDarkFrameIsReadOnceAndHeldInThePlaneGiven) {
    for (bool is_binned : {true, false}) {
        SCOPED_TRACE(is_binned ? "binned" : "full");
        set_geometry(is_binned);
        const Plane dark = frame(width1, height1, 3);
        const std::string path = Write("dark.raw", raw_file(dark));
        // The length is the frame's sample count times 2: 376 × 290 × 2 = 218080 binned and 752 ×
        // 580 × 2 = 872320 full.
        ASSERT_EQ(fs::file_size(path), is_binned ? 218080u : 872320u);

        const Plane shot = frame(width1, height1, 4);
        std::copy(shot.begin(), shot.end(), image_int);
        // With first argument 0 the file is read into undo_int, and the dark is subtracted with
        // clamping at zero.
        ASSERT_EQ(auto_remove(0, path.c_str(), bytes(undo_int), image_int, undo_int), kCalibDone);
        for (std::size_t i = 0; i < dark.size(); ++i) {
            ASSERT_EQ(undo_int[i], dark[i]) << i;
            ASSERT_EQ(image_int[i], dark[i] < shot[i] ? shot[i] - dark[i] : 0) << i;
        }

        // The next exposure of the command uses the held frame; the file is not read again.
        fs::remove(path);
        std::copy(shot.begin(), shot.end(), image_int);
        // A success here with no file on disk means the held plane was used.
        ASSERT_EQ(auto_remove(1, path.c_str(), bytes(undo_int), image_int, undo_int), kCalibDone);
        for (std::size_t i = 0; i < dark.size(); ++i) ASSERT_EQ(image_int[i], dark[i] < shot[i] ? shot[i] - dark[i] : 0);
    }
}

TEST_F(Calibration, DefaultDarkNameIsFoundInTheDataFolderAndLongPathsAreTaken) {
    set_geometry(true);
    const Plane dark(static_cast<std::size_t>(width1) * height1, 100);
    const Bytes file = raw_file(dark);
    {
        // map_path turns the DOS-style name into a host path inside the private data folder, where
        // the same name passed to auto_remove is looked up.
        std::ofstream f(platform::map_path("c:\\dark.def"), std::ios::binary);
        f.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    std::fill_n(image_int, kPlaneSamples, 150);
    EXPECT_EQ(auto_remove(0, "c:\\dark.def", bytes(undo_int), image_int, undo_int), kCalibDone);
    // A flat dark of 100 under an image of 150 leaves 50 in every sample.
    EXPECT_EQ(image_int[0], 50);

    // A host path longer than the 49 characters DarkFileName holds.
    const std::string sub = std::string(60, 'd');
    // The 60-character folder plus the file name pushes the host path past 100 characters, twice
    // what DarkFileName holds.
    fs::create_directories(dir / sub);
    const std::string long_path = Write(sub + "/a_dark_frame_with_a_long_name.raw", file);
    ASSERT_GT(long_path.size(), 100u);
    std::fill_n(image_int, kPlaneSamples, 150);
    EXPECT_EQ(auto_remove(0, long_path.c_str(), bytes(undo_int), image_int, undo_int), kCalibDone);
    EXPECT_EQ(image_int[width1 * 5 + 7], 50);
}

// ---- Which files are accepted ----

TEST_F(Calibration, FilesAreAcceptedByLengthAndGeometryOnly) {
    enum Kind { RawBinned, RawFull, FitsBinned, FitsFull, OneByteMore, OneByteLess, Empty, Missing, Folder };
    struct Case {
        bool is_binned;
        Kind kind;
        short result;
    };
    const Case cases[] = {
        {true, RawBinned, kCalibDone},         {true, FitsBinned, kCalibDone},
        {false, RawFull, kCalibDone},          {false, FitsFull, kCalibDone},
        {true, RawFull, kCalibNotAccepted},    {true, FitsFull, kCalibNotAccepted},
        {false, RawBinned, kCalibNotAccepted}, {false, FitsBinned, kCalibNotAccepted},
        {true, OneByteMore, kCalibNotAccepted}, {false, OneByteLess, kCalibNotAccepted},
        {true, Empty, kCalibNotAccepted},      {true, Missing, kCalibCannotOpen},
        {false, Folder, kCalibCannotOpen},
    };
    // Both frames use seed 5: 376 × 290 is the binned size and 752 × 580 the full one, so a frame
    // of the wrong geometry can be offered.
    const Plane small = frame(376, 290, 5), large = frame(752, 580, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "binned " << c.is_binned << " kind " << c.kind);
        set_geometry(c.is_binned);
        std::string path = (dir / "calib.file").string();
        // remove_all also clears a folder left by a Folder case, so each case starts with nothing
        // at the path.
        fs::remove_all(path);
        switch (c.kind) {
        case RawBinned: Write("calib.file", raw_file(small)); break;
        case RawFull: Write("calib.file", raw_file(large)); break;
        case FitsBinned: Write("calib.file", fits_file(376, 290, small, kUnsignedBzero)); break;
        case FitsFull: Write("calib.file", fits_file(752, 580, large, kUnsignedBzero)); break;
        case OneByteMore: {
            Bytes b = raw_file(small);
            // One spare byte alone is enough for a refusal, since acceptance rests on the exact
            // length.
            b.push_back(0);
            Write("calib.file", b);
            break;
        }
        case OneByteLess: {
            Bytes b = raw_file(large);
            b.pop_back();
            Write("calib.file", b);
            break;
        }
        // An empty file opens but has the wrong length, so it gives kCalibNotAccepted. Missing and
        // Folder fail to open and give kCalibCannotOpen.
        case Empty: Write("calib.file", {}); break;
        case Missing: break;
        case Folder: fs::create_directories(path); break;
        }
        const Plane& expected = c.is_binned ? small : large;

        // Dark frame into the undo plane, flat field into the save plane.
        for (int routine = 0; routine < 2; ++routine) {
            // 40000 and 7 are markers: after a refusal both must survive unchanged in the image
            // and in the plane meant for the frame.
            std::fill_n(image_int, kPlaneSamples, 40000);
            std::fill_n(undo_int, kPlaneSamples, 7);
            std::fill_n(save_int, kPlaneSamples, 7);
            const short r = routine == 0 ? auto_remove(0, path.c_str(), bytes(undo_int), image_int, undo_int)
                                         : auto_flatfield(0, path.c_str(), bytes(save_int), image_int, save_int);
            ASSERT_EQ(r, c.result) << (routine == 0 ? "dark" : "flat");
            // On success only the held frame is compared; the image after a dark or flat
            // correction is checked by other tests.
            const unsigned short* held = routine == 0 ? undo_int : save_int;
            if (r == kCalibDone) {
                for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(held[i], expected[i]) << i;
            } else {
                // A refused file changes neither the image nor the plane that holds the frame.
                for (long i = 0; i < kPlaneSamples; ++i) {
                    ASSERT_EQ(image_int[i], 40000) << i;
                    ASSERT_EQ(held[i], 7) << i;
                }
            }
        }
    }
}

TEST_F(Calibration, FitsFilesWithDamagedRecordsAreRefused) {
    struct Case {
        bool is_binned;
        int card;
        const char* text;
        short result;
    };
    // In the case with "376 " the digits sit one column left of where the loader reads the value,
    // so an otherwise correct width is refused. Card 72 blanked shows that END is not needed.
    const Case cases[] = {
        {true, 2, "BITPIX  =                    8", kCalibNotAccepted},
        {true, 2, "BITPIX  =                  -32", kCalibNotAccepted},
        {true, 3, "NAXIS   =                    3", kCalibNotAccepted},
        {true, 4, "NAXIS1  =                  752", kCalibNotAccepted},
        {true, 5, "NAXIS2  =                  580", kCalibNotAccepted},
        {false, 4, "NAXIS1  =                  376", kCalibNotAccepted},
        {false, 5, "NAXIS2  =                  290", kCalibNotAccepted},
        {true, 4, "NAXIS1  =                 376 ", kCalibNotAccepted},
        {true, 2, "", kCalibNotAccepted},
        // Cards outside those checked may hold anything.
        {true, 6, "OBJECT  = 'M42'", kCalibDone},
        {false, 72, "", kCalibDone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "binned " << c.is_binned << " card " << c.card << " '" << c.text << "'");
        set_geometry(c.is_binned);
        const Plane stored = frame(width1, height1, 6);
        // The override goes in after the standard cards; an empty text blanks that card.
        const std::string path = Write("flat.fit", fits_file(width1, height1, stored, kUnsignedBzero, {{c.card, c.text}}));
        std::fill_n(save_int, kPlaneSamples, 9);
        // Called directly, so only the loading and checking run and no correction is made to the
        // image.
        ASSERT_EQ(load_calibration_frame(path.c_str(), bytes(save_int), save_int), c.result);
        if (c.result != kCalibDone) {
            // A refused file leaves every sample of the plane, even past the frame, at the marker
            // 9.
            for (long i = 0; i < kPlaneSamples; ++i) ASSERT_EQ(save_int[i], 9);
        } else {
            for (std::size_t i = 0; i < stored.size(); ++i) ASSERT_EQ(save_int[i], stored[i]);
        }
    }
}

TEST_F(Calibration, RecordThirtySixDecidesTheOffset) {
    struct Case {
        std::string card;
        unsigned offset;
    };
    // Any card text that differs from the unsigned one in its first 29 characters gives 32768,
    // including another exponent, lowercase and a blank card.
    const Case cases[] = {
        {kUnsignedBzero, 0},
        // Only the first 29 characters are compared.
        {std::string(kUnsignedBzero) + " / unsigned samples", 0},
        {kSignedBzero, 32768},
        {"BZERO   =   +0.0000000000E+01", 32768},
        {"bzero   =   +0.0000000000E+00", 32768},
        {"", 32768},
    };
    for (bool is_binned : {true, false}) {
        set_geometry(is_binned);
        const Plane stored = frame(width1, height1, 7);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "binned " << is_binned << " card '" << c.card << "'");
            const std::string path = Write("dark.fit", fits_file(width1, height1, stored, c.card.c_str()));
            ASSERT_EQ(load_calibration_frame(path.c_str(), bytes(undo_int), undo_int), kCalibDone);
            for (std::size_t i = 0; i < stored.size(); ++i) {
                // The sum is kept to 16 bits, so a stored 40000 with offset 32768 reads back as
                // 7232.
                ASSERT_EQ(undo_int[i], static_cast<unsigned short>((stored[i] + c.offset) & 0xFFFFu)) << i;
            }
        }
    }
}

TEST_F(Calibration, FitsFileOfTheProgramsOwnWriterIsReadBackExactly) {
    for (bool is_binned : {true, false}) {
        SCOPED_TRACE(is_binned ? "binned" : "full");
        set_geometry(is_binned);
        const Plane dark = frame(width1, height1, 8);
        std::copy(dark.begin(), dark.end(), image_int);
        const std::string path = (dir / "written.fit").string();
        // A zero return is taken as success. Reading the file back unchanged shows that the
        // writer's header, offset card and sample order are what the loader accepts.
        ASSERT_EQ(SaveFITSFile(path, image_int, "dark", "", "", "", "", "", "", 0), 0);
        std::fill_n(undo_int, kPlaneSamples, 0);
        ASSERT_EQ(load_calibration_frame(path.c_str(), bytes(undo_int), undo_int), kCalibDone);
        for (std::size_t i = 0; i < dark.size(); ++i) ASSERT_EQ(undo_int[i], dark[i]) << i;
    }
}

// ---- Flat fielding ----

TEST_F(Calibration, FlatFieldRowCases) {
    struct Case {
        unsigned short image, flat;
        double level;
        unsigned short result;
    };
    const Case cases[] = {
        {1000, 500, 2000.0, 4000},   // v / f × L
        {10, 3, 1.0, 3},             // truncated towards zero
        {999, 1000, 1.0, 0},
        {65535, 1, 2.0, 65535},      // 65535 and above saturate
        {32768, 16384, 32767.5, 65535},
        {3, 4, 1000.0, 750},
        {0, 500, 2000.0, 0},
        {7, 0, 2000.0, 7},           // no flat signal: a non-zero sample is kept
        {0, 0, 1234.9, 1234},        // ... and a zero sample becomes the level
        {0, 0, 70000.0, 65535},
    };
    for (bool is_binned : {true, false}) {
        set_geometry(is_binned);
        const int line = 7;
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "binned " << is_binned << " v " << k.image << " f " << k.flat
                                            << " L " << k.level);
            // Rows other than the one corrected hold 11 over a flat of 5; correcting them would
            // change them, so any stray write shows.
            Plane image(kPlaneSamples, 11), flat(kPlaneSamples, 5);
            std::fill_n(image.begin() + line * width1, width1, k.image);
            std::fill_n(flat.begin() + line * width1, width1, k.flat);
            const Plane before = image;
            // Worked: 1000 / 500 × 2000 = 4000; 32768 / 16384 × 32767.5 = 65535, which saturates;
            // 3 / 4 × 1000 = 750.
            do_flat_field(image.data(), flat.data(), k.level, line);
            for (long i = 0; i < kPlaneSamples; ++i) {
                const long c = i % width1;
                // Only the given row is corrected, and only columns 2 … width2 − 1; columns 0, 1
                // and any past width2 − 1 keep their samples.
                const bool corrected = i / width1 == line && c >= 2 && c <= width2 - 1;
                ASSERT_EQ(image[i], corrected ? k.result : before[i]) << "sample " << i;
            }
        }
    }
}

TEST_F(Calibration, FlatRowOutsideTheFrameChangesNothing) {
    set_geometry(true);
    Plane image(kPlaneSamples, 100), flat(kPlaneSamples, 50);
    // A row above the frame, one just past it and one far past it are each ignored, leaving every
    // sample at 100.
    for (int line : {-1, height1, 100000}) {
        do_flat_field(image.data(), flat.data(), 1000.0, line);
        for (unsigned short v : image) ASSERT_EQ(v, 100) << line;
    }
}

// The level is the mean of rows 10 … 19, columns 5 … width2 − 1; the automatic
// flat corrects rows 2 … height1 − 2 and columns 2 … width2 − 1.
TEST_F(Calibration, AutomaticFlatLevelAndRows) {
    for (bool is_binned : {true, false}) {
        SCOPED_TRACE(is_binned ? "binned" : "full");
        set_geometry(is_binned);
        // 1024 everywhere, 2048 over the level region: the level is 2048 only
        // when exactly that region is averaged over exactly its samples.
        Plane flat(static_cast<std::size_t>(width1) * height1, 1024);
        // This is the region flat_level averages; all other flat samples stay 1024.
        for (int r = 10; r <= 19; ++r) {
            for (int c = 5; c <= width2 - 1; ++c) flat[static_cast<std::size_t>(r) * width1 + c] = 2048;
        }
        const std::string path = Write("flat.raw", raw_file(flat));
        std::fill_n(image_int, kPlaneSamples, 512);
        ASSERT_EQ(auto_flatfield(0, path.c_str(), bytes(save_int), image_int, save_int), kCalibDone);
        // flat_level reads the plane auto_flatfield just filled, so the 2048 confirms both the
        // region's bounds and its sample count.
        EXPECT_DOUBLE_EQ(flat_level(save_int), 2048.0);
        for (int r = 0; r < height1; ++r) {
            for (int c = 0; c < width1; ++c) {
                const bool corrected = r >= 2 && r <= height1 - 2 && c >= 2 && c <= width2 - 1;
                const unsigned short f = flat[static_cast<std::size_t>(r) * width1 + c];
                // Inside the level region 512 / 2048 × 2048 = 512; elsewhere 512 / 1024 × 2048 =
                // 1024. Uncorrected rows and columns keep 512.
                const unsigned short want = corrected ? static_cast<unsigned short>(512.0 / f * 2048.0) : 512;
                ASSERT_EQ(image_int[r * width1 + c], want) << "row " << r << " column " << c;
            }
        }
        // Beyond the frame nothing is touched.
        EXPECT_EQ(image_int[width1 * height1], 512);
    }
}

TEST_F(Calibration, FlatLevelMeansThreeThousandSevenHundredOrSevenThousandFourHundredSixtySamples) {
    for (bool is_binned : {true, false}) {
        set_geometry(is_binned);
        std::fill_n(save_int, kPlaneSamples, 0);
        // One sample of the region and nothing else: the level is that sample / count.
        save_int[12 * width1 + 100] = 37000;
        // Samples just outside the region do not count.
        save_int[9 * width1 + 100] = 60000;
        save_int[20 * width1 + 100] = 60000;
        save_int[15 * width1 + 4] = 60000;
        save_int[15 * width1 + width2] = 60000;
        // The count is 10 rows times (width2 − 5) columns: 3700 binned and 7460 full. Binned, the
        // level is 37000 / 3700 = 10.
        const double count = is_binned ? 3700.0 : 7460.0;
        EXPECT_DOUBLE_EQ(flat_level(save_int), 37000.0 * (1.0 / count)) << "binned " << is_binned;
    }
}

TEST_F(Calibration, FlatOfZerosKeepsTheImageAndFillsItsZeros) {
    set_geometry(true);
    Plane flat(static_cast<std::size_t>(width1) * height1, 0);
    const std::string path = Write("zero.raw", raw_file(flat));
    // Every third sample is 0, so both flat cases for a zero flat sample, zero and non-zero image,
    // occur across the frame.
    for (long i = 0; i < kPlaneSamples; ++i) image_int[i] = static_cast<unsigned short>(i % 3 == 0 ? 0 : 900);
    // A flat of zeros gives a level of 0, so filling zero samples with the level still writes 0.
    ASSERT_EQ(auto_flatfield(0, path.c_str(), bytes(save_int), image_int, save_int), kCalibDone);
    // The level is 0 here, so zeros stay zero and everything else is kept.
    for (long i = 0; i < intlength; ++i) ASSERT_EQ(image_int[i], i % 3 == 0 ? 0 : 900) << i;
}

}  // namespace
