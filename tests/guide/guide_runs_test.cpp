// The guiding runs as step machines, driven without a device: a scripted
// driver answers each action (frames read, searches that find the star at
// given places or lose it, stop asked) and records what the run asked for.
#include "guide/guide_runs.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using K = GuideAct::Kind;

// A search that found the star at (x, y) with tenths, standing well above the background.
Centroid Star(int x, int y, int xdec = 0, int ydec = 0) {
    Centroid c;
    c.status = CentroidStatus::Found;
    c.x = x;
    c.y = y;
    c.xdec = xdec;
    c.ydec = ydec;
    c.peak = 30000;
    c.threshold = 1000;
    return c;
}
// Only noise in the box (cloud): a position, but no star.
Centroid Noise(int x, int y) {
    Centroid c = Star(x, y);
    c.peak = 1100;
    return c;
}
Centroid Failed(CentroidStatus s) {
    Centroid c;
    c.status = s;
    return c;
}

// Records the corrections the rule was asked for; sends every axis.
struct Rule {
    std::vector<std::pair<int, int>> errors;
    CorrectionRule fn() {
        return [this](int dx, int dy) {
            errors.push_back({dx, dy});
            Correction c;
            c.dx = dx;
            c.dy = dy;
            return c;
        };
    }
};

// Answers a run's actions: searches take the next centroid of `searches`,
// frames the next stop flag of `stops` (false when none is left).
struct Driver {
    std::deque<Centroid> searches;
    std::deque<bool> stops;
    std::deque<bool> darks;
    bool dark = false;
    std::vector<GuideAct> acts;
    int stop_at_read = -1;   // feed Stop instead of the n-th frame (main guiding's loop top)
    int reads = 0;

    template <class Run>
    GuideAct Drive(Run& run, GuideAct a, int limit = 500) {
        for (int i = 0; i < limit; ++i) {
            acts.push_back(a);
            if (a.is(K::End) || a.is(K::Yield)) return a;
            GuideEvent e;
            if (a.is(K::ReadFrame)) {
                if (reads++ == stop_at_read) {
                    acts.pop_back();   // the driver reads no frame once stop is asked
                    a = run.next(GuideEvent::stopped());
                    continue;
                }
                if (!darks.empty()) {
                    dark = darks.front();
                    darks.pop_front();
                }
                const bool stop = !stops.empty() && stops.front();
                if (!stops.empty()) stops.pop_front();
                e = GuideEvent::frame(stop, dark);
            } else if (a.is(K::Measure)) {
                EXPECT_FALSE(searches.empty()) << "a search more than scripted";
                if (searches.empty()) return a;
                e = GuideEvent::measured(searches.front(), dark);
                searches.pop_front();
            } else {
                e = GuideEvent::done(dark);
            }
            a = run.next(e);
        }
        ADD_FAILURE() << "the run did not end";
        return a;
    }
    std::vector<GuideAct> Of(K k) const {
        std::vector<GuideAct> out;
        for (const GuideAct& a : acts)
            if (a.is(k)) out.push_back(a);
        return out;
    }
    // The kinds asked for, one letter each, for order checks.
    std::string Trace() const {
        std::string s;
        for (const GuideAct& a : acts) {
            switch (a.kind) {
                case K::ReadFrame: s += 'R'; break;
                case K::Measure: s += 'M'; break;
                case K::Correct: s += 'C'; break;
                case K::Between: s += 'B'; break;
                case K::Lost: s += 'L'; break;
                case K::End: s += 'E'; break;
                case K::Yield: s += 'Y'; break;
                default: break;
            }
        }
        return s;
    }
};

// ---- Main-camera guiding ----

