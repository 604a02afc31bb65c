// Script lines that click on a dialog's picture, and the relay trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/commands.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_serial_trace.h"
#include "platform/headless/script.h"
#include "platform/host.h"

namespace {

using platform::headless::HeadlessBackend;

// Resource 41 is the number the script lines name as "dialog 41"; the only control is a paint
// area, and the picture is drawn into it.
platform::DialogTemplate picture_template() {
    platform::DialogTemplate t;
    t.resource = 41;
    t.caption = "Picture";
    t.width = 200;
    t.height = 150;
    t.controls = {{-1, platform::ControlKind::PaintArea, "", {0, 10, 200, 150}}};
    return t;
}

// Draws a 20 × 10 picture at (30, 40) and records the clicks it gets.
struct PictureDialog : platform::TDialog {
    PictureDialog() : TDialog(picture_template()) {}
    void EvPaint(platform::DC& dc) override {
        // With draw cleared nothing is drawn, which is how the exit test below gets a dialog that
        // has no picture.
        if (!draw) return;
        platform::Dib dib;
        dib.width = 20;
        dib.height = 10;
        // 200 pixels is one palette index for each of the 20 × 10 points of the picture.
        dib.pixels.assign(200, 0);
        dc.DrawDib(30, 40, dib);
    }
    // Each handler appends "kind x,y;" so a test can compare the whole sequence of clicks as one
    // string.
    void EvLButtonDown(int x, int y) override { log += "down " + std::to_string(x) + "," + std::to_string(y) + ";"; }
    void EvLButtonUp(int x, int y) override { log += "up " + std::to_string(x) + "," + std::to_string(y) + ";"; }
    void EvRButtonUp(int x, int y) override { log += "right " + std::to_string(x) + "," + std::to_string(y) + ";"; }
    bool draw = true;
    std::string log;
};

class DialogPicture : public ::testing::Test {
protected:
    void SetUp() override { platform::install(&backend); }
    void TearDown() override { platform::install(nullptr); }
    HeadlessBackend backend;
};

TEST_F(DialogPicture, ClicksLandAtThePicturesPoint) {
    PictureDialog d;
    d.Create();
    backend.DoLine("dialog 41 picture 5 7");
    backend.DoLine("dialog 41 picture 0 0 left");
    backend.DoLine("dialog 41 picture 19 9 right");
    // Script coordinates are offsets into the picture at (30, 40): "5 7" lands at 35,47, and with
    // no button word it is a left press and release; "19 9 right" lands at 49,49 and gives only
    // the "right" event.
    EXPECT_EQ(d.log, "down 35,47;up 35,47;down 30,40;up 30,40;right 49,49;");
}

TEST_F(DialogPicture, AClickAtASetTimeIsAStopRequest) {
    PictureDialog d;
    d.Create();
    // The virtual clock starts at 0 and each Pump waits up to 50 ms, so the line due at 100 fires
    // inside the loop; "1 2" lands at 31,42 and reports one RightButton press to the hook.
    backend.ScheduleLine(100, "dialog 41 picture 1 2 right");
    std::vector<platform::Press> presses;
    while (platform::now_ms() < 200) backend.Pump([&](platform::Press p) { presses.push_back(p); }, 50);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], platform::Press::RightButton);
    EXPECT_EQ(d.log, "right 31,42;");
}

TEST_F(DialogPicture, ADialogWithoutAPictureEndsTheRun) {
    // EXPECT_EXIT runs the block in a child process; with nothing drawn the picture line has
    // nowhere to land and the backend exits with code 2.
    EXPECT_EXIT(
        {
            PictureDialog d;
            d.draw = false;
            d.Create();
            backend.DoLine("dialog 41 picture 1 1");
        },
        ::testing::ExitedWithCode(2), "");
}

TEST(DialogPictureLines, AreCheckedWhenTheScriptIsRead) {
    struct Case {
        const char* line;
        bool ok;
    };
    // Two coordinates are required and they may be negative, the only button words accepted are
    // left and right, a non-number is refused, 40000 is refused as a coordinate, and any word
    // after the button is refused.
    for (const Case c : {Case{"dialog 24 picture 10 20", true}, Case{"dialog 24 picture 10 20 left", true},
                         Case{"dialog 24 picture -3 20 right", true}, Case{"dialog 24 picture 10", false},
                         Case{"dialog 24 picture 10 20 middle", false}, Case{"dialog 24 picture x 20", false},
                         Case{"dialog 24 picture 10 40000", false}, Case{"dialog 24 picture 1 2 left 3", false}}) {
        platform::headless::ScriptLine l = platform::headless::make_line(c.line);
        std::string why;
        // On a failure, why holds check_line's reason and is printed beside the line.
        EXPECT_EQ(platform::headless::check_line(l, false, why), c.ok) << c.line << ": " << why;
    }
}

TEST_F(DialogPicture, RelayTraceShowsEveryChangeOfTheRelays) {
    platform::headless::start_relay_trace(backend);
    // Only changes are traced: 0, 5, 5, 1, 0, 0 leaves 0, 5, 1, 0, since the second 5 and the last
    // 0 repeat the value before them.
    for (unsigned char bits : {0, 5, 5, 1, 0, 0}) {
        Noctlinkcommand = bits;
        NoctlinkWrite();
    }
    platform::headless::stop_relay_trace();
    Noctlinkcommand = 8;
    NoctlinkWrite();   // no longer traced
    std::vector<std::string> bits;
    // Each event is cut from its "bits" key to the end, so the comparison ignores the time and the
    // other fields in front of it.
    for (const auto& l : backend.Events("relay")) bits.push_back(l.substr(l.find("\"bits\"")));
    EXPECT_EQ(bits, (std::vector<std::string>{"\"bits\":0}", "\"bits\":5}", "\"bits\":1}", "\"bits\":0}"}));
}

}  // namespace
