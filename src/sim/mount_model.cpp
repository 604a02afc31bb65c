#include "sim/mount_model.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr double kPi = 3.141592653589793;

// The seed of the stars around a pointing: the same place shows the same stars.
std::uint64_t SeedOf(const Pointing& p) {
    const auto ra = static_cast<std::uint64_t>(std::llround(p.ra_hours * 60.0 * 15.0));   // arc minutes
    const auto dec = static_cast<std::uint64_t>(std::llround((p.dec_deg + 90.0) * 60.0));
    return (ra << 20) ^ dec ^ 0x5EED000000000000ULL;
}

Pointing Normalized(double ra_hours, double dec_deg) {
    ra_hours = std::fmod(ra_hours, 24.0);
    if (ra_hours < 0.0) ra_hours += 24.0;
    return {ra_hours, std::clamp(dec_deg, -90.0, 90.0)};
}

}  // namespace

MountModel::MountModel(const MountParams& params, std::int64_t start_ms) : params_(params) {
    knots_.push_back({static_cast<double>(start_ms), 0.0, 0.0});
    gap_ = std::max(0.0, params_.dec_backlash_px);
    origin_ = Normalized(params_.start_ra_hours, params_.start_dec_deg);
    slew_from_ = origin_;
}

void MountModel::SetParams(const MountParams& params, std::int64_t t) {
    AdvanceTo(t);
    params_ = params;
    gap_ = std::clamp(gap_, 0.0, std::max(0.0, params_.dec_backlash_px));
}

void MountModel::SetGuideMotion(int x_dir, int y_dir, std::int64_t t) { SetMotion(x_dir, y_dir, -1.0, t); }

void MountModel::SetMotion(int x_dir, int y_dir, double rate_px_per_s, std::int64_t t) {
    AdvanceTo(t);
    x_stop_at_ = y_stop_at_ = kNever;
    ChangeMotion(x_dir, y_dir, rate_px_per_s, t);
}

void MountModel::ScheduleStop(bool x_axis, std::int64_t at) {
    (x_axis ? x_stop_at_ : y_stop_at_) = at;
}

void MountModel::ChangeMotion(int x_dir, int y_dir, double rate_px_per_s, std::int64_t t) {
    const bool was_moving = x_dir_ != 0 || y_dir_ != 0;
    x_dir_ = std::clamp(x_dir, -1, 1);
    y_dir_ = std::clamp(y_dir, -1, 1);
    move_rate_ = rate_px_per_s;
    const bool moving = x_dir_ != 0 || y_dir_ != 0;
    if (moving && !was_moving) {
        move_from_x_ = travel_x_;
        move_from_y_ = travel_y_;
    }
    // A long move has left the stars around the field's origin behind. Guide
    // pulses, however many, are short moves: they never change the field.
    if (was_moving && !moving &&
        std::hypot(travel_x_ - move_from_x_, travel_y_ - move_from_y_) > params_.recentre_px) {
        NewField(Settled(), t);
    }
}

Pointing MountModel::Settled() const {
    const double deg_per_px = params_.pixel_scale_arcsec / 3600.0;
    const double dec = origin_.dec_deg - travel_y_ * deg_per_px;
    const double cos_dec = std::max(1e-6, std::cos(std::clamp(dec, -90.0, 90.0) * kPi / 180.0));
    return Normalized(origin_.ra_hours - travel_x_ * deg_per_px / cos_dec / 15.0, dec);
}

void MountModel::NewField(const Pointing& p, std::int64_t t) {
    const SkyOffset now = Interpolate(static_cast<double>(t));
    Jump(-now.x, -now.y, t);
    origin_ = p;
    travel_x_ = travel_y_ = 0.0;
    move_from_x_ = move_from_y_ = 0.0;
    ++field_number_;
    field_seed_ = SeedOf(p);
}

Pointing MountModel::PointingAt(std::int64_t t) {
    AdvanceTo(t);
    if (t >= slew_end_ || slew_end_ <= slew_start_) return Settled();
    // On the way: each coordinate moves at a steady pace, right ascension the short way round.
    const double f = static_cast<double>(t - slew_start_) / static_cast<double>(slew_end_ - slew_start_);
    double dra = origin_.ra_hours - slew_from_.ra_hours;
    if (dra > 12.0) dra -= 24.0;
    if (dra < -12.0) dra += 24.0;
    return Normalized(slew_from_.ra_hours + f * dra,
                      slew_from_.dec_deg + f * (origin_.dec_deg - slew_from_.dec_deg));
}

