// The guiding runs as step machines that need no device: main-camera guiding
// (Start Auto-Guiding), self-guiding inside a main exposure, guider-camera
// guiding, and the guider dialog's frame loop and dark frame.
//
// A run is fed events (an action done, a frame read, a star measured, stop
// asked) and answers with the next action (read a frame, search for the star
// there, send a correction, refresh the window, end). The drivers in
// guiding.cpp and guider_dialog.cpp perform the actions with the device, the
// windows and the guide log; the runs keep the reference position and the
// last error.
//
// After each correction but before the next frame a run answers Between: the
// point where another run may take over the mount and give it back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "guide/centroid.h"
#include "guide/corrections.h"

// The correction the calibration and options in force give for the errors dx,
// dy (thousandths of a pixel). The backlash terms follow the directions the
// mount was last guided in, which belong to the mount, not to one run: the
// rule keeps them.
using CorrectionRule = std::function<Correction(int dx, int dy)>;

struct GuideAct {
    enum class Kind {
        ClearMessages,  // clear the message line
        ClearGuider,    // clear the guider camera's registers
        ReadFrame,      // read a frame; answer frame()
        Measure,        // search for the star from `at` on the frame just read; answer measured()
        ShowFrame,      // show the frame just read
        Correct,        // send `correction`'s pulses, log it with the centroid `at`
        Lost,           // the star was not found: log it at the reference `at`
        BeginLog,       // open the guide log's run
        OpenInfo,       // open the information window
        UpdateInfo,     // refresh it
        Caption,        // caption the information window `text`
        Between,        // between two corrections: another run may take over here
        Beep,           // the frame loop's beep
        Pump,           // let the user act for `ms` (the frame loop's pause); answer pumped()
        StoreDark,      // keep the frame just read as the dark frame, described by `text`
        Yield,          // the step asked for is over; the run goes on at the next call
        End,            // the run is over: show `message` unless 0
    };
    Kind kind = Kind::End;
    StarPos at;
    Correction correction;
    const char* text = "";
    int message = 0;
    int ms = 0;
    bool first = false;   // ReadFrame, Measure, ClearMessages: the first of the run (see each run)
    bool show = true;     // ReadFrame: show the frame as it arrives (the guider's display file)
    bool lost = false;    // Yield / End: the star was lost
    bool ending = false;  // OpenInfo (main guiding): the first search failed; the run ends after it
    bool is(Kind k) const { return kind == k; }
};

struct GuideEvent {
    enum class Kind { Done, Frame, Measured, Pumped, Stop };
    Kind kind = Kind::Done;
    Centroid centroid;       // Measured: the search's outcome
    bool stop = false;       // stop was asked meanwhile (main guiding: with every event; frame loop: likewise)
    bool dark = false;       // self-guiding: its frames are a dark frame now
    std::uint32_t now = 0;   // Pumped: the clock, ms
    bool ok = true;          // Frame (dark frame): the frame was shown
    static GuideEvent done(bool dark = false) { GuideEvent e; e.dark = dark; return e; }
    static GuideEvent frame(bool stop = false, bool dark = false) {
        GuideEvent e;
        e.kind = Kind::Frame;
        e.stop = stop;
        e.dark = dark;
        return e;
    }
    static GuideEvent measured(const Centroid& c, bool dark = false) {
        GuideEvent e;
        e.kind = Kind::Measured;
        e.centroid = c;
        e.dark = dark;
        return e;
    }
    static GuideEvent stopped() { GuideEvent e; e.kind = Kind::Stop; return e; }
};

// What every guiding run keeps: the reference, the last error, the corrections made.
class GuideRunBase {
public:
    StarPos reference() const { return ref_; }
    int dx() const { return dx_; }
    int dy() const { return dy_; }
    int corrections() const { return corrections_; }
    // Whether the run has a reference yet (guider guiding takes it from its first frame).
    bool has_reference() const { return referenced_; }
    // Guiding steps asked for without a start guide on `ref`.
    void adopt_reference(StarPos ref) {
        ref_ = ref;
        referenced_ = true;
    }

protected:
    explicit GuideRunBase(CorrectionRule rule) : rule_(std::move(rule)) {}
    // One correction on `c` against the reference.
    GuideAct correct(const Centroid& c);
    static GuideAct act(GuideAct::Kind k) {
        GuideAct a;
        a.kind = k;
        return a;
    }
    static GuideAct act(GuideAct::Kind k, StarPos at) {
        GuideAct a = act(k);
        a.at = at;
        return a;
    }
    static GuideAct caption(const char* text) {
        GuideAct a = act(GuideAct::Kind::Caption);
        a.text = text;
        return a;
    }

    CorrectionRule rule_;
    StarPos ref_;
    int dx_ = 0, dy_ = 0;
    int corrections_ = 0;
    bool referenced_ = false;
};

