/*
 * Drives each guiding procedure as a step machine. The caller starts a run, performs the GuideAct
 * it returns, such as reading, measuring, showing, correcting or pumping, and passes the outcome
 * back as a GuideEvent to next(). next() moves st_ on and returns the following act. The three
 * guiding runs share GuideRunBase: ref_ is the reference position, shown_ the last found position,
 * and correct() turns their offset into a correction. SelfGuideRun and GuiderGuideRun rest in
 * Idle, answering Yield, until the caller asks for another step through guide() or switch_field().
 */
#include "guide/guide_runs.h"

#include <cstdio>
#include <utility>

namespace {

using K = GuideAct::Kind;

// Compares 32-bit clock values by their signed difference, so wraparound is handled: now
// 4294967280 and until 16 differ by -32, so now is still before.
bool before(std::uint32_t now, std::uint32_t until) { return static_cast<std::int32_t>(now - until) < 0; }

// A failed centring and an unseen star both count as lost.
bool star_lost(const Centroid& c) { return centre_failed(c) || !star_seen(c); }

// A bare act with only its kind set, for runs that carry no positions.
GuideAct of(K kind) {
    GuideAct a;
    a.kind = kind;
    return a;
}

}  // namespace

GuideAct GuideRunBase::correct(const Centroid& c) {
    // Both errors run from the reference ref_ to the new centroid. The rule then decides the
    // pulses, and every call counts one correction.
    dx_ = guide_error(ref_.x, ref_.xdec, c.x, c.xdec);
    dy_ = guide_error(ref_.y, ref_.ydec, c.y, c.ydec);
    GuideAct a = act(K::Correct, position_of(c));
    a.correction = rule_(dx_, dy_);
    ++corrections_;
    return a;
}

// ---- Main-camera guiding ----

MainGuideRun::MainGuideRun(StarPos star, CorrectionRule rule) : GuideRunBase(std::move(rule)), shown_(star) {
    // The given star is both the reference and the shown position from the start.
    ref_ = star;
    referenced_ = true;
}

GuideAct MainGuideRun::start() {
    st_ = St::Read;
    return act(K::ReadFrame);
}

GuideAct MainGuideRun::open_info() {
    // The reference is taken from the latest found position only here, on the first frame; later
    // frames are measured against it unchanged.
    ref_ = shown_;
    first_ = false;
    st_ = St::Opened;
    GuideAct a = act(K::OpenInfo, ref_);
    a.ending = stop_;
    return a;
}

GuideAct MainGuideRun::end() {
    st_ = St::Over;
    GuideAct a = act(K::End);
    a.message = kEndMessage;
    a.lost = lost_;
    return a;
}

GuideAct MainGuideRun::next(const GuideEvent& e) {
    // A Stop event ends the run from any state.
    if (e.kind == GuideEvent::Kind::Stop) return end();
    const Centroid& c = e.centroid;
    switch (st_) {
        case St::Read:
            stop_ = stop_ || e.stop;
            // On the first frame the star is measured twice and the info window opened; later
            // frames go straight to clearing the messages.
            if (first_) {
                st_ = St::First;
                return act(K::Measure, shown_);
            }
            st_ = St::Cleared;
            return act(K::ClearMessages);
        case St::First:
            if (c.status == CentroidStatus::Found) shown_ = position_of(c);
            // A failed first search still opens the info window, with ending set, and the run then
            // ends at the Cleared check.
            if (centre_failed(c)) {
                stop_ = true;
                return open_info();
            }
            // Measure again from what the first search gave.
            st_ = St::Second;
            return act(K::Measure, shown_);
        case St::Second:
            if (c.status == CentroidStatus::Found) shown_ = position_of(c);
            return open_info();
        case St::Opened:
            st_ = St::Cleared;
            return act(K::ClearMessages);
        case St::Cleared:
            // Stop asked while the frame was read or the message line cleared.
            if (stop_ || e.stop) return end();
            st_ = St::Shown;
            return act(K::ShowFrame);
        // Each later frame runs ReadFrame, ClearMessages, ShowFrame, Measure, the correction,
        // UpdateInfo and Between, and then the next read.
        case St::Shown:
            st_ = St::Measuring;
            return act(K::Measure, ref_);
        case St::Measuring:
            // A lost star is logged and the info updated, and the event after that ends the run
            // with lost set.
            if (star_lost(c)) {
                lost_ = true;
                st_ = St::LostLogged;
                return act(K::Lost, ref_);
            }
            shown_ = position_of(c);
            st_ = St::Corrected;
            return correct(c);
        case St::LostLogged:
            st_ = St::Over;
            return act(K::UpdateInfo);
        case St::Corrected:
            st_ = St::Updated;
            return act(K::UpdateInfo);
        case St::Updated:
            st_ = St::Between;
            return act(K::Between);
        case St::Between:
            st_ = St::Read;
            return act(K::ReadFrame);
        case St::Over:
            return end();
    }
    return end();
}

