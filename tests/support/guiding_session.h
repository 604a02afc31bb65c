// Closed-loop guiding on the simulated camera and the virtual clock: a rig
// that opens the simulator with an imperfect mount (drift, periodic error,
// Dec backlash, seeing jitter), places one guide star, and runs a session of
// unguided tracking, main-camera guiding, self-guiding during one long
// exposure, or guider-camera guiding, measuring the star's true position on
// the sky once a second of virtual time, and counting the guide pulses.
//
// Used by the closed-loop tests and by the guiding bench.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/readout.h"
#include "camera/transport.h"
#include "capture/exposure.h"
#include "capture/run_guiding.h"
#include "core/messages.h"
#include "core/state.h"
#include "guide/centroid.h"
#include "guide/guide_settings.h"
#include "guide/guider_dialog.h"
#include "guide/guiding.h"
#include "guide/guiding_state.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"
#include "scope/scope_state.h"

namespace guiding_session {

enum class Mode { Unguided, Main, Self, Guider };

inline const char* ModeName(Mode m) {
    switch (m) {
        case Mode::Unguided: return "unguided";
        case Mode::Main: return "main camera";
        case Mode::Self: return "self-guiding";
        case Mode::Guider: return "guider camera";
    }
    return "";
}

struct Result {
    double rms_x = 0, rms_y = 0, rms = 0, peak = 0;   // main-sensor pixels, from the start position
    // The same split into the mean offset from the start position (where the
    // guiding holds the star) and the RMS scatter about that mean.
    double mean_x = 0, mean_y = 0, scatter = 0;
    long pulses = 0;
    long samples = 0;
    bool lost = false;
};

// The headless platform with a sampler: whenever the virtual clock crosses a
// whole second, the star's true offset on the sky is recorded.
class SamplingBackend : public platform::headless::HeadlessBackend {
public:
    std::function<void()> on_second;
    std::function<void()> on_wait;   // at every wait on the clock and every pump
    void SleepUntil(std::uint32_t t) override {
        if (on_wait) on_wait();
        while (static_cast<std::int32_t>(t - Now()) > 0) {
            const std::uint32_t next = (Now() / 1000 + 1) * 1000;
            const std::uint32_t to = static_cast<std::int32_t>(t - next) < 0 ? t : next;
            HeadlessBackend::SleepUntil(to);
            Tick();
        }
    }
    int Pump(const platform::PressHook& hook, std::uint32_t idle_ms) override {
        if (on_wait) on_wait();
        const int r = HeadlessBackend::Pump(hook, idle_ms);
        Tick();
        return r;
    }

private:
    void Tick() {
        const std::uint32_t sec = Now() / 1000;
        if (sec != last_) {
            last_ = sec;
            if (on_second) on_second();
        }
    }
    std::uint32_t last_ = 0;
};

// The simulator's sky for these sessions: one bright star, the default drift
// and Dec backlash, a periodic error of 3 px over 8 minutes, seeing jitter of
// 0.3 px per second-long frame.
inline sim::CameraModel::Params SkyParams() {
    sim::CameraModel::Params p;
    p.hot_pixel_count = 0;
    p.drift_x_px_per_s = 0.02;
    p.drift_y_px_per_s = -0.01;
    p.dec_backlash_px = 2.0;
    return p;
}

class Rig {
public:
    explicit Rig(const sim::CameraModel::Params& params = SkyParams()) {
        bus = std::make_unique<platform::usb::SimBus>(params);
        platform::install(&backend);
        platform::install_camera_bus(bus.get());
        sim::CameraModel& dev = bus->device();
        dev.star_field().Clear();
        dev.star_field().AddStar(kStarX, kStarY, 400000.0);
        sim::MountErrorParams e;
        e.periodic_amplitude_px = 3.0;
        e.periodic_period_s = 480.0;
        e.jitter_px = 0.3;
        dev.mount_errors().SetParams(e);
        dev.SetRelayHandler([this](std::uint8_t bits) {
            if (bits) ++pulses_;
        });
        backend.on_second = [this] { Sample(); };
        CollectingUSBHidInfo();
        install_guiding_hooks();
        telescope = 'b';
        star_mask = 11;
        cur_rad = star_mask;
    }
    ~Rig() {
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        platform::install(nullptr);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    sim::CameraModel& device() { return bus->device(); }

    // The star picked on a full-resolution main image, as Pick Guide Star leaves it.
    void PickMainStar() {
        picked_star = 1;
        pick_small = pick_star_small = 0;
        pick_xcent = static_cast<int>(kStarX);
        pick_ycent = static_cast<int>(kStarY);
        xcent = pick_xcent;
        ycent = pick_ycent;
    }

    // The star picked on the guider image: one guider frame, the brightest pixel.
    void PickGuiderStar() {
        guider_imageptr = image_guider_int;
        charguiderimageptr = reinterpret_cast<unsigned char*>(image_guider_int);
        exp_guider_range = 't';
        exp_guider_value = 5;
        guider_use_median = 1;
        guider_trialptr = trial_guider_int;
        HV_guider_camera_read();
        const unsigned short* p = image_guider_int;
        const long at = std::max_element(p, p + 145000) - p;
        const Centroid c = guider_find_centre(static_cast<int>(at % 500), static_cast<int>(at / 500), p, cur_rad);
        record_guider_centre(c);
        guider_picked_star = 1;
        guider_pick_xcent = c.x;
        guider_pick_ycent = c.y;
    }

    // Starts measuring: the star's position now is the reference.
    void BeginMeasure() {
        samples_.clear();
        pulses_ = 0;
        measuring_ = true;
        start_ = Truth();
    }
    Result EndMeasure() {
        measuring_ = false;
        Result r;
        r.pulses = pulses_;
        r.samples = static_cast<long>(samples_.size());
        double sx = 0, sy = 0, mx = 0, my = 0;
        for (const auto& s : samples_) {
            sx += s.first * s.first;
            sy += s.second * s.second;
            mx += s.first;
            my += s.second;
            r.peak = std::max(r.peak, std::hypot(s.first, s.second));
        }
        const double nn = samples_.empty() ? 1.0 : static_cast<double>(samples_.size());
        r.rms_x = std::sqrt(sx / nn);
        r.rms_y = std::sqrt(sy / nn);
        r.rms = std::sqrt((sx + sy) / nn);
        r.mean_x = mx / nn;
        r.mean_y = my / nn;
        r.scatter = std::sqrt(std::max(0.0, (sx + sy) / nn - r.mean_x * r.mean_x - r.mean_y * r.mean_y));
        return r;
    }

    // Runs a session of `minutes` of virtual time in `mode`.
    Result Run(Mode mode, int minutes) {
        const std::uint32_t span = static_cast<std::uint32_t>(minutes) * 60000u;
        Result r;
        switch (mode) {
            case Mode::Unguided:
                BeginMeasure();
                platform::sleep_until(platform::now_ms() + span);
                return EndMeasure();
            case Mode::Main: {
                PickMainStar();
                exp_range = 's';
                exp_value = 1;
                BeginMeasure();
                const std::uint32_t end = platform::now_ms() + span;
                backend.ScheduleLine(end, "key esc");
                CmStartGuide();
                r = EndMeasure();
                r.lost = static_cast<std::int32_t>(platform::now_ms() - end) < 0;
                return r;
            }
            case Mode::Self: {
                PickMainStar();
                selfguiding = 1;
                selfguiding_exp_range = 's';
                selfguiding_exp_value = 1;
                exp_range = 'm';
                exp_value = minutes;
                binned = 1;
                RZ_binned();
                backend.OnDialog(7, [](platform::TDialog& d) { d.CloseWindow(1); });
                measure_on_wait_ = true;
                HV_Control();
                measure_on_wait_ = false;
                r = EndMeasure();
                r.lost = LastBox().find("Selfguiding terminated - lost star") != std::string::npos;
                return r;
            }
            case Mode::Guider: {
                PickGuiderStar();
                BeginMeasure();
                backend.ScheduleLine(platform::now_ms() + span, "dialog 25 click 924");
                Guider_Start_Standalone();
                r = EndMeasure();
                r.lost = guider_guiding_failed != 0;
                return r;
            }
        }
        return r;
    }

    std::string LastBox() const {
        const auto boxes = backend.Events("box");
        return boxes.empty() ? std::string() : boxes.back();
    }

    static constexpr double kStarX = 376.3;
    static constexpr double kStarY = 300.6;

    SamplingBackend backend;
    std::unique_ptr<platform::usb::SimBus> bus;

private:
    std::pair<double, double> Truth() {
        sim::CameraModel& dev = device();
        const sim::SkyOffset o = dev.sky_offset();
        const sim::SkyOffset pe = dev.mount_errors().PeriodicAt(dev.elapsed_ms());
        return {o.x + pe.x, o.y + pe.y};
    }
    void Sample() {
        if (measure_on_wait_ && !measuring_ && selfguiding && got_guide_image && tracking) BeginMeasure();
        if (!measuring_) return;
        const auto t = Truth();
        samples_.push_back({t.first - start_.first, t.second - start_.second});
    }

    std::vector<std::pair<double, double>> samples_;
    std::pair<double, double> start_{};
    long pulses_ = 0;
    bool measuring_ = false;
    bool measure_on_wait_ = false;
};

}  // namespace guiding_session
