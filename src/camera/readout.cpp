#include "camera/readout.h"

#include "camera/exposure_time.h"
#include "camera/field_kernels.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "camera/commands.h"
#include "camera/transport.h"
#include "core/conditional_median.h"
#include "core/messages.h"
#include "core/state.h"
#include "platform/host.h"
#include "camera/vertical_smoothing.h"

char exp_guider_range = 's';
short exp_guider_value = 1;
int guider_exposure = 1;
int guider_use_darkframe = 0;
int guider_taking_darkframe = 0;
int guider_use_median = 1;
int guider_stretch = 8;
int max_value = 0;

namespace {

constexpr int kRowBytes = kFullWidth * 2;        // 1504 bytes per full-width row
constexpr int kNotMeasured = 3000;               // download_time before the first measurement
constexpr std::uint32_t kClearInterval = 10000;  // longest sleep between two vertical clears, ms

const unsigned char* reply_bytes() { return reinterpret_cast<const unsigned char*>(ReportBuffer); }

// Sends the read command a prepare_… routine built and reads its reply into ReportBuffer.
void send_read(long reply_length) {
    SendBlock();
    ByteCount = reply_length;
    ReceiveBlock();
}

// True once the millisecond clock has reached `deadline` (safe across wrap-around).
bool reached(std::uint32_t deadline) { return static_cast<std::int32_t>(timeGetTime() - deadline) >= 0; }

// The wait of the focus and guide frames: sets ticks and endticks and, when
// `wait` is true, sleeps until endticks. With `clearing`, the vertical
// registers are cleared on every pass, and a pass never sleeps longer than
// kClearInterval, so a long focus exposure keeps its registers clear.
void expose_until(int ms, bool wait, bool clearing) {
    const std::uint32_t start = timeGetTime();
    const std::uint32_t deadline = start + static_cast<std::uint32_t>(ms);
    ticks = start;
    endticks = deadline;
    if (!wait) return;
    while (!reached(deadline)) {
        if (!clearing) {
            platform::sleep_until(deadline);
            continue;
        }
        HV_clearvert();
        const std::uint32_t now = timeGetTime();
        // The clear may itself run past the deadline (a slow transfer, an error box).
        const auto left = static_cast<std::int32_t>(deadline - now);
        if (left <= 0) break;
        platform::sleep_until(left > static_cast<std::int32_t>(kClearInterval) ? now + kClearInterval : deadline);
    }
}

// The 128 × 128 frame just read, as 16-bit samples.
unsigned short* small_frame() { return reinterpret_cast<unsigned short*>(charimageptr); }

// Focus and guide frames are returned with the gain of focus_stretch unless
// the maximum palette stretch already spreads them on the display.
void focus_gain() {
    if (!max_stretch && imageptr) apply_gain(imageptr, kFocusSamples, focus_gain_factor(focus_stretch));
}

}  // namespace

// ---- Pieces ----

void place_field(const unsigned char* src, unsigned short* plane, int line) {
    auto* dest = reinterpret_cast<unsigned char*>(plane);
    for (int r = 0; r < kFieldRows; ++r)
        std::memcpy(dest + static_cast<std::size_t>(2 * r + line) * kRowBytes, src + static_cast<std::size_t>(r) * kRowBytes,
                    kRowBytes);
}

int focus_peak(const unsigned short* frame) {
    int p = 0;
    for (int r = 12; r <= 125; ++r) {
        const unsigned short* row = frame + r * kFocusSize;
        const unsigned short* above = row - kFocusSize;
        for (int c = 5; c <= 125; ++c) {
            // A sample only counts when the one above is bright too, so a lone
            // hot pixel does not pass for a star.
            if (row[c] / 4 > p && above[c] / 4 > p) p = row[c] / 4;
        }
    }
    return p;
}

int focus_gain_factor(int step) {
    // Steps 12 … 16 give 16, 8, 4, 2, 1. The camera dialog also allows 10 and
    // 11; we continue the same doubling there (64 and 32).
    if (step >= 16) return 1;
    if (step <= 0) return 65535;
    return std::min(1 << (16 - step), 65535);
}

