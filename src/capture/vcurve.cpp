#include "capture/vcurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The least-squares fit of hfd² for one bottom position c: hfd² ≈ g + al·(p−c)²
// below c, g + ah·(p−c)² above, each point weighed by 1/hfd² so that every
// point counts by its relative error.
struct SideFit {
    double al = 0, ah = 0, g = 0;
    double residual = std::numeric_limits<double>::infinity();
};

SideFit fit_at(const std::vector<FocusPoint>& pts, double c) {
    // Normal equations over the basis (u, v, 1).
    double m[3][3] = {}, r[3] = {};
    bool low = false, high = false;
    for (const FocusPoint& p : pts) {
        const double d2 = (p.position - c) * (p.position - c);
        const double b[3] = {p.position < c ? d2 : 0.0, p.position < c ? 0.0 : d2, 1.0};
        if (p.position < c) low = true;
        else high = true;
        const double w = 1.0 / std::max(p.hfd * p.hfd, 1e-9);
        const double y = p.hfd * p.hfd;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] += w * b[i] * b[j];
            r[i] += w * b[i] * y;
        }
    }
    // A side with no point has no slope: leave its unknown out.
    int idx[3], n = 0;
    if (low) idx[n++] = 0;
    if (high) idx[n++] = 1;
    idx[n++] = 2;
    double a[3][4] = {};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a[i][j] = m[idx[i]][idx[j]];
        a[i][n] = r[idx[i]];
    }
    // Gaussian elimination with partial pivoting.
    for (int col = 0; col < n; ++col) {
        int piv = col;
        for (int i = col + 1; i < n; ++i) {
            if (std::fabs(a[i][col]) > std::fabs(a[piv][col])) piv = i;
        }
        if (std::fabs(a[piv][col]) < 1e-300) return {};
        for (int j = 0; j <= n; ++j) std::swap(a[col][j], a[piv][j]);
        for (int i = 0; i < n; ++i) {
            if (i == col) continue;
            const double f = a[i][col] / a[col][col];
            for (int j = col; j <= n; ++j) a[i][j] -= f * a[col][j];
        }
    }
    double x[3] = {};
    for (int i = 0; i < n; ++i) x[idx[i]] = a[i][n] / a[i][i];
    SideFit s;
    s.al = x[0];
    s.ah = x[1];
    s.g = x[2];
    s.residual = 0;
    for (const FocusPoint& p : pts) {
        const double d2 = (p.position - c) * (p.position - c);
        const double model = s.g + (p.position < c ? s.al : s.ah) * d2;
        const double e = p.hfd * p.hfd - model;
        s.residual += e * e / std::max(p.hfd * p.hfd, 1e-9);
    }
    return s;
}

}  // namespace

double VCurve::hfd_at(double position) const {
    const double slope = position < best_position ? slope_low : slope_high;
    const double d = (position - best_position) * slope;
    return std::sqrt(best_hfd * best_hfd + d * d);
}

VCurve fit_vcurve(const std::vector<FocusPoint>& points) {
    VCurve v;
    std::vector<FocusPoint> pts;
    for (const FocusPoint& p : points) {
        if (std::isfinite(p.position) && std::isfinite(p.hfd) && p.hfd > 0) pts.push_back(p);
    }
    if (static_cast<int>(pts.size()) < kVCurveMinPoints) return v;
    std::stable_sort(pts.begin(), pts.end(),
                     [](const FocusPoint& a, const FocusPoint& b) { return a.position < b.position; });
    const double first = pts.front().position, last = pts.back().position;
    if (!(last > first)) return v;

    // A curve that hardly changes has no bottom to find.
    const auto [lo, hi] = std::minmax_element(pts.begin(), pts.end(),
                                              [](const FocusPoint& a, const FocusPoint& b) { return a.hfd < b.hfd; });
    if (hi->hfd < 1.15 * lo->hfd) {
        v.status = VCurveStatus::NoV;
        return v;
    }
    // The smallest star measured at an end: the bottom lies beyond it.
    if (lo == pts.begin() || lo == pts.end() - 1) {
        v.status = VCurveStatus::MinimumAtEdge;
        v.edge = lo == pts.begin() ? -1 : 1;
        return v;
    }

    // The bottom: the best of a fine grid over the points' span, then refined
    // by golden-section search in the grid step around it.
    constexpr int kGrid = 400;
    const double step = (last - first) / kGrid;
    double best_c = first;
    double best_r = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= kGrid; ++i) {
        const double c = first + i * step;
        const double r = fit_at(pts, c).residual;
        if (r < best_r) {
            best_r = r;
            best_c = c;
        }
    }
    double a = std::max(first, best_c - step), b = std::min(last, best_c + step);
    const double phi = (std::sqrt(5.0) - 1) / 2;
    double c1 = b - phi * (b - a), c2 = a + phi * (b - a);
    double r1 = fit_at(pts, c1).residual, r2 = fit_at(pts, c2).residual;
    for (int k = 0; k < 60; ++k) {
        if (r1 < r2) {
            b = c2;
            c2 = c1;
            r2 = r1;
            c1 = b - phi * (b - a);
            r1 = fit_at(pts, c1).residual;
        } else {
            a = c1;
            c1 = c2;
            r1 = r2;
            c2 = a + phi * (b - a);
            r2 = fit_at(pts, c2).residual;
        }
    }
    const double refined = 0.5 * (a + b);
    v.best_position = fit_at(pts, refined).residual <= best_r ? refined : best_c;
    const SideFit s = fit_at(pts, v.best_position);

    int below = 0, above = 0;
    for (const FocusPoint& p : pts) (p.position < v.best_position ? below : above) += 1;
    if (below < 2 || above < 2) {
        v.status = VCurveStatus::MinimumAtEdge;
        v.edge = below < 2 ? -1 : 1;
        return v;
    }
    // Each side must rise clearly (a tenth) above the bottom at its far end;
    // a side that does not needs points further out.
    const double rise_low = s.al * (first - v.best_position) * (first - v.best_position);
    const double rise_high = s.ah * (last - v.best_position) * (last - v.best_position);
    const double enough = 0.21 * std::max(s.g, 1e-9);
    const bool low_rises = s.al > 0 && rise_low >= enough;
    const bool high_rises = s.ah > 0 && rise_high >= enough;
    if (!low_rises && !high_rises) {
        v.status = VCurveStatus::NoV;
        return v;
    }
    if (!low_rises || !high_rises) {
        v.status = VCurveStatus::MinimumAtEdge;
        v.edge = low_rises ? 1 : -1;
        return v;
    }
    v.status = VCurveStatus::Fitted;
    v.best_hfd = std::sqrt(std::max(0.0, s.g));
    v.slope_low = std::sqrt(s.al);
    v.slope_high = std::sqrt(s.ah);
    return v;
}

const char* vcurve_text(VCurveStatus status, int edge) {
    switch (status) {
    case VCurveStatus::Fitted: return nullptr;
    case VCurveStatus::TooFewPoints: return kVCurveTooFew;
    case VCurveStatus::MinimumAtEdge: return edge < 0 ? kVCurveEdgeLow : kVCurveEdgeHigh;
    case VCurveStatus::NoV: return kVCurveNoV;
    }
    return kVCurveTooFew;
}