TEST(MainGuideRun, FirstFrameTakesTheReferenceThenOneCorrectionPerFrame) {
    Rule rule;
    MainGuideRun run({64, 64, 3, 0}, rule.fn());
    Driver d;
    // The first search from the frame's star, the second from its result,
    // then one search per frame from the reference.
    d.searches = {Star(65, 63, 2, 0), Star(65, 62, 5, 5), Star(65, 62, 5, 5), Star(66, 61, 0, 0), Star(64, 63, 9, 9)};
    d.stop_at_read = 3;
    const GuideAct end = d.Drive(run, run.start());
    EXPECT_EQ(d.Trace(), "RMMMCBRMCBRMCBE");
    const auto measures = d.Of(K::Measure);
    EXPECT_EQ(measures[0].at, (StarPos{64, 64, 3, 0}));
    EXPECT_EQ(measures[1].at, (StarPos{65, 63, 2, 0}));
    const StarPos ref{65, 62, 5, 5};
    for (std::size_t i = 2; i < measures.size(); ++i) EXPECT_EQ(measures[i].at, ref);
    EXPECT_EQ(d.Of(K::OpenInfo).at(0).at, ref);
    EXPECT_FALSE(d.Of(K::OpenInfo).at(0).ending);
    EXPECT_EQ(run.reference(), ref);
    // Errors are the reference less each centroid, in thousandths.
    ASSERT_EQ(rule.errors.size(), 3u);
    EXPECT_EQ(rule.errors[0], std::make_pair(0, 0));
    EXPECT_EQ(rule.errors[1], std::make_pair(-500, 1500));
    EXPECT_EQ(rule.errors[2], std::make_pair(600, -1400));
    EXPECT_EQ(d.Of(K::Correct).back().at, (StarPos{64, 63, 9, 9}));
    EXPECT_EQ(end.message, MainGuideRun::kEndMessage);
    EXPECT_FALSE(end.lost);
}

// A second search from a first that found nothing starts where the first did.
TEST(MainGuideRun, SecondSearchStartsFromTheFirstsResultOrWhereItStood) {
    Rule rule;
    MainGuideRun run({64, 64}, rule.fn());
    Driver d;
    d.searches = {Failed(CentroidStatus::Nothing), Star(60, 61, 1, 2), Star(60, 61, 1, 2)};
    d.stop_at_read = 1;
    d.Drive(run, run.start());
    EXPECT_EQ(d.Of(K::Measure).at(1).at, (StarPos{64, 64}));
    EXPECT_EQ(run.reference(), (StarPos{60, 61, 1, 2}));
}

struct LostCase {
    const char* name;
    Centroid search;
};

class MainGuideLost : public ::testing::TestWithParam<LostCase> {};

TEST_P(MainGuideLost, EndsWithMessage51AfterLoggingTheLoss) {
    Rule rule;
    MainGuideRun run({64, 64}, rule.fn());
    Driver d;
    d.searches = {Star(64, 64), Star(64, 64), Star(64, 64), GetParam().search};
    const GuideAct end = d.Drive(run, run.start());
    EXPECT_EQ(d.Trace(), "RMMMCBRMLE");
    EXPECT_EQ(d.Of(K::Lost).at(0).at, (StarPos{64, 64}));
    EXPECT_EQ(end.message, 51);
    EXPECT_TRUE(end.lost);
    EXPECT_TRUE(run.lost());
    // The window shows the frame that lost the star before the run ends.
    EXPECT_TRUE(d.acts[d.acts.size() - 2].is(K::UpdateInfo));
}

INSTANTIATE_TEST_SUITE_P(Table, MainGuideLost,
                         ::testing::Values(LostCase{"NoiseOnly", Noise(64, 64)},
                                           LostCase{"Nothing", Failed(CentroidStatus::Nothing)},
                                           LostCase{"Outside", Failed(CentroidStatus::Outside)},
                                           LostCase{"Overexposed", Failed(CentroidStatus::Overexposed)}),
                         [](const auto& i) { return std::string(i.param.name); });

// Stop asked while the first frame was read: the reference is still taken and
// the window opened, but no correction is made.
TEST(MainGuideRun, StopDuringAFrameEndsWithoutCorrecting) {
    Rule rule;
    MainGuideRun run({64, 64}, rule.fn());
    Driver d;
    d.searches = {Star(64, 64), Star(64, 64)};
    d.stops = {true};
    const GuideAct end = d.Drive(run, run.start());
    EXPECT_EQ(d.Trace(), "RMME");
    EXPECT_EQ(d.Of(K::OpenInfo).size(), 1u);
    EXPECT_TRUE(rule.errors.empty());
    EXPECT_EQ(end.message, 51);
    EXPECT_FALSE(end.lost);
}