int guider_gain_factor(int step) {
    switch (step) {
        case 5: return 8;
        case 6: return 4;
        case 7: return 2;
        default: return 1;
    }
}

void apply_gain(unsigned short* samples, long count, int factor) {
    if (!samples || factor == 1) return;
    const auto f = static_cast<std::uint32_t>(factor);
    for (long i = 0; i < count; ++i)
        samples[i] = static_cast<unsigned short>(std::min<std::uint32_t>(samples[i] * f, 65535u));
}

void guider_dark_subtract(unsigned short* frame, const unsigned short* dark) {
    for (long i = 0; i < kGuiderSamplesRead; ++i)
        frame[i] = frame[i] > dark[i] ? static_cast<unsigned short>(frame[i] - dark[i]) : 0;
}

void guider_noise_filter(unsigned short* frame, unsigned short* work) {
    constexpr int w = kGuiderWidth;
    // 0.6 as a float gives the same limits as 0.6 for every 16-bit range (a
    // test checks them all) and lets the filter decide in single precision.
    conditional_median(frame, work, w, kGuiderHeight, 0, 1, 0.6f);
    // Only the filtered interior goes back; the border rows and columns stay.
    for (int y = 1; y <= kGuiderHeight - 2; ++y)
        std::memcpy(frame + y * w + 1, work + y * w + 1, (w - 2) * sizeof(unsigned short));
}

// ---- Reads ----

void HV_first_read() {
    const long reply = prepare_first_read();
    SendBlock();
    ByteCount = reply;
    // The transfer time is measured once per run, on an exposure long enough
    // for the camera to have finished integrating before the data flows.
    const bool measure = download_time == kNotMeasured && exposure > 500;
    const std::uint32_t start = timeGetTime();
    ReceiveBlock();
    if (measure) download_time = static_cast<int>(timeGetTime() - start);
    if (charimageptr)
        place_field(reply_bytes(), reinterpret_cast<unsigned short*>(charimageptr), interlaced_line ? 1 : 0);
}

void HV_binned_read() {
    send_read(prepare_binned_read());
    if (charimageptr) std::memcpy(charimageptr, ReportBuffer, kBinnedFieldBytes);
}

void HV_focus_read() {
    send_read(prepare_focus_read());
    if (charimageptr) std::memcpy(charimageptr, ReportBuffer, kFocusFrameBytes);
}

void HV_guide_read() {
    send_read(prepare_guide_read());
    if (charimageptr) std::memcpy(charimageptr, ReportBuffer, kFocusFrameBytes);
}

void HV_autoguider_read() {
    send_read(prepare_autoguider_read());
    if (!charguiderimageptr) return;
    // The guider sends 8-bit samples; they become the high byte of the plane's 16-bit samples.
    auto* plane = reinterpret_cast<unsigned short*>(charguiderimageptr);
    const unsigned char* src = reply_bytes();
    for (long i = 0; i < kGuiderSamplesRead; ++i) plane[i] = static_cast<unsigned short>(src[i] << 8);
}

void HV_autoguider_clear() {
    send_read(prepare_autoguider_read());
    HV_guider_clear();
    HV_guider_clear();
}

// ---- Frame assembly ----

void fill_binned(unsigned short* fredptr) {
    for (int y = 1; y <= kFullHeight - 3; y += 2) {
        const unsigned short* above = fredptr + (y - 1) * kFullWidth;
        const unsigned short* below = above + 2 * kFullWidth;
        unsigned short* row = fredptr + y * kFullWidth;
        for (int x = 0; x < kFullWidth; ++x)
            row[x] = static_cast<unsigned short>((static_cast<unsigned>(above[x]) + below[x]) / 2);
    }
}

