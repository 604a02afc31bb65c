// The exposure run as a step machine that needs no device: single and
// multiple exposures (summed through the run's own accumulation reference),
// the five steps of a series, continuous exposures with their one-second and
// longer pauses, the count-down before the first exposure, and a point
// between two frames where another machine may take over and hand back.
//
// The pump's part, for each answer:
//   Expose        clear the sensor and wait control().ms out; feed Exposed
//                 (ok false when the exposure never started: its frames are dropped)
//   Read          stop guider guiding when last_exposure(); read the frame
//                 unless the run was stopped; feed FrameRead (ok: read in full)
//   Step Calibrate  calibrate the frame when frame_read(), and accumulate it
//                 onto accumulation() when accumulating(); feed StepDone (ok
//                 false when the accumulation lost its star: the picture ends)
//   Show          show the image; feed Shown
//   Wait          the one-second pause of continuous exposures; feed TimePassed
//                 (ok false when a key cut it short: the run ends with this image)
//   Step Delay    one second of the count-down: delay_second() of params().delay_seconds
//   Step Pause    the pause between continuous exposures, params().pause_minutes
//   Step Picture  a picture begins (new_series_step(): its exposure time restarts)
//   Step NextFrame  the next frame of the picture is prepared
//   Step PictureEnd the picture is over: the picked star again for continuous
//                 runs, the series' next exposure in control().ms
// While the machine between frames has control (handing_over()), the actions
// are that machine's and its events go to it.
#pragma once
#include "calib/accumulate.h"
#include "core/run_machine.h"

// What a run was asked for, read from the camera dialog's choices when it starts.
struct RunParams {
    int ms = 0;                // the first exposure in milliseconds
    int count = 1;             // frames of one exposure, summed or averaged when more than one
    bool series = false;       // five exposures, each four times as long as the one before
    bool continuous = false;   // exposures until the run is stopped
    bool delay = false;        // a count-down before the first exposure
    int delay_seconds = 0;     // its length
    int pause_minutes = 0;     // the pause between continuous exposures (none below 1)
};

// How far a run has got; the stop actions end its continuous and series parts.
struct RunControl {
    bool continuous = false;  // exposures go on
    bool series = false;      // the series goes on
    int series_left = 5;      // steps of the series still to take
    int ms = 0;               // the exposure of the current step
    int left = 1;             // frames of the current exposure still to take
};

class ExposureRun : public RunMachine {
public:
    enum Step : int { Delay = 1, Picture, Calibrate, Pause, NextFrame, PictureEnd };

    ExposureRun(const RunParams& params, StopToken stop);
    RunAction start() override;
    RunAction next(const RunEvent& event) override;
    // The stop actions' part of the run: its continuous and series parts end,
    // and a series goes back to its first exposure.
    void stop() override;

    const RunParams& params() const { return params_; }
    // During the count-down: the choices the run proper begins with, taken
    // again as it ends (the stop actions may have changed them meanwhile).
    void retake_params(const RunParams& params);
    const RunControl& control() const { return control_; }
    // The reference the frames of a picture are accumulated against.
    AccumulationRef& accumulation() { return accumulation_; }
    bool accumulating() const { return params_.count >= 2; }
    // Whether the last frame was read in full, and how many were.
    bool frame_read() const { return frame_read_; }
    int frames_read() const { return frames_read_; }
    // Read: no exposure of this run follows this one (guider guiding stops).
    bool last_exposure() const { return !control_.continuous && control_.left < 2; }
    // Delay: the second of the count-down under way, from 0.
    int delay_second() const { return delay_second_; }
    // Picture: the picture is a later step of a series, a picture of its own.
    bool new_series_step() const { return series_step_; }

    // The machine that takes over between two frames (none by default); the
    // run continues with its own frames once it answers Done.
    void set_between_frames(RunMachine* machine) { between_.set(machine); }
    bool handing_over() const { return between_.active(); }

private:
    enum class At {
        Idle, Delay, Picture, Expose, Read, Calibrate, ShowContinuous, OneSecond, Pause, ShowFrame,
        BetweenFrames, NextFrame, ShowLast, PictureEnd, BetweenPictures, Done
    };
    bool stopped() const { return stop_.stop_requested(); }
    RunAction step(At at, Step s);
    RunAction begin();
    RunAction picture();
    RunAction frame();
    RunAction after_frame();
    RunAction last_show();
    RunAction picture_end();
    RunAction after_picture();
    RunAction hand_over(At at);
    RunAction taken_back();
    RunAction finish();

    RunParams params_;
    StopToken stop_;
    RunControl control_;
    AccumulationRef accumulation_;
    HandOver between_;
    At at_ = At::Idle;
    int delay_second_ = 0;
    bool first_picture_ = true;
    bool shown_ = false;
    bool series_step_ = false;
    bool frame_read_ = false;
    int frames_read_ = 0;
};
