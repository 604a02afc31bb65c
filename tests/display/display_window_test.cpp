// The main window showing the display: the ramp at the first paint, the
// geometries and palettes from the View menu, the picked-star cross, copy,
// mirror, and a display file that cannot be made or read.
#include <algorithm>
#include <cstring>

#include "analysis/histogram.h"
#include "core/command_ids.h"
#include "core/state.h"
#include "display_support.h"
#include "support/headless_fixture.h"

namespace {

using namespace display_test;

class DisplayWindow : public HeadlessApp {
protected:
    void SetUp() override {
        root = scratch.path();
        ::setenv("HVK_R4_ROOT", root.c_str(), 1);
        HeadlessApp::SetUp();
    }
    // What the window drew at its last paint.
    const std::vector<std::string>& Painted() {
        backend.View()->Paint();
        return backend.View()->LastPaint();
    }
    bool PaintedOp(const std::string& op) {
        const auto& ops = Painted();
        return std::find(ops.begin(), ops.end(), op) != ops.end();
    }
    std::vector<std::string> Boxes() { return backend.Events("box"); }
    ScratchDir scratch{"hvk_display"};
    std::filesystem::path root;
};

TEST_F(DisplayWindow, GreyRampShowsAtTheFirstPaint) {
    Start();
    EXPECT_EQ(window().Dib, nullptr) << "the window shows its background until the first refresh";
    const auto& ops = Painted();
    ASSERT_FALSE(ops.empty());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "dib 0 0 376 290"), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "fill 376 0 734 398 #c0c0c0"), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "fill 0 290 376 398 #c0c0c0"), ops.end());
    ASSERT_NE(window().Dib, nullptr);
    const platform::Dib& dib = *window().Dib;
    for (int y : {0, 1, 100, 289}) {
        EXPECT_EQ(dib.pixels[static_cast<std::size_t>(y) * 376 + 200], (y * 225) >> 8) << y;
        EXPECT_EQ(dib.palette[dib.pixels[static_cast<std::size_t>(y) * 376]].g, (y * 225) >> 8) << y;
    }
    EXPECT_EQ(window().PixelWidth, 376);
    EXPECT_EQ(window().PixelHeight, 290);
    EXPECT_EQ(read_all(platform::map_path(kDisplayFile)).size(), 110118u);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(window().QueryCommand(24359).enabled) << "Copy once a picture is shown";
}

