// The comparison image and the blink dialog, with its difference view.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/blink.h"
#include "core/state.h"
#include "display/display.h"
#include "files/file_commands.h"
#include "files/fits.h"
#include "support/headless_fixture.h"

namespace {

class Blink : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        Start();
        Geometry(1);
    }
    void Geometry(int b) {
        binned = b;
        RZ_binned();
    }
    // A native raw file of the geometry given: samples i % 1000 + base, little-endian.
    std::string WriteRaw(const std::string& name, int full, unsigned short base) const {
        const long n = full ? 752L * 580 : 376L * 290;
        std::vector<unsigned char> bytes(static_cast<std::size_t>(2 * n));
        for (long i = 0; i < n; ++i) {
            const unsigned short v = static_cast<unsigned short>(i % 1000 + base);
            bytes[2 * i] = static_cast<unsigned char>(v & 0xff);
            bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
        }
        const std::string path = root + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    void Load(const std::string& answer) {
        Script("file " + answer);
        backend.DoLine("command 124");
    }
    std::string BoxText() const { return LastEvent("box"); }
};

TEST_F(Blink, LoadsANativeFileAndRefusesTheOtherGeometry) {
    Load(WriteRaw("~cmp.raw", 0, 5));
    EXPECT_EQ(comparison_loaded, 1);
    EXPECT_EQ(comparison_int[0], 5);
    EXPECT_EQ(comparison_int[376L * 290 - 1], (376L * 290 - 1) % 1000 + 5);
    const std::size_t boxes = backend.Events("box").size();
    Load(WriteRaw("~full.raw", 1, 9));
    EXPECT_EQ(backend.Events("box").size(), boxes + 1);
    EXPECT_NE(BoxText().find("Sorry, chosen Comparison file is not an RZ or FITs File"), std::string::npos);
    EXPECT_EQ(comparison_int[0], 5) << "the plane stays as it was";
    // The same file fits the full geometry.
    Geometry(0);
    Load(root + "/~full.raw");
    EXPECT_EQ(comparison_int[0], 9);
    EXPECT_EQ(comparison_int[752L * 580 - 1], (752L * 580 - 1) % 1000 + 9);
}

TEST_F(Blink, ACancelledChoiceLoadsTheFileNamedLast) {
    Load("cancel");
    EXPECT_NE(BoxText().find("Sorry, chosen Comparison file is not an RZ or FITs File"), std::string::npos)
        << "no file named yet";
    EXPECT_EQ(comparison_loaded, 0);
    Load(WriteRaw("~a.raw", 0, 100));
    std::fill_n(comparison_int, kPlaneSamples, static_cast<unsigned short>(0));
    const std::size_t boxes = backend.Events("box").size();
    Load("cancel");
    EXPECT_EQ(backend.Events("box").size(), boxes);
    EXPECT_EQ(comparison_int[1], 101);
}

TEST_F(Blink, APathTooLongForTheFieldIsRefusedAndTheLastFileKept) {
    const std::string kept = WriteRaw("~k.raw", 0, 7);
    ASSERT_LT(kept.size(), 50u);
    Load(kept);
    const std::string long_name = std::string(60, 'x') + ".raw";
    const std::string too_long = WriteRaw(long_name, 0, 300);
    ASSERT_GE(too_long.size(), 50u);
    Load(too_long);
    const auto boxes = backend.Events("box");
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_NE(boxes.back().find("too long"), std::string::npos);
    EXPECT_EQ(std::string(ComparisonFileName), kept);
    EXPECT_EQ(comparison_int[0], 7);
    EXPECT_EQ(comparison_loaded, 1);
}

