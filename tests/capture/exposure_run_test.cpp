// The exposure run as a step machine, without a camera: events fed by hand,
// the actions it answers with written down.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "capture/exposure_run.h"

namespace {

// Gives each action the name the logs compare. Expose and Wait carry their milliseconds, so a 4000
// ms exposure logs as "Expose 4000" and never matches "Expose 1000". A Step falls through to the
// second switch, which names it by ExposureRun's step constants.
std::string Name(const RunAction& a) {
    switch (a.kind) {
    case RunAction::Kind::Expose: return "Expose " + std::to_string(a.ms);
    case RunAction::Kind::Read: return "Read";
    case RunAction::Kind::Show: return "Show";
    case RunAction::Kind::Wait: return "Wait " + std::to_string(a.ms);
    case RunAction::Kind::Done: return "Done";
    // Step leaves the first switch so that its step number, not its kind, decides the name.
    case RunAction::Kind::Step: break;
    }
    switch (a.step) {
    case ExposureRun::Delay: return "Delay";
    case ExposureRun::Picture: return "Picture";
    case ExposureRun::Calibrate: return "Calibrate";
    case ExposureRun::Pause: return "Pause";
    case ExposureRun::NextFrame: return "NextFrame";
    case ExposureRun::PictureEnd: return "PictureEnd";
    // Steps outside ExposureRun's own constants, such as the detour's step 99, log as "Step 99".
    default: return "Step " + std::to_string(a.step);
    }
}

// Performs a machine's actions on paper. Every action succeeds unless the
// test's `answer` says otherwise; a frame is not read once the stop flag is
// up, as the pump does. `before` sees each action first (it may ask for a stop).
struct Paper {
    // The int the run's StopToken is built over. Tests set it to 1 alongside run.stop(), and from
    // then on Perform reports every Read as failed.
    int flag = 0;
    // One name per performed action, in order, then the final action that Drive appends without
    // performing it.
    std::vector<std::string> log;
    // Runs before the answer is decided, with the action and its index in log. Tests use it to
    // read or change the run's state, or to raise a stop in the middle of an action.
    std::function<void(const RunAction&, int)> before;
    // Decides each event's ok flag; left empty, every action succeeds.
    std::function<bool(const RunAction&, int)> answer;

    // The index is taken before the push, so the first action is 0 and matches its position in
    // log.
    RunEvent Perform(const RunAction& a) {
        const int index = static_cast<int>(log.size());
        log.push_back(Name(a));
        if (before) before(a, index);
        const bool ok = answer ? answer(a, index) : true;
        switch (a.kind) {
        case RunAction::Kind::Expose: return {RunEvent::Kind::Exposed, ok};
        // A Read succeeds only if answered ok and the flag is still 0, so a stop raised during an
        // exposure loses that frame. With three frames stopped during the second Expose, two
        // exposures are taken but only one frame is read.
        case RunAction::Kind::Read: return {RunEvent::Kind::FrameRead, ok && flag == 0};
        case RunAction::Kind::Show: return {RunEvent::Kind::Shown, ok};
        case RunAction::Kind::Wait: return {RunEvent::Kind::TimePassed, ok};
        // Step actions, and any kind not listed, come back as StepDone.
        default: return {RunEvent::Kind::StepDone, ok};
        }
    }
    // Drives `m` to its end (at most `limit` actions).
    void Drive(RunMachine& m, int limit = 200) {
        // Feeds each performed action's event into next until the machine answers a done action.
        // The limit stops a machine that never ends once log holds limit entries. The last action
        // is logged but never performed, so a normal run's log ends in "Done".
        RunAction a = m.start();
        while (!a.done() && static_cast<int>(log.size()) < limit) a = m.next(Perform(a));
        log.push_back(Name(a));
    }
    // Counts exact matches only, so "Expose 1000" does not count longer exposures.
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& l : log) n += l == name;
        return n;
    }
    // Keeps the log in order minus every entry equal to any of names, which lets a detoured run's
    // log be compared with a plain one.
    std::vector<std::string> Without(const std::vector<std::string>& names) const {
        std::vector<std::string> r;
        for (const auto& l : log) {
            bool drop = false;
            for (const auto& n : names) drop = drop || l == n;
            if (!drop) r.push_back(l);
        }
        return r;
    }
};

