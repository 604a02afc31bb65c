// The focus assistant's window on the headless platform: the figures of the
// last frame, the best so far, the history its graph draws, the `focus`
// events, and the autofocus settings as typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/camera_dialog.h"
#include "capture/focus_assistant.h"
#include "support/headless_fixture.h"
#include "support/transcript.h"

namespace {

StarSize star(double hfd, double fx = 0, double fy = 0, double peak = 4000) {
    StarSize s;
    s.status = StarSizeStatus::Measured;
    s.hfd = hfd;
    s.fwhm_x = fx > 0 ? fx : hfd * 0.9;
    s.fwhm_y = fy > 0 ? fy : hfd * 0.95;
    s.peak = peak;
    return s;
}

StarSize none(StarSizeStatus why) {
    StarSize s;
    s.status = why;
    return s;
}

class FocusAssistant : public HeadlessApp {
protected:
    void TearDown() override {
        close_focus_assistant();
        HeadlessApp::TearDown();
    }
};

// Focus mode's assistant must leave the camera dialog's Stop, Max Value and
// focus frame in sight: it stands beside the dialog, both on the screen.
TEST_F(FocusAssistant, OpensBesideTheCameraDialog) {
    THVDialog camera;
    ASSERT_TRUE(camera.Create());
    open_focus_assistant_from_camera_dialog(camera);
    const platform::Rect c = backend.DialogFrame(THVDialog::kResource);
    const platform::Rect a = backend.DialogFrame(TFocusAssistant::kResource);
    EXPECT_EQ(backend.DialogBeside(TFocusAssistant::kResource), THVDialog::kResource);
    EXPECT_TRUE(a.left >= c.right || a.right <= c.left || a.top >= c.bottom || a.bottom <= c.top)
        << "assistant " << a.left << "," << a.top << " " << a.right << "," << a.bottom << " over the camera dialog "
        << c.left << "," << c.top << " " << c.right << "," << c.bottom;
    const platform::Rect screen = platform::headless::HeadlessDialogPeer::kScreen;
    for (const platform::Rect& r : {a, c}) {
        EXPECT_GT(r.width(), 0);
        EXPECT_TRUE(r.left >= screen.left && r.top >= screen.top && r.right <= screen.right && r.bottom <= screen.bottom);
    }
    camera.Destroy();
}

// A focus-frame row sums two sensor rows: the picture stands twice as tall
// as it is wide, so that a round star looks round, inside the frame's area.
TEST_F(FocusAssistant, DrawsTheFrameAtItsTrueAspect) {
    TFocusAssistant& a = open_focus_assistant();
    std::vector<unsigned short> frame(128 * 128, 1000);
    a.AddFrame(frame.data(), star(3.0), 1);
    const platform::Rect area = a.FrameRect();
    std::string drawn;
    for (const std::string& l : backend.DialogPaint(TFocusAssistant::kResource))
        if (l.rfind("stretchdib ", 0) == 0) drawn = l;
    ASSERT_FALSE(drawn.empty());
    int l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(std::sscanf(drawn.c_str(), "stretchdib %d %d %d %d", &l, &t, &r, &b), 4) << drawn;
    EXPECT_NEAR(b - t, 2 * (r - l), 1) << drawn;
    EXPECT_TRUE(l >= area.left && t >= area.top && r <= area.right && b <= area.bottom) << drawn;
    EXPECT_GE(std::max(r - l, b - t) + 1, std::min(area.width(), area.height())) << "as large as fits: " << drawn;
}

// Far from focus the sizes lie well above zero: the graph's scales hug them,
// and the first and last frames stand clear of the frame around the graph.
TEST_F(FocusAssistant, GraphScalesHugTheSizes) {
    TFocusAssistant& a = open_focus_assistant();
    for (double hfd : {30.0, 20.0, 34.0}) a.AddFrame(nullptr, star(hfd), 1);
    const plot::Frame f = plot::layout(a.GraphPlot(), a.GraphRect());
    EXPECT_GT(f.y_min, 10);
    EXPECT_LT(f.y_max, 40);
    EXPECT_GT(f.px(1), f.inner.left + 3);
    EXPECT_LT(f.px(3), f.inner.right - 4);
}

TEST_F(FocusAssistant, ShowsTheLastFrameAndMarksTheBest) {
    TFocusAssistant& a = open_focus_assistant();
    std::vector<unsigned short> frame(128 * 128, 1000);
    // Gain 4: the peak is shown in the camera's own counts.
    a.AddFrame(frame.data(), star(3.0), 4);
    a.AddFrame(frame.data(), star(2.5, 2.31, 2.42, 8000), 4);
    a.AddFrame(frame.data(), star(2.8), 4);
    EXPECT_EQ(a.GetDlgItemText(TFocusAssistant::kHfd), "2.80 px");
    EXPECT_EQ(a.GetDlgItemText(TFocusAssistant::kBestHfd), "2.50 px");
    EXPECT_EQ(a.BestIndex(), 1);
    a.AddFrame(frame.data(), none(StarSizeStatus::Saturated), 4);
    EXPECT_EQ(a.GetDlgItemText(TFocusAssistant::kHfd), "-");
    EXPECT_EQ(a.GetDlgItemText(TFocusAssistant::kStatus), kStarSizeSaturated);
    EXPECT_EQ(a.GetDlgItemText(TFocusAssistant::kBestHfd), "2.50 px");

    // The graph: the frames with a star, numbered from 1, the best marked.
    const plot::Plot p = a.GraphPlot();
    EXPECT_EQ(p.title, "Star size of each focus frame");
    ASSERT_EQ(p.series.size(), 3u);
    ASSERT_EQ(p.series[0].points.size(), 3u);
    EXPECT_DOUBLE_EQ(p.series[0].points[2].x, 3);
    ASSERT_TRUE(p.best.has_value());
    EXPECT_DOUBLE_EQ(p.best->x, 2);
    EXPECT_DOUBLE_EQ(p.best->y, 2.5);

    // One `focus` event a frame, with the figures or the reason.
    const auto events = backend.Events("focus");
    ASSERT_EQ(events.size(), 4u);
    EXPECT_DOUBLE_EQ(json_number(events[1], "hfd"), 2.5);
    EXPECT_DOUBLE_EQ(json_number(events[1], "fwhm_x"), 2.31);
    EXPECT_DOUBLE_EQ(json_number(events[1], "fwhm_y"), 2.42);
    EXPECT_DOUBLE_EQ(json_number(events[1], "peak"), 2000);
    EXPECT_EQ(json_field(events[3], "star"), kStarSizeSaturated);

    // Clear Graph starts afresh.
    a.EvCommand(TFocusAssistant::kClear);
    EXPECT_TRUE(a.History().empty());
    EXPECT_EQ(a.BestIndex(), -1);
    EXPECT_FALSE(a.GraphPlot().best.has_value());
}

TEST_F(FocusAssistant, KeepsTheLastFramesAndTheirBest) {
    TFocusAssistant& a = open_focus_assistant();
    // 250 frames: the best (1.5) among the first fifty, and 2.0 at frame 180.
    for (int i = 1; i <= 250; ++i) a.AddFrame(nullptr, star(i == 20 ? 1.5 : i == 180 ? 2.0 : 3.0), 1);
    EXPECT_EQ(a.History().size(), TFocusAssistant::kHistory);
    const plot::Plot p = a.GraphPlot();
    EXPECT_DOUBLE_EQ(p.series[0].points.front().x, 51);
    EXPECT_DOUBLE_EQ(p.series[0].points.back().x, 250);
    // The best of the frames kept.
    ASSERT_TRUE(p.best.has_value());
    EXPECT_DOUBLE_EQ(p.best->x, 180);
    EXPECT_DOUBLE_EQ(p.best->y, 2.0);
}

TEST_F(FocusAssistant, AutofocusSettingsAsTyped) {
    TFocusAssistant& a = open_focus_assistant();
    struct Case {
        const char *step, *points, *backlash;
        int want_step, want_points, want_backlash;
    };
    const AutofocusSettings d;
    const Case cases[] = {
        {"800", "11", "250", 800, 11, 250},
        {"10", "3", "-5", 50, kVCurveMinPoints, 0},
        {"999999", "100", "70000", 60000, 25, 60000},
        {"", "x", "", d.step_ms, d.points, d.backlash_ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        a.SetDlgItemText(TFocusAssistant::kStepMs, c.step);
        a.SetDlgItemText(TFocusAssistant::kPoints, c.points);
        a.SetDlgItemText(TFocusAssistant::kBacklashMs, c.backlash);
        const AutofocusSettings s = a.Settings();
        EXPECT_EQ(s.step_ms, c.want_step);
        EXPECT_EQ(s.points, c.want_points);
        EXPECT_EQ(s.backlash_ms, c.want_backlash);
    }
}

}  // namespace