void MountModel::Sync(const Pointing& p, std::int64_t t) {
    StopSlew(t);
    AdvanceTo(t);
    // The travel of a move under way counts from the new origin.
    move_from_x_ -= travel_x_;
    move_from_y_ -= travel_y_;
    travel_x_ = travel_y_ = 0.0;
    origin_ = Normalized(p.ra_hours, p.dec_deg);
}

void MountModel::GoTo(const Pointing& target, std::int64_t t, std::int64_t arrive_t) {
    const Pointing from = PointingAt(t);
    SetMotion(0, 0, -1.0, t);
    NewField(Normalized(target.ra_hours, target.dec_deg), t);
    slew_from_ = from;
    slew_start_ = t;
    slew_end_ = std::max(arrive_t, t);
}

void MountModel::StopSlew(std::int64_t t) {
    if (!Slewing(t) || slew_end_ <= slew_start_) return;
    const Pointing here = PointingAt(t);
    NewField(here, t);
    slew_end_ = t;
}

void MountModel::Jump(double dx, double dy, std::int64_t t) {
    AdvanceTo(t);
    const Knot last = knots_.back();
    knots_.push_back({last.t, last.x + dx, last.y + dy});
    extendable_ = false;   // the path goes on from the far side of the jump
}

void MountModel::AdvanceTo(std::int64_t t_ms) {
    // The scheduled stops due by t, earliest first, each at its own time.
    for (;;) {
        const bool x_first = x_stop_at_ <= y_stop_at_;
        const std::int64_t at = x_first ? x_stop_at_ : y_stop_at_;
        if (at == kNever || at > t_ms) break;
        AdvanceSteady(at);
        (x_first ? x_stop_at_ : y_stop_at_) = kNever;
        const std::int64_t when = std::max(at, static_cast<std::int64_t>(knots_.back().t));
        ChangeMotion(x_first ? 0 : x_dir_, x_first ? y_dir_ : 0, move_rate_, when);
    }
    AdvanceSteady(t_ms);
}

void MountModel::AdvanceSteady(std::int64_t t_ms) {
    const Knot last = knots_.back();
    const double t = static_cast<double>(t_ms);
    if (t <= last.t) return;
    const double dt = (t - last.t) / 1000.0;
    const double rate = std::max(0.0, move_rate_ < 0.0 ? params_.guide_rate_px_per_s : move_rate_);
    // The axes move the sky along the camera's axes turned by the camera
    // angle, and against their own travel: (c, sn) carry a sign of -1.
    const double angle = params_.camera_angle_deg * kPi / 180.0;
    const double c = -std::cos(angle), sn = -std::sin(angle);
    const double ax = x_dir_ * rate;   // right ascension axis, pixels per second

    double axis_y = 0.0;
    bool split = false, guided_y = false;
    if (y_dir_ != 0 && rate > 0.0) {
        const double backlash = std::max(0.0, params_.dec_backlash_px);
        const double takeup = y_dir_ > 0 ? backlash - gap_ : gap_;
        const double travel = rate * dt;
        const double consumed = std::clamp(takeup, 0.0, travel);
        if (consumed > 0.0 && consumed < travel) {
            // The gears engage part way: the sky starts moving from here on.
            const double tb = consumed / rate;
            knots_.push_back({last.t + tb * 1000.0, last.x + (params_.drift_x_px_per_s + c * ax) * tb,
                              last.y + (params_.drift_y_px_per_s + sn * ax) * tb});
            split = true;
        }
        gap_ += y_dir_ * consumed;
        axis_y = y_dir_ * (travel - consumed);
        guided_y = consumed < travel;
    }
    const double ay = guided_y ? y_dir_ * rate : 0.0;
    const double vx = params_.drift_x_px_per_s + c * ax - sn * ay;
    const double vy = params_.drift_y_px_per_s + sn * ax + c * ay;
    const double axis_x = ax * dt;
    travel_x_ += axis_x;
    travel_y_ += axis_y;
    const Knot next{t, last.x + params_.drift_x_px_per_s * dt + c * axis_x - sn * axis_y,
                    last.y + params_.drift_y_px_per_s * dt + sn * axis_x + c * axis_y};
    // Motion that goes on as before only moves the end of the last piece, so
    // the path keeps one corner per change of motion, not one per question.
    if (!split && extendable_ && knots_.size() >= 2 && vx == piece_vx_ && vy == piece_vy_) {
        knots_.back() = next;
    } else {
        knots_.push_back(next);
    }
    extendable_ = true;
    piece_vx_ = vx;
    piece_vy_ = vy;
}