TEST_F(Blink, FitsFilesLoadWithTheOffsetTheirBzeroCardGives) {
    for (int b : {1, 0}) {
        Geometry(b);
        const long n = static_cast<long>(width1) * height1;
        for (long i = 0; i < n; ++i) image_int[i] = static_cast<unsigned short>((i * 37) & 0xffff);
        image_int[0] = 40000;
        image_int[1] = 0;
        image_int[2] = 65535;
        for (int sbig : {0, 1}) {
            FITS_SBIG = sbig;
            const std::string path = root + "/c" + std::to_string(b) + std::to_string(sbig) + ".fit";
            ASSERT_EQ(SaveFITSFile(path, image_int, "", "", "", "", "", "", "", 0), 0);
            FITS_SBIG = 1 - sbig;   // the loader does not read or change it
            std::fill_n(comparison_int, kPlaneSamples, static_cast<unsigned short>(1));
            Load(path);
            EXPECT_EQ(FITS_SBIG, 1 - sbig);
            EXPECT_TRUE(std::equal(image_int, image_int + n, comparison_int)) << b << " " << sbig;
        }
    }
}

TEST_F(Blink, OneDialogWhoseButtonFlipsTheDisplay) {
    std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(10 << 8));
    std::fill_n(comparison_int, kPlaneSamples, static_cast<unsigned short>(200 << 8));
    backend.DoLine("command 125");
    backend.DoLine("command 125");
    EXPECT_EQ(backend.Events("dialog-open").size(), 1u);
    platform::TDialog* d = backend.OpenDialog(TBLDialog::kResource);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Caption(), "Blinking:- Current Image");
    EXPECT_EQ(d->GetDlgItemText(TBLDialog::kFlip), "Comparison");
    struct Step {
        const char* button;
        const char* caption;
        unsigned char shown;
    };
    const Step steps[] = {{"Current Image", "Blinking:- Comparison", 200}, {"Comparison", "Blinking:- Current Image", 10}};
    for (const auto& s : steps) {
        backend.DoLine("dialog 21 click 102");
        EXPECT_EQ(d->GetDlgItemText(TBLDialog::kFlip), s.button);
        EXPECT_EQ(d->Caption(), s.caption);
        EXPECT_EQ(pixels_c[1000], s.shown);
        ASSERT_TRUE(window().Dib);
        EXPECT_EQ(window().Dib->pixels[1000], s.shown);
        EXPECT_EQ(blink_it, 0);
    }
    EXPECT_EQ(image_int[1000], 10 << 8) << "the image itself is untouched";
    backend.DoLine("dialog 21 click 1");
    EXPECT_EQ(blinking, 0);
    EXPECT_EQ(backend.OpenDialog(TBLDialog::kResource), nullptr);
    backend.DoLine("command 125");
    EXPECT_EQ(backend.Events("dialog-open").size(), 2u);
}

TEST_F(Blink, DifferenceShowsWhatChangedWithTheLargestChangeWhite) {
    std::fill_n(image_int, kPlaneSamples, static_cast<unsigned short>(3000));
    std::fill_n(comparison_int, kPlaneSamples, static_cast<unsigned short>(3000));
    image_int[100] = 3000 + 800;        // the largest change: white
    comparison_int[200] = 3000 + 400;   // half of it, the other way
    image_int[300] = 3000 + 100;
    backend.DoLine("command 125");
    backend.DoLine("dialog 21 click 103");
    platform::TDialog* d = backend.OpenDialog(TBLDialog::kResource);
    EXPECT_EQ(d->Caption(), "Blinking:- Difference");
    EXPECT_EQ(pixels_c[100], 255);
    EXPECT_EQ(pixels_c[200], 127);
    EXPECT_EQ(pixels_c[300], 31);
    EXPECT_EQ(pixels_c[400], 0);
    EXPECT_EQ(image_int[100], 3800);
    // The flip button goes back to the image it names.
    backend.DoLine("dialog 21 click 102");
    EXPECT_EQ(pixels_c[200], (3000 + 400) >> 8);
    EXPECT_EQ(d->Caption(), "Blinking:- Comparison");
    backend.DoLine("dialog 21 click 103");
    backend.DoLine("dialog 21 click 102");
    EXPECT_EQ(pixels_c[100], 3800 >> 8);
    EXPECT_EQ(d->Caption(), "Blinking:- Current Image");
}

}  // namespace