TEST_F(DisplayWindow, DataFolderIsMadeWhenMissing) {
    std::filesystem::remove_all(root);
    Start();
    Painted();
    EXPECT_EQ(read_all(platform::map_path(kDisplayFile)).size(), 110118u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DisplayWindow, GeometryCommandsRebuildThePicture) {
    Start();
    Painted();
    struct Step {
        int command;
        int fit, geo, big;
        int width, height;
        long file;
    };
    const Step steps[] = {
        {CM_GEO, 0, 1, 0, 564, 452, 256006},   // RZ geometry
        {CM_BIG, 0, 0, 1, 564, 435, 246418},   // 150 %: clears RZ
        {CM_FIT, 1, 0, 0, 376, 290, 110118},   // fit: leaves 150 % and rebuilds
        {CM_GEO, 0, 1, 0, 564, 452, 256006},   // RZ again: clears fit
        {CM_FIT, 1, 0, 0, 564, 452, 256006},   // fit from RZ keeps the RZ bitmap, stretched
        {CM_FIT, 0, 0, 0, 564, 452, 256006},   // fit off: no rebuild
        {CM_BIG, 0, 0, 1, 564, 435, 246418},
        {CM_BIG, 0, 0, 0, 376, 290, 110118},
    };
    for (const auto& s : steps) {
        backend.DoLine("command " + std::to_string(s.command));
        EXPECT_EQ(window().Fit, s.fit) << s.command;
        EXPECT_EQ(Geo, s.geo) << s.command;
        EXPECT_EQ(Big, s.big) << s.command;
        EXPECT_EQ(window().PixelWidth, s.width) << s.command;
        EXPECT_EQ(window().PixelHeight, s.height) << s.command;
        EXPECT_EQ(static_cast<long>(read_all(platform::map_path(kDisplayFile)).size()), s.file) << s.command;
        const std::string drawn = s.fit ? "stretchdib 0 0 734 398 " + std::to_string(s.width) + " " +
                                              std::to_string(s.height)
                                        : "dib 0 0 " + std::to_string(s.width) + " " + std::to_string(s.height);
        EXPECT_TRUE(PaintedOp(drawn)) << s.command << " " << drawn;
        EXPECT_EQ(backend.View()->scroll_w, s.fit ? 0 : s.width) << s.command;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DisplayWindow, GeometryCommandsDoNothingDuringPhotometry) {
    Start();
    Painted();
    photometry = 1;
    for (int id : {CM_FIT, CM_GEO, CM_BIG}) window().SendCommand(id);
    EXPECT_EQ(window().Fit, 0);
    EXPECT_EQ(Geo, 0);
    EXPECT_EQ(Big, 0);
    EXPECT_EQ(window().PixelWidth, 376);
    // The palettes still change.
    window().SendCommand(CM_COLPAL);
    EXPECT_EQ(colour_palette, 1);
    EXPECT_EQ(window().Dib->palette[0], (platform::Color{0, 0, 1}));
}

TEST_F(DisplayWindow, PaletteCommandsToggleAndShowTheirPalette) {
    Start();
    Painted();
    backend.DoLine("command 118");
    EXPECT_TRUE(window().QueryCommand(118).checked);
    EXPECT_EQ(window().Dib->palette[128], (platform::Color{128, 64, 64}));
    EXPECT_EQ((*window().Palette)[128], (platform::Color{128, 64, 64}));
    backend.DoLine("command 118");
    EXPECT_EQ(window().Dib->palette[128], (platform::Color{128, 128, 128}));

    // A background of 50 with a few brighter pixels inside the sampled band.
    for (long k = 0; k < kPlaneSamples; ++k) image_int[k] = 50 << 8;
    for (long k = 10240; k < 10300; ++k) image_int[k] = 200 << 8;
    backend.DoLine("command 119");
    EXPECT_TRUE(window().QueryCommand(119).checked);
    // The refresh took the band's background, 50; the gamma curve starts above it.
    EXPECT_EQ(window().Dib->palette[50].r, 0);
    EXPECT_EQ(window().Dib->palette[51].r, 48);
    // The paint since counted the whole picture: the mean of 50, 200 and none.
    EXPECT_EQ(most_pop, (50 + 200 + 0) / 3);
}

TEST_F(DisplayWindow, PickedStarCrossAndHistogramFromTheShownPlane) {
    Start();
    picked_star = 1;
    pick_star = 1;
    pick_xcent = 201;   // binned: halved to 100, 60
    pick_ycent = 121;
    star_mask = 6;
    Painted();
    for (long k = 0; k < kPlaneSamples; ++k) trial_int[k] = 77 << 8;
    image.fred3 = &trial_int;   // a command shows another plane …
    const auto& ops = Painted();
    EXPECT_NE(std::find(ops.begin(), ops.end(), "pen #00ff00 1"), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "line 100 40 100 80 #00ff00"), ops.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "line 80 60 120 60 #00ff00"), ops.end());
    EXPECT_EQ(centre_it, 1);
    EXPECT_EQ(cur_rad, 6);
    // … the paint counts it and leaves image on the main plane.
    EXPECT_EQ(table[77], static_cast<unsigned>(intlength - width1_10));
    EXPECT_EQ(image.fred3, &image_int);
}

TEST_F(DisplayWindow, BackgroundColourChangeIsPaintedOnce) {
    Start();
    Painted();
    back_r = 10;
    back_g = 20;
    back_b = 30;
    back_changed = 1;
    EXPECT_TRUE(PaintedOp("fill 376 0 734 398 #0a141e"));
    EXPECT_EQ(back_changed, 0);
    EXPECT_EQ(window().BkgndBrush, (platform::Color{10, 20, 30}));
}

TEST_F(DisplayWindow, MirrorShowsTheMirroredPlaneWithTheWaitCursor) {
    Start();
    Painted();
    for (long k = 0; k < 109044; ++k) image_int[k] = static_cast<unsigned short>((k % 376) << 7);
    backend.DoLine("command 302");
    EXPECT_EQ(image_int[0], 375 << 7);
    EXPECT_EQ(window().Dib->pixels[0], (375 << 7) >> 8);
    EXPECT_EQ(window().Dib->pixels[375], 0);
    const auto cursors = backend.Events("cursor");
    ASSERT_GE(cursors.size(), 2u);
    EXPECT_NE(cursors[cursors.size() - 2].find("wait"), std::string::npos);
    EXPECT_NE(cursors.back().find("arrow"), std::string::npos);
}

