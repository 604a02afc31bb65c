#include "capture/autofocus.h"

#include <algorithm>
#include <cmath>

#include "imaging/star_size.h"

AutofocusRun::AutofocusRun(const AutofocusSettings& settings) : s_(settings) {
    s_.step_ms = std::max(1, s_.step_ms);
    s_.points = std::max(kVCurveMinPoints, s_.points);
    s_.backlash_ms = std::max(0, s_.backlash_ms);
    s_.min_frames = std::max(1, s_.min_frames);
    s_.max_frames = std::max(s_.min_frames, s_.max_frames);
    s_.max_points = std::max(s_.points, s_.max_points);
    s_.max_failures = std::max(1, s_.max_failures);
}

AutofocusAsk AutofocusRun::start() {
    points_.clear();
    curve_ = {};
    failure_.clear();
    final_hfd_ = 0;
    position_ = 0;
    // The first scan is centred on where the focuser stands; the direction it
    // last moved is unknown, so the backlash is taken up even for the first point.
    const int first = -(s_.points - 1) / 2 * s_.step_ms;
    scan_end_ = first + (s_.points - 1) * s_.step_ms;
    return move_to(first, Phase::Scan, true);
}

AutofocusAsk AutofocusRun::move_to(int target, Phase then, bool take_up) {
    queued_.clear();
    if (take_up || target < position_) {
        // Past the target the wrong way, then back to it the right way.
        queued_.push_back(target - s_.backlash_ms - position_);
        if (s_.backlash_ms > 0) queued_.push_back(s_.backlash_ms);
    } else if (target != position_) {
        queued_.push_back(target - position_);
    }
    queued_.erase(std::remove(queued_.begin(), queued_.end(), 0), queued_.end());
    after_travel_ = then;
    phase_ = Phase::Travel;
    if (queued_.empty()) return moved_all();
    AutofocusAsk a;
    a.kind = AutofocusAsk::Kind::Move;
    a.ms = queued_.front();
    a.what = "Moving the focuser";
    return a;
}

AutofocusAsk AutofocusRun::moved() {
    if (phase_ != Phase::Travel || queued_.empty()) return abort("Autofocus lost its place");
    position_ += queued_.front();
    queued_.erase(queued_.begin());
    if (!queued_.empty()) {
        AutofocusAsk a;
        a.kind = AutofocusAsk::Kind::Move;
        a.ms = queued_.front();
        a.what = "Taking up the focuser's backlash";
        return a;
    }
    return moved_all();
}

AutofocusAsk AutofocusRun::moved_all() {
    phase_ = after_travel_;
    frames_.clear();
    failures_ = 0;
    return measure();
}

AutofocusAsk AutofocusRun::measure() {
    AutofocusAsk a;
    a.kind = AutofocusAsk::Kind::Measure;
    a.what = phase_ == Phase::Check ? "Checking the best position"
                                    : "Measuring point " + std::to_string(points_.size() + 1);
    return a;
}

AutofocusAsk AutofocusRun::frame(bool measured, double hfd, const char* why) {
    if (phase_ != Phase::Scan && phase_ != Phase::Check) return abort("Autofocus lost its place");
    if (!measured || !(hfd > 0)) {
        if (++failures_ >= s_.max_failures) return abort(why ? why : kStarSizeNoStar);
        return measure();
    }
    failures_ = 0;
    frames_.push_back(hfd);
    if (static_cast<int>(frames_.size()) < s_.min_frames) return measure();
    std::vector<double> sorted = frames_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
    // Frames that disagree (seeing, a passing cloud) ask for more.
    if ((sorted.back() - sorted.front()) > s_.spread * median && static_cast<int>(n) < s_.max_frames) return measure();
    return point_done(median);
}

AutofocusAsk AutofocusRun::point_done(double hfd) {
    if (phase_ == Phase::Check) {
        final_hfd_ = hfd;
        phase_ = Phase::Over;
        AutofocusAsk a;
        a.kind = AutofocusAsk::Kind::Done;
        a.what = "Best focus";
        return a;
    }
    points_.push_back({static_cast<double>(position_), hfd});
    if (position_ < scan_end_) return move_to(position_ + s_.step_ms, Phase::Scan, false);

    curve_ = fit_vcurve(points_);
    const int count = static_cast<int>(points_.size());
    switch (curve_.status) {
    case VCurveStatus::Fitted:
        best_ = static_cast<int>(std::lround(curve_.best_position));
        return move_to(best_, Phase::Check, true);
    case VCurveStatus::MinimumAtEdge: {
        // Far from focus a star's size is close to proportional to the distance
        // from the bottom: the slope of the points measured says how far to
        // go. The next scan is centred there (never nearer than one step past
        // the points, never further than three scans' width).
        const int half = (s_.points - 1) / 2 * s_.step_ms;
        int lowest = position_, highest = position_;
        for (const FocusPoint& p : points_) {
            lowest = std::min(lowest, static_cast<int>(std::lround(p.position)));
            highest = std::max(highest, static_cast<int>(std::lround(p.position)));
        }
        const int reach = 3 * (s_.points - 1) * s_.step_ms;
        // The slope is only a guide while every point lies on one branch: the
        // smallest star at the end the bottom lies beyond.
        const auto smallest = std::min_element(points_.begin(), points_.end(),
                                               [](const FocusPoint& a, const FocusPoint& b) { return a.hfd < b.hfd; });
        const int at = static_cast<int>(std::lround(smallest->position));
        const double slope = at == (curve_.edge > 0 ? highest : lowest) ? branch_slope() : 0.0;
        if (curve_.edge > 0) {
            int centre = highest + s_.step_ms;
            if (slope < 0) centre = static_cast<int>(std::lround(smallest->position - smallest->hfd / slope));
            const int first = std::clamp(centre - half, highest + s_.step_ms, highest + reach);
            const int more = (first - highest) / s_.step_ms > 1 ? s_.points : 1;
            if (count + more > s_.max_points) return abort(kAutofocusGaveUp);
            scan_end_ = first + (more - 1) * s_.step_ms;
            return move_to(first, Phase::Scan, false);
        }
        // Below the lowest point: a new scan there when the slope says the bottom
        // is far, otherwise two more points.
        int end = lowest - s_.step_ms;
        int first = end - s_.step_ms;
        if (slope > 0) {
            const int centre = static_cast<int>(std::lround(smallest->position - smallest->hfd / slope));
            end = std::clamp(centre + half, lowest - reach, lowest - s_.step_ms);
            first = end - (s_.points - 1) * s_.step_ms;
        }
        const int more = (end - first) / s_.step_ms + 1;
        if (count + more > s_.max_points) return abort(kAutofocusGaveUp);
        scan_end_ = end;
        return move_to(first, Phase::Scan, true);
    }
    default:
        return abort(vcurve_text(curve_.status, curve_.edge));
    }
}

double AutofocusRun::branch_slope() const {
    // The least-squares slope of size against position over every point.
    const double n = static_cast<double>(points_.size());
    if (n < 2) return 0;
    double sp = 0, sh = 0, spp = 0, sph = 0;
    for (const FocusPoint& p : points_) {
        sp += p.position;
        sh += p.hfd;
        spp += p.position * p.position;
        sph += p.position * p.hfd;
    }
    const double d = n * spp - sp * sp;
    return d > 0 ? (n * sph - sp * sh) / d : 0;
}

AutofocusAsk AutofocusRun::abort(const std::string& why) {
    phase_ = Phase::Over;
    failure_ = why;
    AutofocusAsk a;
    a.kind = AutofocusAsk::Kind::Abort;
    a.what = why;
    return a;
}
