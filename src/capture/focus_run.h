// Focus mode's frame loop as a step machine that needs no device: focus
// frames one after the other until stopped, each read, shown, and followed by
// a beep and either a question (go on?) or a one-second pause.
//
// The pump's part, for each answer:
//   Step Poll   let the window live; a left button pressed stops focus mode
//   Read        read a focus frame (the camera dialog's exposure)
//   Show        the frame to the focus assistant and the dialog
//   Step Beep   the frame is done
//   Step Ask    ask whether to take the next frame; feed StepDone (ok false: stop)
//   Wait        the pause before the next frame (not cut short)
#pragma once
#include "core/run_machine.h"

class FocusModeRun : public RunMachine {
public:
    enum Step : int { Poll = 1, Beep, Ask };
    // ask: the user is asked before each further frame; pause: one second
    // between frames when not asked. Both are the dialog's switches, which
    // the user may change while focus mode runs: they are read as each
    // frame ends.
    FocusModeRun(const int& ask, const int& pause, StopToken stop);
    RunAction start() override;
    RunAction next(const RunEvent& event) override;
    // Frames read so far.
    int frames() const { return frames_; }

private:
    enum class At { PollBefore, Read, Show, PollAfter, Beep, Ask, Pause, Done };
    RunAction step(At at, Step s);
    RunAction before_frame();
    const int& ask_;
    const int& pause_;
    StopToken stop_;
    At at_ = At::PollBefore;
    int frames_ = 0;
};
