#include "sim/mount_model.h"

#include <algorithm>

namespace sim {

MountModel::MountModel(const MountParams& params, std::int64_t start_ms) : params_(params) {
    knots_.push_back({static_cast<double>(start_ms), 0.0, 0.0});
    gap_ = std::max(0.0, params_.dec_backlash_px);
}

void MountModel::SetParams(const MountParams& params, std::int64_t t) {
    AdvanceTo(t);
    params_ = params;
    gap_ = std::clamp(gap_, 0.0, std::max(0.0, params_.dec_backlash_px));
}

void MountModel::SetGuideMotion(int x_dir, int y_dir, std::int64_t t) {
    AdvanceTo(t);
    x_dir_ = std::clamp(x_dir, -1, 1);
    y_dir_ = std::clamp(y_dir, -1, 1);
}

void MountModel::Jump(double dx, double dy, std::int64_t t) {
    AdvanceTo(t);
    const Knot last = knots_.back();
    knots_.push_back({last.t, last.x + dx, last.y + dy});
    extendable_ = false;   // the path goes on from the far side of the jump
}

void MountModel::AdvanceTo(std::int64_t t_ms) {
    const Knot last = knots_.back();
    const double t = static_cast<double>(t_ms);
    if (t <= last.t) return;
    const double dt = (t - last.t) / 1000.0;
    const double rate = std::max(0.0, params_.guide_rate_px_per_s);
    const double vx = params_.drift_x_px_per_s + x_dir_ * rate;

    double guide_y = 0.0;
    bool split = false, guided_y = false;
    if (y_dir_ != 0 && rate > 0.0) {
        const double backlash = std::max(0.0, params_.dec_backlash_px);
        const double takeup = y_dir_ > 0 ? backlash - gap_ : gap_;
        const double travel = rate * dt;
        const double consumed = std::clamp(takeup, 0.0, travel);
        if (consumed > 0.0 && consumed < travel) {
            // The gears engage part way: the sky starts moving from here on.
            const double tb = consumed / rate;
            knots_.push_back({last.t + tb * 1000.0, last.x + vx * tb,
                              last.y + params_.drift_y_px_per_s * tb});
            split = true;
        }
        gap_ += y_dir_ * consumed;
        guide_y = y_dir_ * (travel - consumed);
        guided_y = consumed < travel;
    }
    const double vy = params_.drift_y_px_per_s + (guided_y ? y_dir_ * rate : 0.0);
    const Knot next{t, last.x + vx * dt, last.y + params_.drift_y_px_per_s * dt + guide_y};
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

void MountModel::ForgetBefore(std::int64_t t_ms) {
    const double t = static_cast<double>(t_ms);
    // Keep the last knot at or before t; everything earlier is not needed.
    std::size_t keep = 0;
    while (keep + 1 < knots_.size() && knots_[keep + 1].t <= t) ++keep;
    if (keep > 0) knots_.erase(knots_.begin(), knots_.begin() + static_cast<std::ptrdiff_t>(keep));
}

}  // namespace sim
