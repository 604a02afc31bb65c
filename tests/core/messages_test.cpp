/*
 * Tests messages, clear_messages, one_sec_delay, the progress dialog and the wait cursor against
 * the headless backend. The backend records boxes, beeps and progress as events, which the tests
 * read back with json_field. The fixture installs the backend and a main view whose RecordingLogic
 * counts what reaches the window, so a test can show that input taken as a stop request is still
 * delivered. Many tests set program-wide globals from core/state.h and check how one pump changes
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/state.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "support/transcript.h"

namespace {

using platform::headless::HeadlessBackend;

// Records what reaches the main window.
struct RecordingLogic : platform::MainWindowLogic {
    void OnCommand(int id) override { commands.push_back(id); }
    platform::CommandState QueryCommand(int) override { return {}; }
    std::string Hint(int) override { return {}; }
    void OnPaint(platform::DC&, const platform::Rect&) override {}
    void OnSize(int, int) override {}
    void OnLButtonUp(int, int) override { ++left_ups; }
    void OnRButtonUp(int, int) override { ++right_ups; }
    void OnMouseMove(int, int) override {}
    void OnKeyDown(const platform::KeyStroke&) override { ++keys; }
    // Command ids and counts of button releases and keys, in the order they arrive.
    std::vector<int> commands;
    int left_ups = 0, right_ups = 0, keys = 0;
};

class Messages : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        // The view is made after install, so posted input has a window to reach.
        view = backend.MakeMainView(logic, platform::MainWindowSpec{});
    }
    // Uninstalling keeps later code from using this fixture's backend after it is destroyed.
    void TearDown() override { platform::install(nullptr); }
    HeadlessBackend backend;
    RecordingLogic logic;
    std::unique_ptr<platform::MainView> view;
};

TEST_F(Messages, BoxHasCaptionOneOkButtonAndNoIcon) {
    // For message 33 the caller's text is not shown; the table's text is, and the box returns
    // IDOK.
    EXPECT_EQ(messages(33, "ignored"), platform::IDOK);
    const std::string box = backend.Events("box").back();
    EXPECT_EQ(json_field(box, "caption"), "HVK_R4");
    EXPECT_EQ(json_field(box, "buttons"), "OK");
    EXPECT_EQ(json_field(box, "icon"), "");
    EXPECT_EQ(json_field(box, "text"),
              "Sorry. Guide star lost.\n\nStar may have moved more than 10 pixels, or has different intensity to "
              "previous reading (+/-5%)");
}

TEST_F(Messages, TextsOfTheTable) {
    struct Case {
        int number;
        const char* text;
    };
    const Case cases[] = {
        {1, "Warning!\nNo INI file found, please set defaults..."},
        {14, "Unable to load FITS file, File was not saved by this program"},
        {35, "Sorry, Can Only Select Star in Standard or 150% Display Options."},
        {41, "You didn't choose an RZ or a suitable FITS File"},
        {59, "Sorry, already guiding with external camera"},
    };
    for (const auto& c : cases) EXPECT_STREQ(message_text(c.number), c.text) << c.number;
}

TEST_F(Messages, CallersTextIsCutTo498Characters) {
    // With 600 characters, 'A' at index 497 and 'B' at 498, a cut to 498 ends with 'A'. A 'B'
    // would mean one character too many was kept.
    std::string longtext(600, 'x');
    longtext[497] = 'A';
    longtext[498] = 'B';
    messages(50, longtext.c_str());
    const std::string shown = json_field(backend.Events("box").back(), "text");
    EXPECT_EQ(shown.size(), 498u);
    EXPECT_EQ(shown.back(), 'A');

    messages(50, "short");
    EXPECT_EQ(json_field(backend.Events("box").back(), "text"), "short");
}

TEST_F(Messages, EmptyBoxesForFiftySixAndOutsideTheTable) {
    // 56 and the numbers outside the table (0, 60, -3) all show an empty text, even when details
    // are given.
    for (int n : {56, 0, 60, -3}) {
        messages(n, "details are ignored");
        EXPECT_EQ(json_field(backend.Events("box").back(), "text"), "") << n;
    }
}

// A key during clear_messages is a stop request. It ends the series (no_images 1), sets end_loop,
// runs run_stop_hook, ends guiding and tracking, and copies ticks into endticks. It also beeps
// once, moves the focus point to 312, 65, closes the info window and clears its pointer, and
// resets the self-guiding, frame-switch and stretch flags.
TEST_F(Messages, KeyDuringPumpRunsEveryStopAction) {
    no_images = 5;
    end_loop = 0;
    // Static, so the lambda without captures can count into it.
    static int run_stopped = 0;
    run_stop_hook = [] { ++run_stopped; };
    continuous = 1;
    guiding = 1;
    tracking = 1;
    ticks = 12345;
    endticks = 99999;
    focus_x = 100;
    focus_y = 200;
    selfguiding = 1;
    selfguiding_darkframe = 1;
    switch_frame = 1;
    focus_stretch_only = 1;
    platform::TDialog info({22, "Guiding Info", 100, 50, {}});
    info.Create();
    info_window = &info;

    backend.PostKey({'A'});
    clear_messages(0);

    EXPECT_EQ(no_images, 1);
    EXPECT_EQ(end_loop, 1);
    EXPECT_EQ(run_stopped, 1) << "the run in progress ends its own series and continuous exposures";
    // Continuous mode ends here only because guiding was on; the next test shows it staying on
    // without guiding.
    EXPECT_EQ(continuous, 0) << "guiding was on, so continuous mode ends too";
    EXPECT_EQ(guiding, 0);
    EXPECT_EQ(tracking, 0);
    EXPECT_EQ(endticks, 12345u);
    EXPECT_EQ(backend.Beeps(), 1);
    EXPECT_EQ(focus_x, 312);
    EXPECT_EQ(focus_y, 65);
    EXPECT_FALSE(info.IsOpen());
    EXPECT_EQ(info_window, nullptr);
    EXPECT_EQ(selfguiding, 0);
    EXPECT_EQ(selfguiding_darkframe, 0);
    EXPECT_EQ(switch_frame, 0);
    EXPECT_EQ(focus_stretch_only, 0);
    EXPECT_EQ(logic.keys, 1) << "the key still reaches its window";
}

TEST_F(Messages, StopWithoutGuidingOrSeriesLeavesContinuousAndExposure) {
    continuous = 1;
    exposure = 5000;
    // A click also stops the series (no_images becomes 1). With guiding off and no series running,
    // continuous and exposure keep their values.
    backend.PostClick(10, 10, false);
    clear_messages(0);
    EXPECT_EQ(continuous, 1);
    EXPECT_EQ(exposure, 5000);
    EXPECT_EQ(no_images, 1);
    EXPECT_EQ(logic.left_ups, 1);
}

TEST_F(Messages, MovesAndIdlePumpsAreNoStopRequest) {
    no_images = 4;
    backend.PostMove(3, 4);
    clear_messages(0);
    // The first pump takes the move, and the second finds the queue empty: neither is a stop
    // request.
    clear_messages(0);
    EXPECT_EQ(no_images, 4);
    EXPECT_EQ(backend.Beeps(), 0);
}

TEST_F(Messages, PressInsideANestedModalLoopIsNoStopRequest) {
    // A key pressed while a modal box opened by a dispatched command is up
    // belongs to that box, not to the exposure loop's pump.
    no_images = 4;
    struct Opener : RecordingLogic {
        HeadlessBackend* b = nullptr;
        // The nested pump inside the command takes the key, so the outer clear_messages never sees
        // it and no_images stays 4.
        void OnCommand(int) override {
            b->PostKey({'X'});
            platform::pump({}, 0);   // a nested loop pulls the key
        }
    } opener;
    opener.b = &backend;
    auto v = backend.MakeMainView(opener, platform::MainWindowSpec{});
    backend.PostCommand(5);
    clear_messages(0);
    EXPECT_EQ(no_images, 4);
    EXPECT_EQ(opener.keys, 1);
}

TEST_F(Messages, OneSecDelayRunsItsTimeWhenLeftAlone) {
    const auto start = timeGetTime();
    EXPECT_EQ(one_sec_delay(10), 0);
    // Ten one-second steps advance timeGetTime by exactly 10000 ms, with no beep.
    EXPECT_EQ(timeGetTime() - start, 10000u);
    EXPECT_EQ(backend.Beeps(), 0);
}

TEST_F(Messages, RightClickCutsOneSecDelayShortWithOneBeep) {
    no_images = 3;
    // A right click scheduled at 3000 ms makes one_sec_delay return 1 before 3100 ms. That is well
    // short of the 10 seconds asked for.
    backend.ScheduleLine(3000, "click 40 50 right");
    EXPECT_EQ(one_sec_delay(10), 1);
    EXPECT_LT(timeGetTime(), 3100u);
    EXPECT_EQ(backend.Beeps(), 1);
    EXPECT_EQ(logic.right_ups, 1) << "the click is still delivered";
    EXPECT_EQ(no_images, 3) << "the wait only marks itself interrupted";
}

TEST_F(Messages, ProgressWindowClampsAndTakesCaptionOnlyWhenAsked) {
    std::strcpy(progress_caption, "Median Filter");
    TProgressDialog p;
    p.Create();
    EXPECT_EQ(p.Caption(), "Median Filter");
    // A new progress window takes progress_caption and starts its bar at 0.
    EXPECT_EQ(p.GetScrollPos(TProgressDialog::kBar), 0);

    progress = 128;
    std::strcpy(progress_caption, "Second pass");
    // With changecaption 0, the new progress_caption is not taken, though the bar moves.
    changecaption = 0;
    p.ProgressUpdate();
    EXPECT_EQ(p.GetScrollPos(TProgressDialog::kBar), 128);
    EXPECT_EQ(p.Caption(), "Median Filter");

    progress = 300;
    changecaption = 1;
    p.ProgressUpdate();
    // Progress 300 is clamped to 256. Taking the caption resets changecaption to 0, so it is taken
    // once per request.
    EXPECT_EQ(p.GetScrollPos(TProgressDialog::kBar), 256) << "above 256 the bar stays at its end";
    EXPECT_EQ(p.Caption(), "Second pass");
    EXPECT_EQ(changecaption, 0);
    EXPECT_NE(backend.Events("progress").back().find("\"position\":256"), std::string::npos);
}

TEST_F(Messages, WaitCursorIsSavedAndRestored) {
    platform::set_cursor(platform::Cursor::Cross);
    show_wait_cursor();
    // show_wait_cursor keeps the cursor it replaces in hcurSave, and restore_cursor puts that
    // cursor back.
    EXPECT_EQ(hcurSave, platform::Cursor::Cross);
    EXPECT_EQ(platform::current_cursor(), platform::Cursor::Wait);
    restore_cursor();
    EXPECT_EQ(platform::current_cursor(), platform::Cursor::Cross);
}

}  // namespace