TEST_F(DisplayWindow, CopyPutsTheShownPictureOnTheClipboard) {
    Start();
    window().SendCommand(CM_COPY);   // nothing shown yet: nothing copied
    EXPECT_TRUE(backend.Clipboard().empty());
    Painted();
    backend.DoLine("command 303");
    backend.DoLine("command 24359");
    ASSERT_FALSE(backend.Clipboard().empty());
    EXPECT_EQ(backend.Clipboard().back(), "564x452");
}

// The display file is a cache of the picture: when it cannot be written the
// picture is shown all the same, and the failure is told once, with its reason.
TEST_F(DisplayWindow, DisplayFileThatCannotBeWrittenIsToldOnceAndThePictureStillShows) {
    Start();
    Painted();
    // Something that is not a picture now stands at the display file's path.
    const std::string path = platform::map_path(kDisplayFile);
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    backend.DoLine("command 118");   // false colour
    auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("\"text\":\"Unable to create temp bitmap file\\n\\n" + path + ": Is a directory\""),
              std::string::npos)
        << boxes[0];
    ASSERT_NE(window().Dib, nullptr);
    EXPECT_EQ(window().Dib->palette[128], (platform::Color{128, 64, 64})) << "the new picture is shown";
    EXPECT_TRUE(PaintedOp("dib 0 0 376 290"));

    backend.DoLine("command 118");   // grey again: no second box
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(window().Dib->palette[128], (platform::Color{128, 128, 128}));

    // Once the file can be written again it is the picture's source once more.
    std::filesystem::remove(path);
    backend.DoLine("command 118");
    EXPECT_EQ(read_all(path).size(), 110118u);
    EXPECT_EQ(window().Dib->palette[128], (platform::Color{128, 64, 64}));
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(DisplayWindow, DamagedDisplayFileIsRefusedWithMessage32) {
    Start();
    Painted();
    const std::string path = platform::map_path(kDisplayFile);
    auto bytes = read_all(path);
    bytes.resize(5000);
    write_all(path, bytes);
    EXPECT_FALSE(window().LoadBitmapFile(kDisplayFile));
    EXPECT_NE(LastEvent("box").find("Cannot open bitmap file"), std::string::npos);
    EXPECT_EQ(window().PixelWidth, 376);
}

// A data folder that cannot be written is told once at start-up, naming it,
// the reason and how to choose another; the pictures still show.
TEST_F(DisplayWindow, DataFolderThatCannotBeWrittenIsToldOnceAtStartUp) {
    // The data folder would have to be made inside a plain file.
    const auto blocker = root / "file";
    write_all(blocker.string(), {1, 2, 3});
    const std::string data = (blocker / "data").string();
    ::setenv("HVK_R4_ROOT", data.c_str(), 1);
    Start();
    Painted();
    backend.DoLine("command 118");
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("The data folder " + data + " cannot be written"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(data + ": Not a directory"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("HVK_R4_ROOT"), std::string::npos) << boxes[0];
    ASSERT_NE(window().Dib, nullptr) << "the picture is shown without its file";
    EXPECT_EQ(window().PixelWidth, 376);
    EXPECT_EQ(window().Dib->palette[128], (platform::Color{128, 64, 64}));
    EXPECT_TRUE(PaintedOp("dib 0 0 376 290"));
}

TEST_F(DisplayWindow, TrainingShowsTheFocusFileAndFocusModeTheMainFile) {
    Start();
    Painted();
    focus_mode = 1;
    image_prepare();
    EXPECT_EQ(read_all(platform::map_path(kFocusDisplayFile)).size(), 17462u);
    EXPECT_EQ(focussed, 1);
    EXPECT_EQ(window().PixelWidth, 376) << "the window reloads its own picture";
    focus_mode = 0;
    training = 1;
    image_prepare();
    EXPECT_EQ(window().PixelWidth, 376);
    EXPECT_EQ(window().PixelHeight, 290);
    EXPECT_EQ(read_all(platform::map_path(kFocusDisplayFile)).size(), 110118u);
}

TEST_F(DisplayWindow, CaptionFollowsTheImageName) {
    Start();
    std::memcpy(image_name, "M42 and the Trapeziu", 20);   // all 20 characters, no terminator
    image_prepare();
    EXPECT_EQ(app->View()->Caption(), "HVK_r4_USB - M42 and the Trapeziu");
}

}  // namespace
