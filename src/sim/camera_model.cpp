#include "sim/camera_model.h"

#include <algorithm>
#include <cmath>

#include "sim/random.h"

namespace sim {

namespace {

constexpr double kDegToRad = 3.141592653589793 / 180.0;
// Stream numbers for the seeded content, apart from the per-read noise streams
// (which are numbered by the read counter, starting at 1).
constexpr std::uint64_t kHotPixelStream = 0xC0FFEE0001ULL;

MountParams MountParamsOf(const CameraModel::Params& p) {
    MountParams m;
    m.drift_x_px_per_s = p.drift_x_px_per_s;
    m.drift_y_px_per_s = p.drift_y_px_per_s;
    m.guide_rate_px_per_s = p.guide_rate_px_per_s;
    m.dec_backlash_px = p.dec_backlash_px;
    m.pixel_scale_arcsec = p.pixel_scale_arcsec;
    m.camera_angle_deg = p.camera_angle_deg;
    m.start_ra_hours = p.start_ra_hours;
    m.start_dec_deg = p.start_dec_deg;
    m.recentre_px = p.recentre_px;
    return m;
}

// Rounds and limits a sample to 0 ... max.
std::uint32_t Quantize(double v, double max) {
    if (!(v > 0.0)) return 0;  // also catches NaN
    if (v >= max) return static_cast<std::uint32_t>(max);
    return static_cast<std::uint32_t>(v + 0.5);
}

}  // namespace

CameraModel::CameraModel(const Params& params, NowFn now_ms, SleepUntilFn sleep_until)
    : params_(params),
      now_ms_(std::move(now_ms)),
      sleep_until_(std::move(sleep_until)),
      mount_(MountParamsOf(params), 0) {
    last_raw_ms_ = now_ms_ ? now_ms_() : 0;
    focuser_position_ = focuser_motor_ = params_.focuser_position;
    filter_position_ = params_.filter_position;
    Rebuild();
}

void CameraModel::SetParams(const Params& params) {
    const std::int64_t t = Now();
    params_ = params;
    focuser_position_ = focuser_motor_ = params_.focuser_position;
    filter_position_ = params_.filter_position;
    mount_.SetParams(MountParamsOf(params_), t);
    Rebuild();
}

void CameraModel::Rebuild() {
    StarFieldParams sp;
    // The starting field comes from the seed alone; every later field of the
    // mount from the seed and the place it shows.
    field_shown_ = mount_.field_number();
    sp.seed = field_shown_ == 0 ? params_.seed : MixSeed(params_.seed, mount_.field_seed());
    sp.star_count = params_.star_count;
    sp.x_min = -params_.star_margin_px;
    sp.x_max = kMainWidth + params_.star_margin_px;
    sp.y_min = -params_.star_margin_px;
    sp.y_max = kMainHeight + params_.star_margin_px;
    sp.brightest_magnitude = params_.brightest_magnitude;
    sp.faintest_magnitude = params_.faintest_magnitude;
    sp.reference_magnitude = params_.reference_magnitude;
    sp.reference_flux = params_.reference_flux_e_per_s;
    sp.moving_object.enabled = params_.moving_object;
    sp.variable_star.enabled = params_.variable_star;
    star_field_ = StarField(sp);

    hot_pixels_.clear();
    hot_by_row_.assign(kMainHeight, {});
    Rng rng(MixSeed(params_.seed, kHotPixelStream));
    for (int i = 0; i < std::max(0, params_.hot_pixel_count); ++i) {
        HotPixel h;
        h.x = static_cast<int>(rng.Uniform() * kMainWidth);
        h.y = static_cast<int>(rng.Uniform() * kMainHeight);
        h.e_per_s = params_.hot_pixel_min_e_per_s +
                    rng.Uniform() * (params_.hot_pixel_max_e_per_s - params_.hot_pixel_min_e_per_s);
        hot_by_row_[static_cast<std::size_t>(h.y)].push_back(hot_pixels_.size());
        hot_pixels_.push_back(h);
    }
}

std::int64_t CameraModel::Now() {
    if (!now_ms_) return elapsed_;
    const std::uint32_t raw = now_ms_();
    // Unwraps the 32-bit clock; a clock that steps backwards does not move time back.
    const auto delta = static_cast<std::int32_t>(raw - last_raw_ms_);
    if (delta > 0) {
        elapsed_ += delta;
        last_raw_ms_ = raw;
    }
    return elapsed_;
}

std::int64_t CameraModel::elapsed_ms() { return Now(); }

void CameraModel::FollowMountField() {
    // The hot pixels come from the seed alone: only the stars change.
    if (mount_.field_number() != field_shown_) Rebuild();
}

void CameraModel::StartFocuser(int direction, double steps_per_s) {
    StopFocuser();
    focuser_direction_ = direction > 0 ? 1 : direction < 0 ? -1 : 0;
    focuser_speed_ = std::max(0.0, steps_per_s);
    focuser_since_ = Now();
    focuser_run_from_ = focuser_motor_;
}

void CameraModel::AdvanceFocuser() {
    if (focuser_direction_ == 0) return;
    const double steps = focuser_speed_ * static_cast<double>(Now() - focuser_since_) / 1000.0;
    focuser_motor_ = focuser_run_from_ + focuser_direction_ * static_cast<int>(std::floor(steps));
    // The drawtube lies within the play below the motor: pushed up it trails
    // by the play, pushed down it goes with the motor.
    const int play = std::max(0, params_.focuser_backlash_steps);
    if (focuser_position_ < focuser_motor_ - play) focuser_position_ = focuser_motor_ - play;
    if (focuser_position_ > focuser_motor_) focuser_position_ = focuser_motor_;
}

void CameraModel::StopFocuser() {
    AdvanceFocuser();
    focuser_direction_ = 0;
    focuser_speed_ = 0.0;
}

SkyOffset CameraModel::sky_offset() { return mount_.OffsetAt(Now()); }

double CameraModel::current_defocus_px() const {
    return params_.defocus_px +
           params_.defocus_px_per_step * std::abs(focuser_position_ - params_.focuser_best_position);
}

SkyMapping CameraModel::guider_mapping() const {
    SkyMapping m;
    m.rotation_rad = params_.guider_rotation_deg * kDegToRad;
    m.scale = params_.guider_scale;
    m.offset_x = params_.guider_offset_x;
    m.offset_y = params_.guider_offset_y;
    m.sky_center_x = kMainWidth / 2.0;
    m.sky_center_y = kMainHeight / 2.0;
    m.sensor_center_x = kGuiderWidth / 2.0;
    m.sensor_center_y = kGuiderHeight / 2.0;
    return m;
}

// --- Sensors -------------------------------------------------------------

void CameraModel::WipeSensor() {
    const std::int64_t t = Now();
    main_reset_.fill(t);
    ++wipe_count_;
    ForgetOldMountHistory();
}

void CameraModel::ClearVertical() {
    // Emptying the vertical registers does not touch the charge collecting in
    // the pixels, so integration goes on; only counted for inspection.
    ++clear_vertical_count_;
}

void CameraModel::ClearGuider() {
    guider_reset_.fill(Now());
    ++guider_clear_count_;
    ForgetOldMountHistory();
}

bool CameraModel::IsValidRead(const ReadRequest& r) {
    if (r.field < 1 || r.field > 3) return false;
    if (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0) return false;
    if (r.bin_y != 1) return false;
    if (r.camera == 0) {
        if (r.bin_x != 1 && r.bin_x != 2) return false;
        if (r.width % r.bin_x != 0) return false;
        return r.x + r.width <= kMainWidth && r.y + r.height <= kFieldRows;
    }
    if (r.camera == 1) {
        if (r.bin_x != 1) return false;
        return r.x + r.width <= kGuiderWidth && r.y + r.height <= kGuiderHeight;
    }
    return false;
}

std::size_t CameraModel::ReplyBytes(const ReadRequest& r) {
    if (!IsValidRead(r)) return 0;
    const auto w = static_cast<std::size_t>(r.width / r.bin_x);
    const auto h = static_cast<std::size_t>(r.height);
    return r.camera == 0 ? w * h * 2 : w * h;
}

std::vector<std::uint8_t> CameraModel::ReadFrame(const ReadRequest& r) {
    if (!IsValidRead(r)) return {};
    Spend(r.delay_ms);
    const std::int64_t now = Now();
    ++read_count_;
    std::vector<std::uint8_t> out =
        r.camera == 0 ? ReadMain(r, now, read_count_) : ReadGuider(r, now, read_count_);
    ForgetOldMountHistory();
    return out;
}

// --- The USB link ----------------------------------------------------------

std::uint32_t CameraModel::ReplyTransferMs(std::size_t bytes) const {
    if (params_.link_bytes_per_s <= 0 || bytes == 0) return 0;
    // Rounded up: the transfer completes in the bus frame its last byte travels in.
    const auto rate = static_cast<std::uint64_t>(params_.link_bytes_per_s);
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(bytes) * 1000 + rate - 1) / rate);
}

