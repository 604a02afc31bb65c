#include "camera/readout.h"

#include <cstdint>

#include "camera/camera.h"
#include "camera/commands.h"
#include "camera/exposure_call.h"
#include "camera/exposure_time.h"
#include "camera/transport.h"
#include "camera/vertical_smoothing.h"
#include "core/state_reset.h"
#include "imaging/conditional_median.h"
#include "core/state.h"
#include "platform/host.h"

char exp_guider_range = 's';
short exp_guider_value = 1;
int guider_exposure = 1;
int guider_use_darkframe = 0;
int guider_taking_darkframe = 0;
int guider_use_median = 1;
int guider_stretch = 8;
int max_value = 0;

namespace {

// Focus and guide frames are returned with the gain of focus_stretch unless
// the maximum palette stretch already spreads them on the display.
int focus_gain() { return max_stretch ? 1 : focus_gain_factor(focus_stretch); }

unsigned short* read_plane() { return reinterpret_cast<unsigned short*>(charimageptr); }

// A read of the current settings' kind, without the wait and the clears.
ExposureRequest read_request(ReadoutMode mode) {
    ExposureRequest r;
    r.mode = mode;
    r.ms = exposure;
    r.field = ccd_frame;
    r.line = interlaced_line ? 1 : 0;
    r.x = focus_x;
    r.y = focus_y;
    r.plane = read_plane();
    return r;
}

}  // namespace

// ---- Guider frames ----

void HV_autoguider_read() { read_guider(camera(), reinterpret_cast<unsigned short*>(charguiderimageptr)); }

void HV_autoguider_clear() { empty_guider(camera()); }

void field_correction() {
    if (!apply_correction || !image.fred3) return;
    if (mild_correction)
        correct_variation(*image.fred3);
    else if (undo.fred3)
        venetian_blind(*image.fred3, *undo.fred3);
}

// ---- Focus, guide and guider frames ----

int HV_camera_read() {
    exposure = exposure_ms(exp_value, exp_range, ExposureUnits::UpToSeconds);
    ExposureRequest r = read_request(ReadoutMode::Focus);
    r.wait = exposure > 1000;
    r.clears = WaitClears::BeforeEachSleep;  // a long focus exposure keeps its registers clear
    const ExposureFrame f = take_exposure(r);
    if (!f.plane) return 0;
    // The peak is taken before the gain.
    const int peak = focus_peak(f.plane);
    apply_gain(f.plane, kFocusSamples, focus_gain());
    return peak;
}

void HV_camera_guide() {
    exposure = exposure_ms(exp_value, exp_range, ExposureUnits::UpToSeconds);
    ExposureRequest r = read_request(ReadoutMode::Focus);
    r.wait = exposure >= 500;
    r.gain = focus_gain();
    take_exposure(r);
}

void HV_camera_selfguide() {
    // The main exposure is integrating: only the vertical registers are
    // cleared, and the field it does not use is read.
    ccd_frame = switched_frame ? 1 : 2;
    ExposureRequest r = read_request(ReadoutMode::Guide);
    r.clear = SensorClear::Vertical;
    r.delayed = exposure <= 1000;
    r.ms = selfguiding_exposure;
    r.wait = selfguiding_exposure >= 1000;
    r.gain = focus_gain();
    take_exposure(r);
}

void HV_guider_camera_read() {
    guider_exposure = exposure_ms(exp_guider_value, exp_guider_range, ExposureUnits::Guider);
    HV_autoguider_clear();
    platform::sleep_until(platform::now_ms() + static_cast<std::uint32_t>(guider_exposure));
    HV_autoguider_read();
    if (!guider_imageptr) return;
    if (guider_use_darkframe && !guider_taking_darkframe && guider_darkframeptr)
        guider_dark_subtract(guider_imageptr, guider_darkframeptr);
    if (guider_use_median && guider_trialptr) guider_noise_filter(guider_imageptr, guider_trialptr);
    if (guider_stretch != 8) apply_gain(guider_imageptr, kGuiderSamplesRead, guider_gain_factor(guider_stretch));
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    exp_guider_range, exp_guider_value, guider_exposure, guider_stretch, guider_taking_darkframe,
    guider_use_darkframe, guider_use_median, max_value};
}  // namespace
