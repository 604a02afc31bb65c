#include "capture/exposure_run.h"

#include <climits>

ExposureRun::ExposureRun(const RunParams& params, StopToken stop) : params_(params), stop_(stop) {}

RunAction ExposureRun::step(At at, Step s) {
    at_ = at;
    return RunAction::own_step(s);
}

RunAction ExposureRun::start() {
    if (params_.delay) {
        delay_second_ = 0;
        return step(At::Delay, Delay);
    }
    return begin();
}

void ExposureRun::retake_params(const RunParams& params) {
    if (at_ == At::Delay) params_ = params;
}

RunAction ExposureRun::begin() {
    control_ = RunControl{params_.continuous, params_.series, 5, params_.ms};
    control_.left = params_.count;
    first_picture_ = true;
    return picture();
}

// A picture: the frames of one exposure (summed when more than one), once,
// again and again on a continuous run, for each step of a series.
RunAction ExposureRun::picture() {
    if (!(first_picture_ || control_.continuous || (control_.series && control_.series_left >= 1))) return finish();
    first_picture_ = false;
    shown_ = false;
    return step(At::Picture, Picture);
}

RunAction ExposureRun::frame() {
    if (control_.left >= 1 && !stopped()) {
        at_ = At::Expose;
        return {RunAction::Kind::Expose, control_.ms};
    }
    return last_show();
}

// After a frame and, on a continuous run, its pauses.
RunAction ExposureRun::after_frame() {
    if (control_.left < 1) return last_show();
    if (!shown_) {
        at_ = At::ShowFrame;
        return {RunAction::Kind::Show};
    }
    return hand_over(At::BetweenFrames);
}

// The picture's image is shown unless it was already, or the run was stopped.
RunAction ExposureRun::last_show() {
    if (!stopped() && !shown_) {
        at_ = At::ShowLast;
        return {RunAction::Kind::Show};
    }
    return picture_end();
}

RunAction ExposureRun::picture_end() {
    if (control_.series) {
        if (control_.series_left == 1 && control_.continuous) {
            // A continuous series starts over.
            control_.ms = params_.ms;
            control_.series_left = 5;
        } else {
            const long long longer = static_cast<long long>(control_.ms) * 4;
            control_.ms = longer > INT_MAX ? INT_MAX : static_cast<int>(longer);
            --control_.series_left;
        }
    }
    return step(At::PictureEnd, PictureEnd);
}

RunAction ExposureRun::after_picture() {
    if (stopped()) return finish();
    series_step_ = false;
    if (control_.continuous || (control_.series && control_.series_left >= 1)) {
        control_.left = params_.count;
        if (control_.series && !control_.continuous) {
            // Each step of a series is a picture of its own: its frames are
            // not summed onto the previous step's.
            series_step_ = true;
            accumulation_ = AccumulationRef{};
        }
        return hand_over(At::BetweenPictures);
    }
    return picture();
}

RunAction ExposureRun::hand_over(At at) {
    at_ = at;
    const RunAction a = between_.begin();
    if (between_.active()) return a;
    return taken_back();
}

RunAction ExposureRun::taken_back() {
    if (at_ == At::BetweenPictures) return picture();
    return step(At::NextFrame, NextFrame);
}

RunAction ExposureRun::finish() {
    at_ = At::Done;
    return {};
}

RunAction ExposureRun::next(const RunEvent& event) {
    switch (at_) {
    case At::Delay:
        if (++delay_second_ < params_.delay_seconds) return step(At::Delay, Delay);
        return begin();
    case At::Picture:
        return frame();
    case At::Expose:
        if (!event.ok) control_.left = 0;
        at_ = At::Read;
        return {RunAction::Kind::Read, control_.ms};
    case At::Read:
        frame_read_ = event.ok;
        if (frame_read_) ++frames_read_;
        return step(At::Calibrate, Calibrate);
    case At::Calibrate:
        // A lost accumulation ends the picture with this frame.
        if (!event.ok) control_.left = 1;
        --control_.left;
        if (accumulating() && control_.continuous && control_.left == 0) control_.continuous = false;
        if (control_.continuous) {
            at_ = At::ShowContinuous;
            return {RunAction::Kind::Show};
        }
        return after_frame();
    case At::ShowContinuous:
        shown_ = true;
        at_ = At::OneSecond;
        return {RunAction::Kind::Wait, 1000};
    case At::OneSecond:
        if (!event.ok) {
            // A stop during the one-second pause ends the whole run, a series
            // included, once this image is shown.
            control_.left = 0;
            control_.continuous = false;
            control_.series = false;
        }
        if (control_.continuous && params_.pause_minutes >= 1) return step(At::Pause, Pause);
        return after_frame();
    case At::Pause:
        return after_frame();
    case At::ShowFrame:
        shown_ = true;
        return hand_over(At::BetweenFrames);
    case At::BetweenFrames:
    case At::BetweenPictures: {
        const RunAction a = between_.next(event);
        if (between_.active()) return a;
        return taken_back();
    }
    case At::NextFrame:
        shown_ = false;
        return frame();
    case At::ShowLast:
        shown_ = true;
        return picture_end();
    case At::PictureEnd:
        return after_picture();
    case At::Idle:
    case At::Done:
        break;
    }
    return finish();
}

void ExposureRun::stop() {
    control_.continuous = false;
    control_.series = false;
    control_.left = 1;
    if (params_.series) control_.ms = params_.ms;
    between_.stop();
}
