/*
 * Runs focus mode's frame loop as a state machine. at_ records which action was last asked for,
 * and next() reads it together with the pump's answer to choose the following action. Every stop
 * check that finds a stop moves at_ to Done and returns an empty action.
 */
#include "capture/focus_run.h"

FocusModeRun::FocusModeRun(const int& ask, const int& pause, StopToken stop) : ask_(ask), pause_(pause), stop_(stop) {}

// Records where the loop now stands, then asks the pump for one of its own steps.
RunAction FocusModeRun::step(At at, Step s) {
    at_ = at;
    return RunAction::own_step(s);
}

RunAction FocusModeRun::start() { return before_frame(); }

RunAction FocusModeRun::before_frame() {
    if (stop_.stop_requested()) {
        at_ = At::Done;
        return {};
    }
    return step(At::PollBefore, Poll);
}

RunAction FocusModeRun::next(const RunEvent& event) {
    switch (at_) {
    case At::PollBefore:
        if (stop_.stop_requested()) break;
        at_ = At::Read;
        return {RunAction::Kind::Read};
    case At::Read:
        // A frame counts as soon as its read is answered, even if the loop stops before it is
        // shown.
        ++frames_;
        at_ = At::Show;
        return {RunAction::Kind::Show};
    case At::Show:
        return step(At::PollAfter, Poll);
    case At::PollAfter:
        if (stop_.stop_requested()) break;
        return step(At::Beep, Beep);
    case At::Beep:
        if (ask_ != 0) return step(At::Ask, Ask);
        if (pause_ != 0) {
            at_ = At::Pause;
            return {RunAction::Kind::Wait, 1000};
        }
        return before_frame();
    case At::Ask:
        // Cancel in the Ask box ends the loop at once, skipping the pause.
        if (!event.ok) break;
        return before_frame();
    case At::Pause:
        return before_frame();
    case At::Done:
        break;
    }
    at_ = At::Done;
    return {};
}