void CameraModel::Spend(std::uint32_t ms) {
    if (ms == 0 || !sleep_until_) return;
    Now();
    sleep_until_(last_raw_ms_ + ms);
}

void CameraModel::CommandArrives() { Spend(static_cast<std::uint32_t>(std::max(0, params_.command_latency_ms))); }

void CameraModel::TransferReply(std::size_t bytes) { Spend(ReplyTransferMs(bytes)); }

// Fills `rates` with the star electrons per second of every pixel of the
// window. Rows reset at different times saw the mount at different places, so
// the rows are grouped by reset time and each group is rendered over its own
// integration. A sky that moved during it leaves a trail: the integration is
// cut into slices short enough that the sky moves under kTrailStepPx in each,
// and every slice is rendered at its own mean offset with its share of the
// light. A still sky needs one slice, which costs what a round star costs.
void CameraModel::RenderStarRates(std::vector<float>& rates, const RenderWindow& w,
                                  const std::int64_t* reset, std::int64_t now,
                                  const SkyMapping* mapping) {
    const std::size_t n = static_cast<std::size_t>(w.width) * w.height;
    rates.assign(n, 0.0f);
    mount_.OffsetAt(now);
    FollowMountField();
    std::vector<std::int64_t> groups;
    for (int i = 0; i < w.height; ++i) {
        const std::int64_t t0 = reset[w.y0 + i * w.row_step];
        if (std::find(groups.begin(), groups.end(), t0) == groups.end()) groups.push_back(t0);
    }
    RenderOptions o;
    o.seeing_fwhm = params_.seeing_fwhm_px;
    // A focuser still running has moved the stars' focus meanwhile.
    AdvanceFocuser();
    o.defocus = current_defocus_px();
    o.mapping = mapping;
    o.accumulate = true;
    std::vector<float> part;
    for (const std::int64_t t0 : groups) {
        // The rows spanned by this group, rendered together.
        int first = -1, last = -1;
        for (int i = 0; i < w.height; ++i) {
            if (reset[w.y0 + i * w.row_step] != t0) continue;
            if (first < 0) first = i;
            last = i;
        }
        RenderWindow sub = w;
        float* target = rates.data();
        if (groups.size() > 1) {
            sub.y0 = w.y0 + first * w.row_step;
            sub.height = last - first + 1;
            part.assign(static_cast<std::size_t>(sub.width) * sub.height, 0.0f);
            target = part.data();
        }
        const std::int64_t span = now - t0;
        const int slices = TrailSlices(t0, now);
        if (slices <= 1) {
            const SkyOffset off = mount_.AverageOffset(t0, now);
            const SkyOffset extra = errors_.FrameOffset(t0, now, render_frame_);
            o.dx = off.x + extra.x;
            o.dy = off.y + extra.y;
            o.exposure_ms = 1000.0;
            o.time_s = static_cast<double>(t0 + now) / 2000.0;
            star_field_.Render(target, sub, o);
        } else {
            // The seeing jitter is the frame's own (one draw for the whole
            // integration, as for a round star); the drift, guiding and
            // periodic error are followed slice by slice.
            const SkyOffset jitter = errors_.Jitter(render_frame_, span);
            for (int k = 0; k < slices; ++k) {
                const std::int64_t a = t0 + span * k / slices;
                const std::int64_t b = t0 + span * (k + 1) / slices;
                const SkyOffset off = mount_.AverageOffset(a, b);
                const SkyOffset pe = errors_.PeriodicAverage(a, b);
                o.dx = off.x + pe.x + jitter.x;
                o.dy = off.y + pe.y + jitter.y;
                o.exposure_ms = 1000.0 * static_cast<double>(b - a) / static_cast<double>(span);
                o.time_s = static_cast<double>(a + b) / 2000.0;
                star_field_.Render(target, sub, o);
            }
        }
        if (groups.size() == 1) return;
        for (int i = first; i <= last; ++i) {
            if (reset[w.y0 + i * w.row_step] != t0) continue;
            std::copy_n(part.begin() + static_cast<std::ptrdiff_t>(i - first) * w.width, w.width,
                        rates.begin() + static_cast<std::ptrdiff_t>(i) * w.width);
        }
    }
}

