// Focus mode's frame loop as a step machine, without a camera.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/focus_run.h"

namespace {

// Turns each action into the text the expected logs hold. Step actions are named by their step,
// and any step other than Poll, Beep or Ask is logged as "Step". Wait carries its milliseconds, so
// "Wait 1000" matches only a one-second pause.
std::string Name(const RunAction& a) {
    switch (a.kind) {
    case RunAction::Kind::Read: return "Read";
    case RunAction::Kind::Show: return "Show";
    case RunAction::Kind::Wait: return "Wait " + std::to_string(a.ms);
    case RunAction::Kind::Done: return "Done";
    case RunAction::Kind::Expose: return "Expose";
    case RunAction::Kind::Step: break;
    }
    switch (a.step) {
    case FocusModeRun::Poll: return "Poll";
    case FocusModeRun::Beep: return "Beep";
    case FocusModeRun::Ask: return "Ask";
    default: return "Step";
    }
}

// One run: ask and pause go straight to the FocusModeRun constructor, and stop_at with nth picks
// the moment the stop flag is set. log is the whole expected sequence of actions, including the
// final done action.
struct FocusCase {
    const char* name;
    int ask, pause;
    std::string stop_at;   // the action during which the stop (or the Cancel) comes
    int nth;               // its occurrence, from 1
    std::vector<std::string> log;
};

class FocusModeRuns : public testing::TestWithParam<FocusCase> {};

TEST_P(FocusModeRuns, FramesUntilStopped) {
    const FocusCase& c = GetParam();
    int stop = 0;
    int ask = c.ask, pause = c.pause;
    FocusModeRun run(ask, pause, StopToken(&stop));
    std::vector<std::string> log;
    int seen = 0;
    RunAction a = run.start();
    // The cap of 100 entries ends a machine that never finishes, so it fails the comparison
    // instead of hanging the test.
    while (!a.done() && log.size() < 100) {
        log.push_back(Name(a));
        bool ok = true;
        // seen counts only the actions that match stop_at, so "Ask" with nth 2 stops during the
        // second question, not during the second action.
        if (log.back() == c.stop_at && ++seen == c.nth) {
            // Cancel in the question, or a left button while pumping.
            if (a.kind == RunAction::Kind::Step && a.step == FocusModeRun::Ask) ok = false;
            stop = 1;
        }
        // Every action is answered as finished, and ok is false only for the cancelled question.
        a = run.next({RunEvent::Kind::StepDone, ok});
    }
    // The action that ended the loop is logged too, which is why each expected log ends with
    // "Done".
    log.push_back(Name(a));
    EXPECT_EQ(log, c.log);
    int reads = 0;
    // frames() must equal the number of Read actions. A frame therefore counts once it is read,
    // including the one read just before a stop during Show.
    for (const auto& l : log) reads += l == "Read";
    EXPECT_EQ(run.frames(), reads);
}

// One frame as the machine emits it: poll for a button, read, show, poll again, then beep.
const std::vector<std::string> kFrame = {"Poll", "Read", "Show", "Poll", "Beep"};

// Repeats a frame and its tail n times, then appends end. For example, Frames(2, {"Ask"},
// {"Done"}) gives Poll Read Show Poll Beep Ask twice, then Done: 13 entries.
std::vector<std::string> Frames(int n, std::vector<std::string> after, std::vector<std::string> end) {
    std::vector<std::string> r;
    for (int i = 0; i < n; ++i) {
        r.insert(r.end(), kFrame.begin(), kFrame.end());
        r.insert(r.end(), after.begin(), after.end());
    }
    r.insert(r.end(), end.begin(), end.end());
    return r;
}

// In the third case the stop comes during the second Show, so that frame still polls but ends in
// Done without its Beep. Because of this, the run counts two frames.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusModeRuns,
    testing::Values(FocusCase{"CancelInTheSecondQuestion", 1, 1, "Ask", 2, Frames(2, {"Ask"}, {"Done"})},
                    FocusCase{"PauseBetweenFramesUntilAButton", 0, 1, "Wait 1000", 3,
                              Frames(3, {"Wait 1000"}, {"Done"})},
                    FocusCase{"NoPauseButtonWhileTheFrameIsShown", 0, 0, "Show", 2,
                              Frames(1, {}, {"Poll", "Read", "Show", "Poll", "Done"})},
                    FocusCase{"ButtonBeforeTheFirstFrame", 0, 1, "Poll", 1, {"Poll", "Done"}}),
    [](const testing::TestParamInfo<FocusCase>& i) { return std::string(i.param.name); });

}  // namespace