// A first search that fails outright ends the run without a second search.
TEST(MainGuideRun, FailedFirstSearchEndsTheRun) {
    Rule rule;
    MainGuideRun run({64, 64}, rule.fn());
    Driver d;
    d.searches = {Failed(CentroidStatus::Overexposed)};
    d.Drive(run, run.start());
    EXPECT_EQ(d.Trace(), "RME");
    EXPECT_TRUE(d.searches.empty());
    EXPECT_TRUE(d.Of(K::OpenInfo).at(0).ending);
}

// ---- Self-guiding ----

TEST(SelfGuideRun, SettlesOnThreeFramesThenRefinesTheReference) {
    Rule rule;
    SelfGuideRun run({50, 40, 7, 7}, rule.fn());
    Driver d;
    d.searches = {Star(51, 41, 2, 3), Star(52, 41, 0, 1)};
    const GuideAct a = d.Drive(run, run.start());
    EXPECT_TRUE(a.is(K::Yield));
    EXPECT_EQ(d.Trace(), "RRRMRMY");
    const auto reads = d.Of(K::ReadFrame);
    EXPECT_TRUE(reads[0].first);
    EXPECT_FALSE(reads[1].first);
    EXPECT_EQ(d.Of(K::Measure).at(0).at, (StarPos{50, 40, 7, 7}));
    EXPECT_EQ(d.Of(K::Measure).at(1).at, (StarPos{51, 41, 2, 3}));
    EXPECT_EQ(run.reference(), (StarPos{52, 41, 0, 1}));
    EXPECT_STREQ(d.Of(K::Caption).at(0).text, "Guiding Info - stabilising");
    EXPECT_STREQ(d.Of(K::Caption).at(1).text, "Guiding Info");
}

TEST(SelfGuideRun, StarNotFoundAtTheStartEndsIt) {
    Rule rule;
    SelfGuideRun run({50, 40}, rule.fn());
    Driver d;
    d.searches = {Failed(CentroidStatus::Outside)};
    EXPECT_TRUE(d.Drive(run, run.start()).is(K::End));
    EXPECT_EQ(d.Trace(), "RRRME");
}

TEST(SelfGuideRun, EachStepCorrectsOnceWithBetweenBeforeTheNext) {
    Rule rule;
    SelfGuideRun run({50, 40}, rule.fn());
    Driver d;
    d.searches = {Star(50, 40), Star(50, 40), Star(51, 40), Star(50, 42)};
    d.Drive(run, run.start());
    d.acts.clear();
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(d.Drive(run, run.guide()).is(K::Yield));
    EXPECT_EQ(d.Trace(), "RMCYBRMCY");
    EXPECT_EQ(rule.errors, (std::vector<std::pair<int, int>>{{-1000, 0}, {0, -2000}}));
    EXPECT_EQ(run.corrections(), 2);
}

TEST(SelfGuideRun, LostStarEndsTheStepWithTheLoss) {
    Rule rule;
    SelfGuideRun run({50, 40}, rule.fn());
    Driver d;
    d.searches = {Star(50, 40), Star(50, 40), Noise(50, 40)};
    d.Drive(run, run.start());
    d.acts.clear();
    const GuideAct a = d.Drive(run, run.guide());
    EXPECT_TRUE(a.is(K::End));
    EXPECT_TRUE(a.lost);
    EXPECT_EQ(d.Trace(), "RMLE");
    EXPECT_TRUE(rule.errors.empty());
}