int CameraModel::TrailSlices(std::int64_t t0, std::int64_t t1) {
    if (t1 - t0 < 2) return 1;
    const double travel = mount_.PathLength(t0, t1) + errors_.PeriodicTravelBound(t0, t1);
    const double wanted = std::ceil(travel / kTrailStepPx);
    // Bounded, and never shorter than a millisecond (the clock's step).
    const double most = static_cast<double>(std::min<std::int64_t>(kMaxTrailSlices, t1 - t0));
    return static_cast<int>(std::clamp(wanted, 1.0, most));
}

std::vector<std::uint8_t> CameraModel::ReadMain(const ReadRequest& r, std::int64_t now,
                                                std::uint64_t stream) {
    const int width = r.width;
    const int out_width = width / r.bin_x;
    const int bin_shift = r.bin_x == 2 ? 1 : 0;
    const bool both = r.field == 3;

    // Sensor rows involved: field 1 rows are 2y, field 2 rows 2y+1; a combined
    // read takes both rows of each pair.
    RenderWindow w;
    w.x0 = r.x;
    w.width = width;
    if (both) {
        w.y0 = 2 * r.y;
        w.height = 2 * r.height;
        w.row_step = 1;
    } else {
        w.y0 = 2 * r.y + (r.field - 1);
        w.height = r.height;
        w.row_step = 2;
    }
    std::vector<float> rates;
    render_frame_ = stream;
    RenderStarRates(rates, w, main_reset_.data(), now, nullptr);

    const int filter = std::clamp(filter_position_, 1, kMaxFilters) - 1;
    const double transmission = params_.filter_transmission[static_cast<std::size_t>(filter)];
    const double gain = params_.gain_adu_per_e;
    const double bias = params_.bias_adu;
    const double read_var = params_.read_noise_e * params_.read_noise_e;
    const bool shot = params_.shot_noise;

    Rng rng(MixSeed(params_.seed, stream));
    std::vector<double> electrons(static_cast<std::size_t>(width));
    std::vector<std::uint32_t> acc(static_cast<std::size_t>(out_width));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(out_width) * r.height * 2);
    std::uint8_t* dst = out.data();
    const int rows_per_output = both ? 2 : 1;

    for (int j = 0; j < r.height; ++j) {
        std::fill(acc.begin(), acc.end(), 0u);
        for (int k = 0; k < rows_per_output; ++k) {
            const int i = j * rows_per_output + k;  // row of the render window
            const int s = w.y0 + i * w.row_step;    // sensor row
            const double t = static_cast<double>(std::max<std::int64_t>(0, now - main_reset_[s])) / 1000.0;
            const double response = ((s & 1) ? params_.field2_response : 1.0) * transmission;
            const double light = response * t * errors_.StarTransmission();
            const double base = (params_.sky_e_per_px_s * response + params_.dark_e_per_px_s) * t;
            const float* rate = rates.data() + static_cast<std::size_t>(i) * width;
            for (int c = 0; c < width; ++c) electrons[c] = rate[c] * light + base;
            for (const std::size_t h : hot_by_row_[static_cast<std::size_t>(s)]) {
                const HotPixel& hp = hot_pixels_[h];
                if (hp.x >= r.x && hp.x < r.x + width) electrons[hp.x - r.x] += hp.e_per_s * t;
            }
            for (int c = 0; c < width; ++c) {
                const double e = electrons[c];
                const double var = read_var + ((shot && e > 0.0) ? e : 0.0);
                const double adu = bias + gain * (e + std::sqrt(var) * rng.Normal());
                acc[static_cast<std::size_t>(c >> bin_shift)] += Quantize(adu, 65535.0);
            }
        }
        for (const std::uint32_t v : acc) {
            const std::uint32_t s = std::min<std::uint32_t>(v, 65535u);
            *dst++ = static_cast<std::uint8_t>(s & 0xFF);
            *dst++ = static_cast<std::uint8_t>(s >> 8);
        }
    }
    // Reading transfers the charge of the rows read: they start again from now.
    for (int i = 0; i < w.height; ++i) main_reset_[w.y0 + i * w.row_step] = now;
    return out;
}

