// Runs as step machines. A run (the exposure run, focus mode, whatever takes
// over between two frames of a run) is a machine that needs no device: it is
// fed events and answers with its next action. One pump performs the actions
// through the camera and the platform and feeds back what happened, until the
// machine answers Done. A stop can be asked for at any time, even while an
// action is being performed; the machine sees it through its stop token and
// through stop(), and answers the next event accordingly.
#pragma once

// The stop flag of the run in progress as a machine sees it: the stopping pump
// raises the flag when a key or mouse button is pressed.
class StopToken {
public:
    StopToken() = default;
    explicit StopToken(const int* flag) : flag_(flag) {}
    bool stop_requested() const { return flag_ != nullptr && *flag_ != 0; }

private:
    const int* flag_ = nullptr;
};

struct RunAction {
    enum class Kind {
        Expose,  // clear the sensor and wait `ms` out
        Read,    // read the frame just exposed, unless the run was stopped
        Show,    // show the image (history, display, auto-save)
        Wait,    // wait `ms`; a key or mouse button cuts the wait short
        Step,    // `step`: a step of the machine's own, which its pump knows
        Done,    // the machine has finished
    };
    Kind kind = Kind::Done;
    int ms = 0;
    int step = 0;
    bool done() const { return kind == Kind::Done; }
    // A step of the machine's own.
    static RunAction own_step(int s) {
        RunAction a;
        a.kind = Kind::Step;
        a.step = s;
        return a;
    }
};

struct RunEvent {
    enum class Kind {
        Exposed,     // the exposure's wait is over; ok: false when it never started
        FrameRead,   // ok: the frame was read in full
        Shown,
        TimePassed,  // ok: false when a key or mouse button cut the wait short
        StepDone,    // ok: what the step's description says
    };
    Kind kind = Kind::StepDone;
    bool ok = true;
};

class RunMachine {
public:
    virtual ~RunMachine() = default;
    // The first action.
    virtual RunAction start() = 0;
    // The outcome of the action asked for last; the answer is the next action.
    virtual RunAction next(const RunEvent& event) = 0;
    // A stop was asked for.
    virtual void stop() {}
};

// What performs a machine's actions for the pump.
class RunPerformer {
public:
    virtual ~RunPerformer() = default;
    virtual RunEvent perform(const RunAction& action) = 0;
};

// Drives `machine` until it answers Done, performing each action.
void run_pump(RunMachine& machine, RunPerformer& performer);

// Another machine a run hands control to for a while (between two frames):
// while it is active it answers in the run's place; the run takes control
// back when it answers Done.
class HandOver {
public:
    void set(RunMachine* machine) { machine_ = machine; }
    RunMachine* machine() const { return machine_; }
    bool active() const { return active_; }
    // Starts the machine; Done (and not active) when none is set or it has
    // nothing to do.
    RunAction begin();
    // The outcome of the machine's last action; Done when it has handed back.
    RunAction next(const RunEvent& event);
    // Passes a stop on to the machine while it is active.
    void stop();

private:
    RunMachine* machine_ = nullptr;
    bool active_ = false;
};