// A dark frame is read and nothing else; a field switch takes the reference
// again unless its frames are dark.
TEST(SelfGuideRun, DarkFramesAreOnlyRead) {
    Rule rule;
    SelfGuideRun run({50, 40}, rule.fn());
    Driver d;
    d.searches = {Star(50, 40), Star(50, 40)};
    d.Drive(run, run.start());
    d.acts.clear();
    d.dark = true;
    EXPECT_TRUE(d.Drive(run, run.guide()).is(K::Yield));
    EXPECT_TRUE(d.Drive(run, run.switch_field()).is(K::Yield));
    EXPECT_EQ(d.Trace(), "RYRRRY");
    EXPECT_STREQ(d.Of(K::Caption).back().text, "Guiding Info - Darkframe in Progress");
    d.acts.clear();
    d.dark = false;
    d.searches = {Star(55, 45), Star(56, 46)};
    d.Drive(run, run.switch_field());
    EXPECT_EQ(d.Trace(), "RRMRMY");
    EXPECT_EQ(d.Of(K::Measure).at(1).at, (StarPos{55, 45}));
    EXPECT_EQ(run.reference(), (StarPos{56, 46}));
}

// ---- Guider-camera guiding ----

TEST(GuiderGuideRun, StartTakesTheReferenceAndCorrectsOnThreeFrames) {
    Rule rule;
    GuiderGuideRun run(rule.fn());
    Driver d;
    d.searches = {Star(200, 100, 4, 4), Star(201, 100, 4, 4), Star(200, 101, 4, 4), Star(200, 100, 4, 4)};
    const GuideAct a = d.Drive(run, run.start({199, 99}, {}));
    EXPECT_TRUE(a.is(K::Yield));
    EXPECT_EQ(d.Trace(), "RMMCRMCRMCRY");
    EXPECT_EQ(d.Of(K::Measure).at(0).at, (StarPos{199, 99}));
    EXPECT_TRUE(d.Of(K::Measure).at(0).first);
    EXPECT_EQ(run.reference(), (StarPos{200, 100, 4, 4}));
    EXPECT_FALSE(d.Of(K::ReadFrame).back().show);   // the last frame is read without showing it
    EXPECT_EQ(d.Of(K::BeginLog).size(), 1u);
    EXPECT_FALSE(run.failed());
}

TEST(GuiderGuideRun, StepsCorrectOncePerFrameAndALossMarksTheRunFailed) {
    Rule rule;
    GuiderGuideRun run(rule.fn());
    Driver d;
    d.searches = {Star(200, 100), Star(200, 100), Star(200, 100), Star(200, 100), Star(202, 100), Noise(200, 100)};
    d.Drive(run, run.start({200, 100}, {}));
    d.acts.clear();
    EXPECT_TRUE(d.Drive(run, run.guide()).is(K::Yield));
    const GuideAct last = d.Drive(run, run.guide());
    EXPECT_EQ(d.Trace(), "BRMCYBRMLY");
    EXPECT_TRUE(last.lost);
    EXPECT_TRUE(run.failed());
    EXPECT_EQ(rule.errors.back(), std::make_pair(-2000, 0));
}

// A loss while starting marks the run failed but the start goes on.
TEST(GuiderGuideRun, LossWhileStartingGoesOn) {
    Rule rule;
    GuiderGuideRun run(rule.fn());
    Driver d;
    d.searches = {Star(200, 100), Noise(200, 100), Star(200, 100), Star(200, 100)};
    EXPECT_TRUE(d.Drive(run, run.start({200, 100}, {})).is(K::Yield));
    EXPECT_EQ(d.Trace(), "RMMLRMCRMCRY");
    EXPECT_TRUE(run.failed());
}

// A search outside the plane keeps the guider centroid shown before as the reference.
TEST(GuiderGuideRun, PickSearchOutsideKeepsTheShownCentroid) {
    Rule rule;
    GuiderGuideRun run(rule.fn());
    Driver d;
    d.searches = {Failed(CentroidStatus::Outside), Star(7, 8), Star(7, 8), Star(7, 8)};
    d.Drive(run, run.start({495, 100}, {7, 8, 1, 1}));
    EXPECT_EQ(run.reference(), (StarPos{7, 8, 1, 1}));
}

// ---- The guider dialog's frames and dark frame ----