// Only the exposure time and the frame count are set; every other field keeps RunParams' default.
RunParams Params(int ms, int count) {
    RunParams p;
    p.ms = ms;
    p.count = count;
    return p;
}

using Log = std::vector<std::string>;

// The three actions of one 1000 ms frame: expose, read, then the calibration step.
const Log kFrame = {"Expose 1000", "Read", "Calibrate"};

// Concatenates the parts in the order given.
Log Join(std::initializer_list<Log> parts) {
    Log r;
    for (const auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

TEST(ExposureRun, SingleExposureIsExposedReadCalibratedAndShownOnce) {
    Paper paper;
    ExposureRun run(Params(1000, 1), StopToken(&paper.flag));
    paper.Drive(run);
    // A single Picture step opens the whole run and a single PictureEnd closes it; Show follows
    // calibration, and a count of 1 never sets the run accumulating.
    EXPECT_EQ(paper.log, Join({{"Picture"}, kFrame, {"Show", "PictureEnd", "Done"}}));
    EXPECT_EQ(run.frames_read(), 1);
    EXPECT_FALSE(run.accumulating());
}

TEST(ExposureRun, MultipleExposureShowsEachFrameAndKeepsOneAccumulationReference) {
    Paper paper;
    ExposureRun run(Params(1000, 3), StopToken(&paper.flag));
    std::vector<int> seen;
    // Each Calibrate records orig_x before adding 10. The result {0, 10, 20} shows that the second
    // and third frames see what the previous one left, so one reference lives through all three
    // frames instead of being reset per frame.
    paper.before = [&](const RunAction& a, int) {
        if (a.kind == RunAction::Kind::Step && a.step == ExposureRun::Calibrate) {
            // What the accumulator leaves in the reference reaches the next frame.
            seen.push_back(run.accumulation().orig_x);
            run.accumulation().orig_x += 10;
        }
    };
    paper.Drive(run);
    EXPECT_TRUE(run.accumulating());
    EXPECT_EQ(paper.log, Join({{"Picture"}, kFrame, {"Show", "NextFrame"}, kFrame, {"Show", "NextFrame"}, kFrame,
                               {"Show", "PictureEnd", "Done"}}));
    EXPECT_EQ(seen, (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(run.frames_read(), 3);
    // The count of frames left runs down to 0 by the end of the run.
    EXPECT_EQ(run.control().left, 0);
}

TEST(ExposureRun, LostAccumulationEndsThePictureWithThatFrame) {
    Paper paper;
    ExposureRun run(Params(1000, 4), StopToken(&paper.flag));
    int calibrations = 0;
    // The && short-circuits, so only Calibrate steps advance the counter and only the second
    // calibration fails. The run then ends with that frame, having taken two of its four
    // exposures.
    paper.answer = [&](const RunAction& a, int) {
        return !(a.kind == RunAction::Kind::Step && a.step == ExposureRun::Calibrate && ++calibrations == 2);
    };
    paper.Drive(run);
    EXPECT_EQ(paper.Count("Expose 1000"), 2);
    EXPECT_EQ(paper.log.back(), "Done");
    // The entry two before the final Done is Show: the frame whose calibration failed still shows
    // the sum so far before the picture ends.
    EXPECT_EQ(paper.log[paper.log.size() - 3], "Show") << "the sum so far is shown";
}

TEST(ExposureRun, SeriesTakesFiveStepsEachFourTimesLongerEachAPictureOfItsOwn) {
    Paper paper;
    // A series with two frames per step gives five steps, each exposure four times the last: 1000,
    // 4000, 16000, 64000 and 256000 ms. Each step has its own Picture and PictureEnd.
    RunParams p = Params(1000, 2);
    p.series = true;
    ExposureRun run(p, StopToken(&paper.flag));
    std::vector<bool> new_step;
    std::vector<int> reference_at_step;
    // At each Picture the run is asked whether this is a new series step and what reference it
    // starts with. Each Calibrate then writes 7 into orig_avg, so a 0 at every later Picture means
    // the step began with a fresh reference rather than the previous step's.
    paper.before = [&](const RunAction& a, int) {
        if (a.kind == RunAction::Kind::Step && a.step == ExposureRun::Picture) {
            new_step.push_back(run.new_series_step());
            reference_at_step.push_back(run.accumulation().orig_avg);
        }
        if (a.kind == RunAction::Kind::Step && a.step == ExposureRun::Calibrate) run.accumulation().orig_avg = 7;
    };
    paper.Drive(run);
    std::vector<std::string> exposes;
    for (const auto& l : paper.log)
        if (l.rfind("Expose", 0) == 0) exposes.push_back(l);
    EXPECT_EQ(exposes, (Log{"Expose 1000", "Expose 1000", "Expose 4000", "Expose 4000", "Expose 16000",
                            "Expose 16000", "Expose 64000", "Expose 64000", "Expose 256000", "Expose 256000"}));
    EXPECT_EQ(paper.Count("PictureEnd"), 5);
    // Only the first step is not a new series step.
    EXPECT_EQ(new_step, (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(reference_at_step, (std::vector<int>{0, 0, 0, 0, 0})) << "each step accumulates afresh";
    EXPECT_EQ(run.control().series_left, 0);
}

TEST(ExposureRun, ContinuousRunPausesAfterEachFrameUntilStopped) {
    Paper paper;
    RunParams p = Params(1000, 1);
    p.continuous = true;
    // Even with a two-minute pause, each picture logs a single Wait 1000 and a single Pause, as
    // written out below.
    p.pause_minutes = 2;
    ExposureRun run(p, StopToken(&paper.flag));
    int pauses = 0;
    paper.before = [&](const RunAction& a, int) {
        // The third Pause raises both the flag and run.stop(), the two things a stop consists of
        // here.
        if (a.kind == RunAction::Kind::Step && a.step == ExposureRun::Pause && ++pauses == 3) {
            paper.flag = 1;
            run.stop();
        }
    };
    paper.Drive(run);
    // One continuous picture: a frame, Show, the one-second wait, the pause, then PictureEnd.
    const Log picture = Join({{"Picture"}, kFrame, {"Show", "Wait 1000", "Pause", "PictureEnd"}});
    // The stop during the third pause leaves one frame to take, which the
    // stopped run does not start.
    EXPECT_EQ(paper.log, Join({picture, picture, {"Picture"}, kFrame,
                               {"Show", "Wait 1000", "Pause", "NextFrame", "PictureEnd", "Done"}}));
    // Stopping clears the continuous choice in the run's control block.
    EXPECT_FALSE(run.control().continuous);
}

// A stop asked for at the action named: how many exposures the run took, how
// many frames it read, whether it ended with its image shown.
struct StopCase {
    const char* name;
    RunParams params;
    std::string at;   // the action during which the stop comes
    int nth;          // its occurrence, from 1
    // When set, before never raises a stop. Instead answer fails the nth "Wait 1000", and any Wait
    // that comes while seen still equals nth.
    bool key_in_one_second_pause;  // the one-second pause's own key: not a stop, but ends the run
    // The expected number of "Expose 1000" entries and the frames_read count at the end.
    int exposures, reads;
};

// A continuous run of count frames of 1000 ms each, optionally also a series.
RunParams Continuous(int count, bool series) {
    RunParams p = Params(1000, count);
    p.continuous = true;
    p.series = series;
    return p;
}

class ExposureRunStops : public testing::TestWithParam<StopCase> {};

TEST_P(ExposureRunStops, RunEndsWhereItWasStopped) {
    const StopCase& c = GetParam();
    Paper paper;
    ExposureRun run(c.params, StopToken(&paper.flag));
    // seen counts every action named at, whether or not it raises a stop, so answer can also tell
    // when the nth one has come.
    int seen = 0;
    paper.before = [&](const RunAction& a, int) {
        if (Name(a) == c.at && ++seen == c.nth && !c.key_in_one_second_pause) {
            paper.flag = 1;
            run.stop();
        }
    };
    paper.answer = [&](const RunAction& a, int) {
        // answer runs after before, so on the nth matching Wait seen already equals nth and that
        // Wait's event comes back not ok.
        return !(c.key_in_one_second_pause && a.kind == RunAction::Kind::Wait && seen == c.nth);
    };
    paper.Drive(run);
    EXPECT_EQ(paper.log.back(), "Done");
    EXPECT_EQ(paper.Count("Expose 1000"), c.exposures);
    EXPECT_EQ(run.frames_read(), c.reads);
    // However it ended, the run leaves neither continuous nor series set.
    EXPECT_FALSE(run.control().continuous);
    EXPECT_FALSE(run.control().series);
}

// A stop during the second of three exposures takes two exposures but reads one, since Perform
// fails the Read once the flag is up. A stop at the first NextFrame gives 1 and 1, and one during
// the second Show gives 2 and 2. In a continuous run, a stop during the third exposure gives 3 and
// 2, and one at the second PictureEnd gives 2 and 2. The failed one-second wait of a continuous
// series ends it after 1 and 1.
INSTANTIATE_TEST_SUITE_P(
    Stops, ExposureRunStops,
    testing::Values(StopCase{"DuringTheSecondExposure", Params(1000, 3), "Expose 1000", 2, false, 2, 1},
                    StopCase{"BetweenTwoFrames", Params(1000, 3), "NextFrame", 1, false, 1, 1},
                    StopCase{"DuringTheShownImage", Params(1000, 3), "Show", 2, false, 2, 2},
                    StopCase{"DuringAContinuousExposure", Continuous(1, false), "Expose 1000", 3, false, 3, 2},
                    StopCase{"BetweenContinuousPictures", Continuous(1, false), "PictureEnd", 2, false, 2, 2},
                    StopCase{"KeyInTheOneSecondPauseOfAContinuousSeries", Continuous(1, true), "Wait 1000", 1, true,
                             1, 1}),
    [](const testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

TEST(ExposureRun, CountDownComesBeforeTheFirstExposure) {
    // Zero seconds still gives one Delay step, hence max(seconds, 1): the counted seconds read 0,
    // 1, 2 for a delay of 3, and just 0 for a delay of 0.
    for (const int seconds : {0, 3}) {
        Paper paper;
        RunParams p = Params(1000, 1);
        p.delay = true;
        p.delay_seconds = seconds;
        ExposureRun run(p, StopToken(&paper.flag));
        std::vector<int> second;
        paper.before = [&](const RunAction& a, int) {
            if (a.kind == RunAction::Kind::Step && a.step == ExposureRun::Delay) second.push_back(run.delay_second());
        };
        paper.Drive(run);
        std::vector<int> expected;
        for (int i = 0; i < std::max(seconds, 1); ++i) expected.push_back(i);
        EXPECT_EQ(second, expected) << seconds;
        // The Picture step comes right after the last Delay, at index expected.size() in the log.
        EXPECT_EQ(paper.log[expected.size()], "Picture") << seconds;
    }
}

TEST(ExposureRun, RunProperTakesTheChoicesAsTheCountDownLeavesThem) {
    Paper paper;
    RunParams p = Params(1000, 3);
    p.delay = true;
    p.delay_seconds = 2;
    ExposureRun run(p, StopToken(&paper.flag));
    // During the count-down, retake_params takes a count of 1. At Picture the original count of 3
    // is offered back and ignored, so one exposure is taken and params() still reads 1.
    paper.before = [&](const RunAction& a, int) {
        if (a.kind == RunAction::Kind::Step && a.step == ExposureRun::Delay) {
            RunParams now = p;
            now.count = 1;   // a stop during the count-down leaves one frame
            run.retake_params(now);
        }
        if (a.kind == RunAction::Kind::Step && a.step == ExposureRun::Picture) run.retake_params(p);   // too late
    };
    paper.Drive(run);
    EXPECT_EQ(paper.Count("Expose 1000"), 1);
    EXPECT_EQ(run.params().count, 1);
}

// Takes over for one wait and one step of its own, then hands back.
class Detour : public RunMachine {
public:
    // Each start counts itself and resets state, so the detour can run again between the next two
    // frames.
    RunAction start() override {
        ++starts;
        state = 0;
        return {RunAction::Kind::Wait, 5000};
    }
    // The first event, after the wait, is answered with step 99. The second gets a default
    // RunAction, which ends the detour and hands back to the run.
    RunAction next(const RunEvent& e) override {
        events.push_back(e.kind);
        if (state++ == 0) return {RunAction::Kind::Step, 0, 99};
        return {};
    }
    // Counts the stops passed on while the run has handed over to this machine.
    void stop() override { ++stops; }
    int starts = 0, stops = 0, state = 0;
    std::vector<RunEvent::Kind> events;
};

TEST(ExposureRun, MachineBetweenFramesRunsBetweenTwoFramesAndTheRunGoesOn) {
    Paper plain;
    // A run without a detour, driven first so that its log and frame count serve as the reference.
    ExposureRun without(Params(1000, 3), StopToken(&plain.flag));
    plain.Drive(without);

    Paper paper;
    Detour detour;
    ExposureRun run(Params(1000, 3), StopToken(&paper.flag));
    run.set_between_frames(&detour);
    std::vector<bool> handing_over;
    // Records, before each performed action, whether the run is handing over at that moment.
    paper.before = [&](const RunAction&, int) { handing_over.push_back(run.handing_over()); };
    paper.Drive(run);

    EXPECT_EQ(detour.starts, 2) << "once between each two of the three frames";
    EXPECT_EQ(paper.Without({"Wait 5000", "Step 99"}), plain.log) << "the run's own frames are unchanged";
    EXPECT_EQ(run.frames_read(), without.frames_read());
    // The detour comes after a frame is shown and before the next is prepared.
    const Log shown_then_detour = {"Show", "Wait 5000", "Step 99", "NextFrame"};
    EXPECT_NE(std::search(paper.log.begin(), paper.log.end(), shown_then_detour.begin(), shown_then_detour.end()),
              paper.log.end());
    // handing_over has one entry per performed action, one fewer than log, because the final Done
    // is logged but never performed; hence the bound of size - 1.
    for (std::size_t i = 0; i < paper.log.size() - 1; ++i) {
        EXPECT_EQ(handing_over[i], paper.log[i] == "Wait 5000" || paper.log[i] == "Step 99") << paper.log[i];
    }
    // Each of the two detours sees the event of its own wait and of its own step, and nothing of
    // the run's.
    EXPECT_EQ(detour.events, (std::vector<RunEvent::Kind>{RunEvent::Kind::TimePassed, RunEvent::Kind::StepDone,
                                                           RunEvent::Kind::TimePassed, RunEvent::Kind::StepDone}));
}

TEST(ExposureRun, StopWhileHandedOverReachesTheOtherMachineAndEndsTheRun) {
    Paper paper;
    Detour detour;
    ExposureRun run(Params(1000, 3), StopToken(&paper.flag));
    run.set_between_frames(&detour);
    // The only Wait in a plain three-frame run is the detour's, so the stop lands while the run
    // has handed over. run.stop() passes it on once, and the run ends after its first exposure.
    paper.before = [&](const RunAction& a, int) {
        if (a.kind == RunAction::Kind::Wait) {
            paper.flag = 1;
            run.stop();
        }
    };
    paper.Drive(run);
    EXPECT_EQ(detour.stops, 1);
    EXPECT_EQ(paper.Count("Expose 1000"), 1);
    EXPECT_EQ(paper.log.back(), "Done");
}

TEST(ExposureRun, ContinuousPicturesAlsoHandOverBetweenThem) {
    Paper paper;
    Detour detour;
    RunParams p = Continuous(1, false);
    ExposureRun run(p, StopToken(&paper.flag));
    run.set_between_frames(&detour);
    int pictures = 0;
    // The stop at the third Picture comes before that picture exposes. That leaves two exposures,
    // with the detour started between the first and second pictures and between the second and
    // third.
    paper.before = [&](const RunAction& a, int) {
        if (a.kind == RunAction::Kind::Step && a.step == ExposureRun::Picture && ++pictures == 3) {
            paper.flag = 1;
            run.stop();
        }
    };
    paper.Drive(run);
    EXPECT_EQ(detour.starts, 2);
    EXPECT_EQ(paper.Count("Expose 1000"), 2);
}

}  // namespace