std::vector<std::uint8_t> CameraModel::ReadGuider(const ReadRequest& r, std::int64_t now,
                                                  std::uint64_t stream) {
    // The guider sensor is read row for row as it is: the field selector of
    // the request is accepted but makes no difference.
    RenderWindow w;
    w.x0 = r.x;
    w.y0 = r.y;
    w.width = r.width;
    w.height = r.height;
    const SkyMapping mapping = guider_mapping();
    std::vector<float> rates;
    render_frame_ = stream;
    RenderStarRates(rates, w, guider_reset_.data(), now, &mapping);

    const int filter = std::clamp(filter_position_, 1, kMaxFilters) - 1;
    const double transmission = params_.filter_transmission[static_cast<std::size_t>(filter)];
    // A guider pixel covers 1/scale^2 main-sensor pixels of sky.
    const double scale2 = std::max(1e-6, params_.guider_scale * params_.guider_scale);
    const double sky = params_.sky_e_per_px_s / scale2 * transmission;
    const double gain = params_.guider_gain_counts_per_e;
    const double read_var = params_.guider_read_noise_counts * params_.guider_read_noise_counts;
    const bool shot = params_.shot_noise;

    Rng rng(MixSeed(params_.seed, stream));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(r.width) * r.height);
    std::uint8_t* dst = out.data();
    for (int j = 0; j < r.height; ++j) {
        const int s = r.y + j;
        const double t = static_cast<double>(std::max<std::int64_t>(0, now - guider_reset_[s])) / 1000.0;
        const double base = (sky + params_.guider_dark_e_per_px_s) * t;
        const double light = transmission * t * errors_.StarTransmission();
        const float* rate = rates.data() + static_cast<std::size_t>(j) * r.width;
        for (int c = 0; c < r.width; ++c) {
            const double e = rate[c] * light + base;
            const double var = read_var + ((shot && e > 0.0) ? gain * gain * e : 0.0);
            const double counts = params_.guider_bias_counts + gain * e + std::sqrt(var) * rng.Normal();
            *dst++ = static_cast<std::uint8_t>(Quantize(counts, 255.0));
        }
    }
    for (int j = 0; j < r.height; ++j) guider_reset_[r.y + j] = now;
    return out;
}

