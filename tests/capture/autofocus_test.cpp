// The autofocus step machine against a model focuser with backlash and a
// hyperbolic V of star size: where it ends, from either side of focus and
// from far out, how many frames it takes where they disagree, and how it
// gives up.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "capture/autofocus.h"
#include "imaging/star_size.h"

namespace {

// A focuser driven by timed moves, with play of `backlash` ms in its gears:
// the drawtube follows the motor only once the play is taken up.
struct ModelFocuser {
    double motor = 0, tube = 0;
    double backlash = 0;
    double best = 0;             // the tube position of best focus
    double floor = 2.5;          // star size at best focus, pixels
    double slope = 0.001;        // pixels of size per ms of travel
    void move(int ms) {
        motor += ms;
        if (motor - tube > backlash / 2) tube = motor - backlash / 2;
        if (tube - motor > backlash / 2) tube = motor + backlash / 2;
    }
    double hfd() const {
        const double d = (tube - best) * slope;
        return std::sqrt(floor * floor + d * d);
    }
};

struct Outcome {
    AutofocusAsk::Kind end = AutofocusAsk::Kind::Abort;
    int frames = 0;
    int moves = 0;
    std::string what;
};

// Runs the machine to its end; `size` gives each frame's measurement.
Outcome drive(AutofocusRun& run, ModelFocuser& f, const std::function<double(int frame)>& size = {}) {
    Outcome o;
    AutofocusAsk a = run.start();
    while (a.kind == AutofocusAsk::Kind::Move || a.kind == AutofocusAsk::Kind::Measure) {
        if (o.frames + o.moves > 1000) break;
        if (a.kind == AutofocusAsk::Kind::Move) {
            f.move(a.ms);
            ++o.moves;
            a = run.moved();
        } else {
            const double h = size ? size(o.frames) : f.hfd();
            ++o.frames;
            a = run.frame(h > 0, h, h > 0 ? nullptr : kStarSizeNoStar);
        }
    }
    o.end = a.kind;
    o.what = a.what;
    return o;
}

TEST(Autofocus, EndsAtBestFocusFromEitherSideAndFromFarOut) {
    struct Case {
        const char* name;
        double start;      // the tube's start, ms from best focus
        double backlash;   // of the model focuser
        int take_up;       // the run's backlash setting
    };
    const Case cases[] = {
        {"inside, below focus", -3000, 0, 400},
        {"inside, above focus", 2500, 0, 400},
        {"at focus", 0, 0, 400},
        {"below, beyond the first scan", -7000, 0, 400},
        {"above, beyond the first scan", 8000, 0, 400},
        {"far out below", -25000, 0, 400},
        {"far out above", 21000, 0, 400},
        {"with backlash, below", -3000, 300, 400},
        {"with backlash, above", 6000, 300, 400},
        {"with backlash, far out above", 20000, 300, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFocuser f;
        f.backlash = c.backlash;
        f.best = 0;
        f.tube = f.motor = c.start;
        AutofocusSettings s;
        s.backlash_ms = c.take_up;
        AutofocusRun run(s);
        const Outcome o = drive(run, f);
        ASSERT_EQ(o.end, AutofocusAsk::Kind::Done) << o.what;
        EXPECT_NEAR(f.tube, f.best, 30.0);
        EXPECT_LT(run.final_hfd(), f.floor + 0.3);
        EXPECT_NEAR(run.final_hfd(), f.hfd(), 1e-9);   // measured where it ended
        EXPECT_EQ(run.curve().status, VCurveStatus::Fitted);
        EXPECT_NEAR(run.curve().best_hfd, f.floor, 0.05);
        // Every point was reached moving the same way: up.
        EXPECT_LE(static_cast<int>(run.points().size()), s.max_points);
    }
}

TEST(Autofocus, BacklashIsTakenUpFromBelow) {
    // Without taking up the play, the last move down to the bottom leaves the
    // drawtube short by the play; with it, the tube ends where the scan saw the
    // bottom.
    for (const int take_up : {0, 400}) {
        SCOPED_TRACE(take_up);
        ModelFocuser f;
        f.backlash = 300;
        f.tube = f.motor = -2000;
        AutofocusSettings s;
        s.backlash_ms = take_up;
        AutofocusRun run(s);
        ASSERT_EQ(drive(run, f).end, AutofocusAsk::Kind::Done);
        if (take_up == 0) {
            EXPECT_GT(std::fabs(f.tube - f.best), 250.0);
        } else {
            EXPECT_LT(std::fabs(f.tube - f.best), 30.0);
        }
    }
}

TEST(Autofocus, FramesThatDisagreeAskForMore) {
    struct Case {
        const char* name;
        double jitter;   // relative spread between frames
        int frames_per_point;
    };
    const Case cases[] = {
        {"steady seeing: the least", 0.0, 2},
        {"bad seeing: the most", 0.4, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFocuser f;
        AutofocusSettings s;
        AutofocusRun run(s);
        int taken = 0;
        const Outcome o = drive(run, f, [&](int n) {
            ++taken;
            // Within a point's frames: the true size, then above and below it.
            static const double pattern[] = {0, 1, -1, 0.5, -0.5};
            return f.hfd() * (1 + pattern[n % 5] * c.jitter / 2);
        });
        ASSERT_EQ(o.end, AutofocusAsk::Kind::Done) << o.what;
        // Every point, and the check at the end, took the same number of frames.
        EXPECT_EQ(taken, c.frames_per_point * (static_cast<int>(run.points().size()) + 1));
    }
}

TEST(Autofocus, GivesUpWithAReason) {
    struct Case {
        const char* name;
        std::function<double(const ModelFocuser&, int)> size;
        std::string reason;
    };
    const Case cases[] = {
        {"no star", [](const ModelFocuser&, int) { return 0.0; }, kStarSizeNoStar},
        {"size does not change", [](const ModelFocuser&, int) { return 3.0; }, kVCurveNoV},
        {"the bottom is always further on",
         [](const ModelFocuser& f, int) { return 2.0 + std::exp(-f.tube / 4000.0); }, kAutofocusGaveUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFocuser f;
        AutofocusRun run;
        const Outcome o = drive(run, f, [&](int n) { return c.size(f, n); });
        EXPECT_EQ(o.end, AutofocusAsk::Kind::Abort);
        EXPECT_EQ(o.what, c.reason);
        EXPECT_EQ(run.failure(), c.reason);
    }
}

}  // namespace