void correct_variation(unsigned short* fredptr) {
    constexpr int w = kFullWidth;
    auto at = [fredptr](int y, int x) { return static_cast<int>(fredptr[y * w + x]); };

    // 1. Bias: 8/10 of the mean of the dark samples (below 4000) in row 0.
    long sum = 0;
    long n = 0;
    for (int x = 1; x < w; ++x) {
        if (at(0, x) < 4000) {
            sum += at(0, x);
            ++n;
        }
    }
    const int b = n ? static_cast<int>(sum / n * 8 / 10) : 0;

    // 2. Ratio of each odd-row sample to the mean of its neighbours, binned by
    // the sample's brightness (257 levels per bin), from well-exposed places
    // where the two neighbours agree. The ratios of a row are computed
    // together, then added to their bins in the order of the samples.
    constexpr int x0 = 10, x1 = 740;
    float ratio[257] = {};
    long count[257] = {};
    float row_ratio[x1 - x0 + 1];
    int row_bin[x1 - x0 + 1];
    for (int y = 7; y <= 571; y += 2) {
        const unsigned short* row = fredptr + y * w;
        field_ratio_row(row - w, row, row + w, b, x0, x1, row_ratio, row_bin);
        field_ratio_sums(row_ratio, row_bin, x1 - x0 + 1, ratio, count);
    }

    // 3. Mean ratio of each inner bin.
    for (int k = 1; k <= 255; ++k)
        if (count[k] > 1) ratio[k] /= static_cast<float>(count[k]);

    // 4. Straight line through the mean ratios against the bin number.
    float bins = 0.0f, ksum = 0.0f, ysum = 0.0f;
    for (int k = 1; k <= 255; ++k) {
        if (count[k] > 0) {
            bins += 1.0f;
            ksum += static_cast<float>(k);
            ysum += ratio[k];
        }
    }
    if (bins == 0.0f) return;
    const float kbar = ksum / bins;
    const float ybar = ysum / bins;
    float sxx = 0.0f, sxy = 0.0f;
    for (int k = 1; k <= 255; ++k) {
        if (count[k] > 0) {
            const float dk = static_cast<float>(k) - kbar;
            sxx += dk * dk;
            sxy += dk * (ratio[k] - ybar);
        }
    }
    sxx /= bins;
    sxy /= bins;
    if (sxx == 0.0f) return;
    const float slope = sxy / sxx;
    const float intercept = ybar - slope * kbar;

    // 5. Divide every odd-row sample that is darker than its neighbours' mean
    // by the fitted ratio for its brightness.
    for (int y = 3; y <= 575; y += 2) {
        unsigned short* row = fredptr + y * w;
        field_correct_row(row - w, row, row + w, b, 1, w - 1, intercept, slope);
    }
}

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
    HV_clearvert();
    HV_wiper();
    expose_until(exposure, exposure > 1000, true);
    HV_focus_read();
    const int peak = charimageptr ? focus_peak(small_frame()) : 0;
    focus_gain();
    return peak;
}

void HV_camera_guide() {
    exposure = exposure_ms(exp_value, exp_range, ExposureUnits::UpToSeconds);
    HV_clearvert();
    HV_wiper();
    expose_until(exposure, exposure >= 500, false);
    HV_focus_read();
    focus_gain();
}

void HV_camera_selfguide() {
    // The main exposure is integrating: only the vertical registers are cleared.
    HV_clearvert();
    expose_until(selfguiding_exposure, selfguiding_exposure >= 1000, false);
    ccd_frame = switched_frame ? 1 : 2;
    HV_guide_read();
    focus_gain();
}

void HV_guider_camera_read() {
    guider_exposure = exposure_ms(exp_guider_value, exp_guider_range, ExposureUnits::Guider);
    HV_autoguider_clear();
    platform::sleep_until(timeGetTime() + static_cast<std::uint32_t>(guider_exposure));
    HV_autoguider_read();
    if (!guider_imageptr) return;
    if (guider_use_darkframe && !guider_taking_darkframe && guider_darkframeptr)
        guider_dark_subtract(guider_imageptr, guider_darkframeptr);
    if (guider_use_median && guider_trialptr) guider_noise_filter(guider_imageptr, guider_trialptr);
    if (guider_stretch != 8) apply_gain(guider_imageptr, kGuiderSamplesRead, guider_gain_factor(guider_stretch));
}