void CameraModel::ForgetOldMountHistory() {
    std::int64_t oldest = main_reset_[0];
    for (const std::int64_t t : main_reset_) oldest = std::min(oldest, t);
    for (const std::int64_t t : guider_reset_) oldest = std::min(oldest, t);
    // A sensor left integrating longer than the history sees the sky where
    // it was at the history's start for the time before it.
    mount_.ForgetBefore(std::max(oldest, Now() - kMountHistoryMs));
}

// --- Relays ----------------------------------------------------------------

void CameraModel::SetRelays(std::uint8_t bits) {
    const std::int64_t t = Now();
    relays_ = bits;
    relay_events_.push_back({last_raw_ms_, bits});
    if (relay_events_.size() > kLogWindow) relay_events_.pop_front();
    mount_.SetRelays(bits, t);
    ForgetOldMountHistory();
    if (relay_handler_) {
        const RelayHandler handler = relay_handler_;
        handler(bits);
    }
}

// --- Serial ports ----------------------------------------------------------

void CameraModel::SerialWriteBytes(int port, const std::uint8_t* data, std::size_t n) {
    Now();
    Port& p = ports_[port];
    p.writes.push_back({last_raw_ms_, std::vector<std::uint8_t>(data, data + n)});
    if (p.writes.size() > kLogWindow) p.writes.pop_front();

    if (port == params_.filter_port) {
        // Filter wheel command: 0xA5 0x01 n check, the check byte being the
        // 8-bit sum of the first three.
        for (std::size_t i = 0; i + 4 <= n; ++i) {
            if (data[i] != 0xA5 || data[i + 1] != 0x01) continue;
            const std::uint8_t pos = data[i + 2];
            const auto check = static_cast<std::uint8_t>(0xA5 + 0x01 + pos);
            if (data[i + 3] == check && pos >= 1 && pos <= kMaxFilters) filter_position_ = pos;
        }
    }
    if (p.handler) {
        const SerialWriteHandler handler = p.handler;  // the handler may touch the ports
        handler(data, n);
    }
}

std::vector<std::uint8_t> CameraModel::SerialRead(int port, std::size_t n) {
    std::vector<std::uint8_t> out(n, 0);
    auto it = ports_.find(port);
    if (it == ports_.end()) return out;
    std::deque<std::uint8_t>& in = it->second.input;
    const std::size_t take = std::min(n, in.size());
    std::copy_n(in.begin(), take, out.begin());
    in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(take));
    return out;
}

void CameraModel::QueueSerialInput(int port, const std::uint8_t* data, std::size_t n) {
    std::deque<std::uint8_t>& in = ports_[port].input;
    in.insert(in.end(), data, data + std::min(n, kSerialInputBytes - in.size()));
}

void CameraModel::QueueSerialInput(int port, std::string_view text) {
    QueueSerialInput(port, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::size_t CameraModel::SerialInputPending(int port) const {
    auto it = ports_.find(port);
    return it == ports_.end() ? 0 : it->second.input.size();
}

const std::deque<SerialWrite>& CameraModel::serial_writes(int port) const {
    static const std::deque<SerialWrite> kNone;
    auto it = ports_.find(port);
    return it == ports_.end() ? kNone : it->second.writes;
}

void CameraModel::SetSerialWriteHandler(int port, SerialWriteHandler handler) {
    ports_[port].handler = std::move(handler);
}

}  // namespace sim