// Main-camera guiding on the guide frame around the picked star. The first
// frame gives the reference: a search from where the frame put the star, and
// a second one from that result. Every frame then gets one correction, until
// stop is asked or the star is lost; the run ends with message 51.
class MainGuideRun : public GuideRunBase {
public:
    // star: the centroid shown when the frame was placed (the star's place in it).
    MainGuideRun(StarPos star, CorrectionRule rule);
    GuideAct start();
    GuideAct next(const GuideEvent& e);
    bool lost() const { return lost_; }
    static constexpr int kEndMessage = 51;

private:
    enum class St { Read, First, Second, Opened, Cleared, Shown, Measuring, Corrected, LostLogged, Updated, Between, Over };
    GuideAct open_info();
    GuideAct end();
    St st_ = St::Read;
    StarPos shown_;
    bool first_ = true;
    bool stop_ = false;
    bool lost_ = false;
};

// Self-guiding on the main camera's other field while the exposure runs. Three
// frames settle the star (the first of them has `first`); a search on the
// third gives the reference and one on a fourth frame refines it. Each guide
// step reads a frame and corrects on it (a dark frame only is read); switching
// the field reads two frames and takes the reference again on them and on a third.
class SelfGuideRun : public GuideRunBase {
public:
    SelfGuideRun(StarPos star, CorrectionRule rule);
    // The settling and the reference: Yield when guiding can begin, End when
    // the star was not found (StartSelfGuide's 3).
    GuideAct start();
    // One guide step: Yield, or End with `lost`.
    GuideAct guide();
    // The field switch: Yield.
    GuideAct switch_field();
    GuideAct next(const GuideEvent& e);
    bool lost() const { return lost_; }

private:
    enum class St {
        Idle, Settle, SettleRead, SettleShown, SettleUpdated, FirstRef, Captioned, RefFrame, RefMeasured,
        Between, GuideRead, GuideShown, GuideMeasuring, GuideCorrected, GuideUpdated, GuideLost,
        SwitchCaptioned, SwitchRead, SwitchShown, SwitchMeasured, SwitchCaption2, SwitchRead2, SwitchMeasured2
    };
    void take(const Centroid& c);
    GuideAct guide_read();
    GuideAct switch_caption(bool dark);
    St st_ = St::Idle;
    StarPos shown_;
    int settled_ = 0;
    int switch_reads_ = 0;
    bool lost_ = false;
};

// Guider-camera guiding. Starting reads a frame, searches from the picked
// star for the reference, corrects on that frame and on two more (the first
// loss only marks the run failed), and reads one frame more. Each guide step
// reads a frame and corrects on it.
class GuiderGuideRun : public GuideRunBase {
public:
    explicit GuiderGuideRun(CorrectionRule rule);
    // picked: the picked guider star; shown: the guider centroid shown now.
    GuideAct start(StarPos picked, StarPos shown);
    GuideAct guide();
    GuideAct next(const GuideEvent& e);
    // Whether a correction of this run lost the star.
    bool failed() const { return failed_; }

private:
    enum class St {
        Idle, Clear1, Clear2, Read, Measured, Logged, Captioned, Updated, Cleared, Measuring, Corrected,
        LoopClear, LoopRead, LoopUpdated, LoopCleared, FinalCaption, FinalUpdated, FinalClear, FinalRead,
        FinalUpdate2, FinalCleared, Between, GuideRead, GuideDone
    };
    GuideAct measure_at_reference();
    GuideAct after_correction();
    St st_ = St::Idle;
    StarPos picked_, shown_;
    int phase_ = 0;       // 0: the start's first correction, 1 … 2: its two frames, 3: a guide step
    bool failed_ = false;
    bool step_lost_ = false;
};

// The guider dialog's frame loop: frames one after another, a beep after each,
// and with the pause a second of waiting, until stop is asked.
class GuiderFramesRun {
public:
    explicit GuiderFramesRun(bool pause);
    GuideAct start();
    // Every event carries whether stop was asked and the clock.
    GuideAct next(const GuideEvent& e);
    int frames() const { return frames_; }
    static constexpr int kPauseMs = 1000;
    static constexpr int kPumpMs = 20;

private:
    enum class St { Clear1, Clear2, Read, Beeped, Pausing, Final, Over };
    GuideAct top(const GuideEvent& e);
    GuideAct pause_step(const GuideEvent& e);
    St st_ = St::Clear1;
    bool pause_;
    std::uint32_t until_ = 0;
    int frames_ = 0;
};

// The guider dialog's dark frame: one frame kept as the dark frame when it
// could be shown; the description names its exposure (" 5 tenth ").
class GuiderDarkRun {
public:
    // range: 'h', 't' or 's'; value: the exposure value in that range.
    GuiderDarkRun(char range, int value);
    GuideAct start();
    GuideAct next(const GuideEvent& e);
    const std::string& description() const { return text_; }

private:
    enum class St { Clear, Read, Stored };
    St st_ = St::Clear;
    std::string text_;
};