SkyOffset MountModel::Interpolate(double t) const {
    if (t <= knots_.front().t) return {knots_.front().x, knots_.front().y};
    // The last knot at or before t (the later one of a jump).
    auto it = std::upper_bound(knots_.begin(), knots_.end(), t,
                               [](double v, const Knot& k) { return v < k.t; });
    const Knot& a = *(it - 1);
    if (it == knots_.end() || it->t <= a.t) return {a.x, a.y};
    const double f = (t - a.t) / (it->t - a.t);
    return {a.x + f * (it->x - a.x), a.y + f * (it->y - a.y)};
}

SkyOffset MountModel::OffsetAt(std::int64_t t) {
    AdvanceTo(t);
    return Interpolate(static_cast<double>(t));
}

SkyOffset MountModel::AverageOffset(std::int64_t t0_ms, std::int64_t t1_ms) {
    AdvanceTo(t1_ms);
    const double t1 = static_cast<double>(t1_ms);
    double t0 = static_cast<double>(t0_ms);
    if (t1 <= t0) return Interpolate(t1);

    // Before the oldest knot the offset is taken as constant.
    double sx = 0.0, sy = 0.0;
    if (t0 < knots_.front().t) {
        const double until = std::min(t1, knots_.front().t);
        sx += knots_.front().x * (until - t0);
        sy += knots_.front().y * (until - t0);
        t0 = until;
    }
    // Trapezoids over the linear pieces inside [t0, t1].
    double ta = t0;
    SkyOffset pa = Interpolate(ta);
    for (const Knot& k : knots_) {
        if (k.t <= ta) continue;
        if (k.t >= t1) break;
        sx += 0.5 * (pa.x + k.x) * (k.t - ta);
        sy += 0.5 * (pa.y + k.y) * (k.t - ta);
        ta = k.t;
        pa = Interpolate(ta);  // after a jump at k.t this is the new position
    }
    if (t1 > ta) {
        const SkyOffset pb = Interpolate(t1);
        sx += 0.5 * (pa.x + pb.x) * (t1 - ta);
        sy += 0.5 * (pa.y + pb.y) * (t1 - ta);
    }
    const double span = t1 - static_cast<double>(t0_ms);
    return {sx / span, sy / span};
}

double MountModel::PathLength(std::int64_t t0_ms, std::int64_t t1_ms) {
    AdvanceTo(t1_ms);
    const double t1 = static_cast<double>(t1_ms);
    double ta = static_cast<double>(t0_ms);
    if (t1 <= ta) return 0.0;
    double length = 0.0;
    SkyOffset pa = Interpolate(ta);
    for (const Knot& k : knots_) {
        if (k.t <= ta) continue;
        if (k.t >= t1) break;
        length += std::hypot(k.x - pa.x, k.y - pa.y);
        ta = k.t;
        pa = Interpolate(ta);  // after a jump at k.t: its far side, so the jump adds nothing
    }
    const SkyOffset pb = Interpolate(t1);
    return length + std::hypot(pb.x - pa.x, pb.y - pa.y);
}

void MountModel::ForgetBefore(std::int64_t t_ms) {
    const double t = static_cast<double>(t_ms);
    // Keep the last knot at or before t; everything earlier is not needed.
    std::size_t keep = 0;
    while (keep + 1 < knots_.size() && knots_[keep + 1].t <= t) ++keep;
    if (keep > 0) knots_.erase(knots_.begin(), knots_.begin() + static_cast<std::ptrdiff_t>(keep));
}

}  // namespace sim