// Drives the frame loop on a clock that the pumps advance.
struct FramesDriver {
    std::uint32_t now = 5000;
    int stop_after_frames = 0;   // stop asked while this frame is read
    std::vector<GuideAct> acts;
    int frames = 0;
    bool stop = false;
    void Drive(GuiderFramesRun& run) {
        GuideAct a = run.start();
        for (int i = 0; i < 1000 && !a.is(K::End); ++i) {
            acts.push_back(a);
            if (a.is(K::ReadFrame) && ++frames == stop_after_frames) stop = true;
            if (a.is(K::Pump)) now += static_cast<std::uint32_t>(a.ms);
            GuideEvent e;
            e.stop = stop;
            e.now = now;
            a = run.next(e);
        }
        ASSERT_TRUE(a.is(K::End));
    }
    int Count(K k) const {
        int n = 0;
        for (const GuideAct& a : acts) n += a.is(k);
        return n;
    }
};

struct FramesCase {
    const char* name;
    bool pause;
    int frames;   // stop asked during this frame
    int pumps;    // pumps asked for in all
};

class GuiderFrames : public ::testing::TestWithParam<FramesCase> {};

TEST_P(GuiderFrames, FramesUntilStopWithABeepAndThePause) {
    const FramesCase c = GetParam();
    GuiderFramesRun run(c.pause);
    FramesDriver d;
    d.stop_after_frames = c.frames;
    d.Drive(run);
    EXPECT_EQ(d.Count(K::ClearGuider), 2);
    EXPECT_EQ(run.frames(), c.frames);
    EXPECT_EQ(d.Count(K::Beep), c.frames - 1);
    EXPECT_EQ(d.Count(K::Pump), c.pumps);
}

// Without the pause one pump follows each beep; with it a second of 20 ms
// pumps (50) comes before that pump.
INSTANTIATE_TEST_SUITE_P(Table, GuiderFrames,
                         ::testing::Values(FramesCase{"StopAtOnce", false, 1, 0},
                                           FramesCase{"ThreeFrames", false, 3, 2},
                                           FramesCase{"ThreeFramesWithPause", true, 3, 2 * (50 + 1)}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(GuiderFrames, StopDuringThePauseEndsItAtOnce) {
    GuiderFramesRun run(true);
    GuideAct a = run.start();
    a = run.next({});          // second clear
    a = run.next({});          // a frame
    ASSERT_TRUE(a.is(K::ReadFrame));
    a = run.next(GuideEvent::frame());
    ASSERT_TRUE(a.is(K::Beep));
    GuideEvent e;
    e.now = 100;
    a = run.next(e);
    ASSERT_TRUE(a.is(K::Pump));
    EXPECT_EQ(a.ms, GuiderFramesRun::kPumpMs);
    e.stop = true;
    e.now = 120;
    a = run.next(e);           // stop: the last pump without waiting, then the end
    ASSERT_TRUE(a.is(K::Pump));
    EXPECT_EQ(a.ms, 0);
    EXPECT_TRUE(run.next(e).is(K::End));
}

struct DarkCase {
    const char* name;
    char range;
    int value;
    const char* text;
};

class GuiderDark : public ::testing::TestWithParam<DarkCase> {};

TEST_P(GuiderDark, KeepsTheFrameWhenShownAndNamesItsExposure) {
    const DarkCase c = GetParam();
    for (bool shown : {true, false}) {
        GuiderDarkRun run(c.range, c.value);
        std::vector<K> kinds;
        GuideAct a = run.start();
        while (!a.is(K::End) && kinds.size() < 10) {
            kinds.push_back(a.kind);
            GuideEvent e;
            e.ok = shown;
            if (a.is(K::StoreDark)) {
                EXPECT_STREQ(a.text, c.text);
            }
            a = run.next(e);
        }
        const std::vector<K> want = shown ? std::vector<K>{K::ClearGuider, K::ReadFrame, K::StoreDark}
                                          : std::vector<K>{K::ClearGuider, K::ReadFrame};
        EXPECT_EQ(kinds, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, GuiderDark,
                         ::testing::Values(DarkCase{"Hundredths", 'h', 50, "50 hundredth "},
                                           DarkCase{"Tenths", 't', 5, " 5 tenth "},
                                           DarkCase{"Seconds", 's', 1, " 1 second "}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