// ---- Self-guiding ----

SelfGuideRun::SelfGuideRun(StarPos star, CorrectionRule rule) : GuideRunBase(std::move(rule)), shown_(star) {
    ref_ = star;
    referenced_ = true;
}

void SelfGuideRun::take(const Centroid& c) {
    // Only a Found centroid moves shown_; otherwise the old position stays, and so does any
    // reference taken from it.
    if (c.status == CentroidStatus::Found) shown_ = position_of(c);
}

GuideAct SelfGuideRun::start() {
    settled_ = 0;
    lost_ = false;
    st_ = St::Settle;
    return caption("Guiding Info - stabilising");
}

GuideAct SelfGuideRun::guide() {
    lost_ = false;
    // From the second correction on, each step first waits Between before it reads.
    if (corrections_ > 0) {
        st_ = St::Between;
        return act(K::Between);
    }
    return guide_read();
}

GuideAct SelfGuideRun::guide_read() {
    st_ = St::GuideRead;
    return act(K::ReadFrame);
}

GuideAct SelfGuideRun::switch_field() {
    switch_reads_ = 0;
    st_ = St::SwitchCaptioned;
    return caption("Guiding Info - Switching Guiding Frame");
}

GuideAct SelfGuideRun::switch_caption(bool dark) {
    st_ = St::SwitchCaption2;
    return caption(dark ? "Guiding Info - Darkframe in Progress" : "Guiding Info");
}

GuideAct SelfGuideRun::next(const GuideEvent& e) {
    const Centroid& c = e.centroid;
    switch (st_) {
        case St::Idle:
            return act(K::Yield);
        case St::Settle:
        case St::SettleRead: {
            st_ = St::SettleShown;
            GuideAct a = act(K::ReadFrame);
            // first marks only the first read of the settling.
            a.first = settled_ == 0;
            return a;
        }
        case St::SettleShown:
            st_ = St::SettleUpdated;
            return act(K::ShowFrame);
        case St::SettleUpdated:
            st_ = St::FirstRef;
            return act(K::UpdateInfo);
        case St::FirstRef:
            // settled_ reaches 3 after the third read, so three frames are read, shown and updated
            // before the reference is measured.
            if (++settled_ < 3) {
                st_ = St::SettleShown;
                return act(K::ReadFrame);
            }
            st_ = St::Captioned;
            return act(K::Measure, ref_);
        case St::Captioned:
            take(c);
            // If centring fails the run ends at once, without lost set, and stays Idle.
            if (centre_failed(c)) {
                st_ = St::Idle;
                return act(K::End);
            }
            ref_ = shown_;
            st_ = St::RefFrame;
            return caption("Guiding Info");
        case St::RefFrame:
            st_ = St::RefMeasured;
            return act(K::ReadFrame);
        case St::RefMeasured:
            // A Frame event asks for a measurement and leaves the state as it is; the next event
            // brings the centroid that becomes the reference.
            if (e.kind == GuideEvent::Kind::Frame) return act(K::Measure, ref_);
            take(c);
            ref_ = shown_;
            st_ = St::Idle;
            return act(K::Yield);

        case St::Between:
            return guide_read();
        case St::GuideRead:
            // A dark frame gives no measurement, so the step yields without a correction.
            if (e.dark) {
                st_ = St::Idle;
                return act(K::Yield);
            }
            st_ = St::GuideShown;
            return act(K::ShowFrame);
        case St::GuideShown:
            st_ = St::GuideMeasuring;
            return act(K::Measure, ref_);
        case St::GuideMeasuring:
            if (star_lost(c)) {
                lost_ = true;
                st_ = St::GuideLost;
                return act(K::Lost, ref_);
            }
            take(c);
            st_ = St::GuideCorrected;
            return correct(c);
        case St::GuideLost: {
            st_ = St::Idle;
            // A lost star ends the run with lost set, after the Lost act has been done.
            GuideAct a = act(K::End);
            a.lost = true;
            return a;
        }
        case St::GuideCorrected:
            st_ = St::GuideUpdated;
            return act(K::UpdateInfo);
        case St::GuideUpdated:
            st_ = St::Idle;
            return act(K::Yield);

        case St::SwitchCaptioned:
            st_ = St::SwitchRead;
            return act(K::ReadFrame);
        case St::SwitchRead:
            st_ = St::SwitchShown;
            return act(K::ShowFrame);
        case St::SwitchShown:
            // switch_reads_ reaches 2 on the second frame shown, so two frames are read before
            // measuring.
            if (++switch_reads_ < 2) {
                st_ = St::SwitchRead;
                return act(K::ReadFrame);
            }
            // A dark frame skips the measurement and changes only the caption.
            if (e.dark) return switch_caption(true);
            st_ = St::SwitchMeasured;
            return act(K::Measure, ref_);
        case St::SwitchMeasured:
            take(c);
            // The new field's reference comes from this measurement, and then again from the one
            // after the second caption.
            ref_ = shown_;
            return switch_caption(e.dark);
        case St::SwitchCaption2:
            st_ = St::SwitchRead2;
            return act(K::ReadFrame);
        case St::SwitchRead2:
            if (e.dark) {
                st_ = St::Idle;
                return act(K::Yield);
            }
            st_ = St::SwitchMeasured2;
            return act(K::Measure, ref_);
        case St::SwitchMeasured2:
            take(c);
            ref_ = shown_;
            st_ = St::Idle;
            return act(K::Yield);
    }
    return act(K::Yield);
}

