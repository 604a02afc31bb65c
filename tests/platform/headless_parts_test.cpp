// The parts of the headless platform on their own: the recording DC, the
// window of recent items, and the streamed transcript that keeps nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "platform/dialog.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_dc.h"
#include "platform/headless/recent_window.h"
#include "platform/host.h"

namespace {

using platform::headless::HeadlessBackend;
using platform::headless::RecentWindow;
using platform::headless::RecordingDC;

TEST(RecordingDC, RecordsEachPrimitiveAsALine) {
    RecordingDC dc;
    dc.SelectPen({255, 0, 0}, 2);
    dc.MoveTo(1, 2);
    dc.LineTo(30, 40);
    dc.FillRect({0, 0, 10, 5}, {1, 2, 3});
    dc.DrawText("M42", {5, 6, 50, 20}, platform::TextAlign::Left);
    platform::Dib dib;
    dib.width = 376;
    dib.height = 290;
    dc.DrawDib(7, 8, dib);
    dc.StretchDib({0, 0, 752, 580}, dib);
    EXPECT_EQ(dc.ops, (std::vector<std::string>{"pen #ff0000 2", "line 1 2 30 40 #ff0000", "fill 0 0 10 5 #010203",
                                                "text 5 6 50 20 M42", "dib 7 8 376 290",
                                                "stretchdib 0 0 752 580 376 290"}));
}

TEST(RecordingDC, KeepsAtMostItsLimitOfOnePaint) {
    RecordingDC dc;
    for (std::size_t i = 0; i < RecordingDC::kMaxOps + 10; ++i) dc.LineTo(static_cast<int>(i % 100), 0);
    EXPECT_EQ(dc.ops.size(), RecordingDC::kMaxOps);
    EXPECT_EQ(dc.dropped, 10u);
    EXPECT_EQ(dc.ops.front(), "line 0 0 0 0 #000000");
}

TEST(RecentWindow, KeepsTheMostRecentItemsAndCountsThemAll) {
    RecentWindow<int> w(3);
    for (int i = 1; i <= 7; ++i) w.push_back(i);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0], 5);
    EXPECT_EQ(w.back(), 7);
    EXPECT_EQ(w.total(), 7u);
    RecentWindow<int> none;
    none.push_back(1);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.total(), 1u);
}

// As the program runs it: every line goes to the stream, none is kept.
TEST(Transcript, IsStreamedAndKeptOnlyInTheWindowAskedFor) {
    for (std::size_t keep : {std::size_t{0}, std::size_t{5}}) {
        HeadlessBackend::Options o;
        o.recent_lines = keep;
        HeadlessBackend backend(o);
        std::ostringstream out;
        backend.SetTranscriptStream(&out);
        platform::install(&backend);
        for (int i = 0; i < 1000; ++i) {
            platform::beep();
            platform::sleep_until(platform::now_ms() + 1);
        }
        platform::install(nullptr);
        EXPECT_EQ(backend.LinesWritten(), 1000u);
        EXPECT_EQ(backend.RecentLines().size(), keep);
        EXPECT_EQ(backend.Holding().lines, keep);
        const std::string text = out.str();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1000);
        EXPECT_NE(text.find("{\"t\":999,\"event\":\"beep\"}\n"), std::string::npos);
        if (keep) {
            EXPECT_EQ(backend.RecentLines().back(), "{\"t\":999,\"event\":\"beep\"}");
        }
    }
}

// A window placed beside another: right of it, else left of it, else the two
// moved side by side; never over it, never off the screen.
TEST(PlaceBeside, KeepsBothWindowsApartAndOnTheScreen) {
    const platform::Rect screen{0, 0, 1000, 800};
    struct Case {
        platform::Rect anchor;
        int width, height;
        int left;   // where the window goes
    };
    for (const Case& k : {Case{{100, 100, 400, 300}, 300, 200, 400},    // room on the right
                          Case{{600, 100, 900, 300}, 300, 200, 300},    // only on the left
                          Case{{300, 700, 700, 800}, 400, 300, 500},    // moved: the pair centred
                          Case{{0, 0, 900, 300}, 400, 200, 600}}) {     // too wide for both
        const platform::BesidePlacement p = platform::place_beside(k.anchor, k.width, k.height, screen);
        EXPECT_EQ(p.window.left, k.left);
        EXPECT_EQ(p.window.width(), k.width);
        EXPECT_EQ(p.window.height(), k.height);
        EXPECT_EQ(p.anchor.width(), k.anchor.width());
        EXPECT_GE(p.window.top, screen.top);
        EXPECT_LE(p.window.bottom, screen.bottom);
        EXPECT_GE(std::min(p.window.left, p.anchor.left), screen.left);
        EXPECT_LE(std::max(p.window.right, p.anchor.right), screen.right);
        if (p.window.width() + p.anchor.width() <= screen.width()) {
            EXPECT_TRUE(p.window.left >= p.anchor.right || p.window.right <= p.anchor.left);
        }
    }
}

}  // namespace