// ---- Guider-camera guiding ----

GuiderGuideRun::GuiderGuideRun(CorrectionRule rule) : GuideRunBase(std::move(rule)) {}

GuideAct GuiderGuideRun::start(StarPos picked, StarPos shown) {
    // The first search looks at picked_, and shown_ stays as given if that search lands Outside.
    picked_ = picked;
    shown_ = shown;
    failed_ = false;
    phase_ = 0;
    st_ = St::Clear1;
    return act(K::ClearGuider);
}

GuideAct GuiderGuideRun::guide() {
    // phase_ 3 marks ordinary guiding, which after_correction handles apart from the three
    // start-up passes 0, 1 and 2.
    phase_ = 3;
    step_lost_ = false;
    if (corrections_ > 0) {
        st_ = St::Between;
        return act(K::Between);
    }
    st_ = St::GuideRead;
    return act(K::ReadFrame);
}

GuideAct GuiderGuideRun::measure_at_reference() {
    st_ = St::Measuring;
    return act(K::Measure, ref_);
}

GuideAct GuiderGuideRun::after_correction() {
    // Phase 0 measures the frame the reference came from, and phases 1 and 2 each clear, read and
    // measure a new frame. From phase 3 on, each step ends here.
    switch (phase_) {
        case 0:
            phase_ = 1;
            st_ = St::LoopClear;
            return act(K::ClearGuider);
        case 1:
        case 2:
            st_ = St::LoopUpdated;
            return act(K::UpdateInfo);
        default:
            if (step_lost_) {
                st_ = St::Idle;
                GuideAct a = act(K::Yield);
                a.lost = true;
                return a;
            }
            st_ = St::GuideDone;
            return act(K::UpdateInfo);
    }
}

GuideAct GuiderGuideRun::next(const GuideEvent& e) {
    const Centroid& c = e.centroid;
    switch (st_) {
        case St::Idle:
            return act(K::Yield);
        case St::Clear1:
            st_ = St::Clear2;
            return act(K::ClearGuider);
        case St::Clear2: {
            st_ = St::Read;
            GuideAct a = act(K::ReadFrame);
            a.first = true;
            return a;
        }
        case St::Read: {
            st_ = St::Measured;
            GuideAct a = act(K::Measure, picked_);
            a.first = true;
            return a;
        }
        case St::Measured:
            // Any status other than Outside moves shown_, and the reference is set from shown_
            // whatever the result.
            if (c.status != CentroidStatus::Outside) shown_ = position_of(c);
            ref_ = shown_;
            referenced_ = true;
            st_ = St::Logged;
            return act(K::BeginLog);
        case St::Logged:
            st_ = St::Captioned;
            return caption("Guiding Info - stabilising");
        case St::Captioned:
            st_ = St::Updated;
            return act(K::UpdateInfo);
        case St::Updated: {
            st_ = St::Cleared;
            GuideAct a = act(K::ClearMessages);
            a.first = true;
            return a;
        }
        case St::Cleared:
            // The first measurement uses the same frame as the reference, with no new read.
            return measure_at_reference();
        case St::Measuring:
            if (star_lost(c)) {
                // During start-up a lost star sets failed_ and start-up goes on; step_lost_ only
                // matters in phase 3, where the step then yields with lost set.
                failed_ = true;
                step_lost_ = true;
                st_ = St::Corrected;
                return act(K::Lost, ref_);
            }
            shown_ = position_of(c);
            st_ = St::Corrected;
            return correct(c);
        case St::Corrected:
            return after_correction();
        case St::LoopClear:
            st_ = St::LoopRead;
            return act(K::ReadFrame);
        case St::LoopRead:
            return measure_at_reference();
        case St::LoopUpdated:
            st_ = St::LoopCleared;
            return act(K::ClearMessages);
        case St::LoopCleared:
            if (phase_ == 1) {
                phase_ = 2;
                st_ = St::LoopClear;
                return act(K::ClearGuider);
            }
            // After phase 2 the caption goes back to plain, and one more frame is read without
            // being shown.
            st_ = St::FinalCaption;
            return caption("Guiding Info");
        case St::FinalCaption:
            st_ = St::FinalUpdated;
            return act(K::UpdateInfo);
        case St::FinalUpdated:
            st_ = St::FinalClear;
            return act(K::ClearGuider);
        case St::FinalClear: {
            st_ = St::FinalRead;
            GuideAct a = act(K::ReadFrame);
            a.show = false;
            return a;
        }
        case St::FinalRead:
            st_ = St::FinalUpdate2;
            return act(K::UpdateInfo);
        case St::FinalUpdate2:
            st_ = St::FinalCleared;
            return act(K::ClearMessages);
        case St::FinalCleared:
            st_ = St::Idle;
            return act(K::Yield);
        case St::Between:
            st_ = St::GuideRead;
            return act(K::ReadFrame);
        case St::GuideRead:
            return measure_at_reference();
        case St::GuideDone:
            st_ = St::Idle;
            return act(K::Yield);
    }
    return act(K::Yield);
}

// ---- The guider dialog's frames ----

GuiderFramesRun::GuiderFramesRun(bool pause) : pause_(pause) {}

GuideAct GuiderFramesRun::start() {
    st_ = St::Clear1;
    return of(K::ClearGuider);
}

GuideAct GuiderFramesRun::top(const GuideEvent& e) {
    // When stop was asked the run ends before another read.
    if (e.stop) {
        st_ = St::Over;
        return of(K::End);
    }
    st_ = St::Read;
    return of(K::ReadFrame);
}

GuideAct GuiderFramesRun::pause_step(const GuideEvent& e) {
    GuideAct a = of(K::Pump);
    // Pumps in slices of kPumpMs until kPauseMs has passed or stop is asked, and then one Pump
    // with ms 0 moves to Final.
    if (!e.stop && before(e.now, until_)) {
        st_ = St::Pausing;
        a.ms = kPumpMs;
    } else {
        st_ = St::Final;
        a.ms = 0;
    }
    return a;
}

GuideAct GuiderFramesRun::next(const GuideEvent& e) {
    switch (st_) {
        case St::Clear1:
            st_ = St::Clear2;
            return of(K::ClearGuider);
        case St::Clear2:
            return top(e);
        case St::Read:
            // The frame read when stop arrives is still counted.
            ++frames_;
            if (e.stop) {
                st_ = St::Over;
                return of(K::End);
            }
            st_ = St::Beeped;
            return of(K::Beep);
        case St::Beeped:
            if (pause_) {
                // until_ is set once, after the beep, and is compared in a way that survives the
                // clock wrapping.
                until_ = e.now + kPauseMs;
                return pause_step(e);
            }
            // Without a pause, one Pump follows the beep before the next read.
            st_ = St::Final;
            return of(K::Pump);
        case St::Pausing:
            return pause_step(e);
        case St::Final:
            return top(e);
        case St::Over:
            break;
    }
    return of(K::End);
}

// ---- The guider dialog's dark frame ----

GuiderDarkRun::GuiderDarkRun(char range, int value) {
    char buf[40];
    const char* unit = range == 'h' ? " hundredth " : range == 't' ? " tenth " : " second ";
    // "%2d" pads to two places, so value 5 with 'h' gives " 5 hundredth ". Any range other than
    // 'h' or 't' counts in seconds.
    std::snprintf(buf, sizeof buf, "%2d%s", value, unit);
    text_ = buf;
}

GuideAct GuiderDarkRun::start() {
    st_ = St::Clear;
    return of(K::ClearGuider);
}

GuideAct GuiderDarkRun::next(const GuideEvent& e) {
    switch (st_) {
        case St::Clear:
            st_ = St::Read;
            return of(K::ReadFrame);
        case St::Read:
            // A failed read ends the run without storing a dark.
            if (!e.ok) break;
            st_ = St::Stored;
            {
                GuideAct a = of(K::StoreDark);
                // text points into text_, so it stays valid only while this run lives.
                a.text = text_.c_str();
                return a;
            }
        case St::Stored:
            break;
    }
    return of(K::End);
}
