// The focus assistant's graph: the star sizes of the frames so far with the
// best marked, or an autofocus run's V-curve with its fit and best position.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/focus_assistant.h"
#include "platform/night_vision.h"

namespace {

struct Colours {
    platform::Color background, axes, text, hfd, fwhm_x, fwhm_y, best, fit;
};

// Day colours, and for night vision dim reds on black (the desktop turns
// every colour red; these keep the lines apart by brightness).
Colours colours() {
    if (platform::night_vision()) {
        return {{0, 0, 0}, {90, 0, 0}, {160, 0, 0}, {255, 0, 0}, {150, 0, 0}, {110, 0, 0}, {255, 60, 60}, {200, 0, 0}};
    }
    return {{255, 255, 255}, {96, 96, 96}, {0, 0, 0}, {0, 0, 200}, {0, 150, 0}, {220, 120, 0}, {200, 0, 0}, {120, 0, 160}};
}

std::string fixed(double v, int places) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    return buf;
}

// Maps values to the plot's pixels.
struct Scale {
    platform::Rect area;
    double x0, x1, y0, y1;
    int X(double x) const {
        return area.left + static_cast<int>(std::lround((x - x0) / (x1 - x0) * (area.right - area.left)));
    }
    int Y(double y) const {
        return area.bottom - static_cast<int>(std::lround((y - y0) / (y1 - y0) * (area.bottom - area.top)));
    }
};

void mark(platform::DC& dc, int x, int y, int half) {
    dc.MoveTo(x - half, y - half);
    dc.LineTo(x + half, y - half);
    dc.LineTo(x + half, y + half);
    dc.LineTo(x - half, y + half);
    dc.LineTo(x - half, y - half);
}

void frame_axes(platform::DC& dc, const platform::Rect& r, const Scale& s, const Colours& c, const std::string& title,
                const std::string& x_label) {
    dc.FillRect(r, c.background);
    dc.SelectPen(c.axes, 1);
    dc.MoveTo(s.area.left, s.area.top);
    dc.LineTo(s.area.left, s.area.bottom);
    dc.LineTo(s.area.right, s.area.bottom);
    dc.SetTextColor(c.text);
    dc.DrawText(title, {r.left + 4, r.top + 2, r.right - 4, r.top + 16}, platform::TextAlign::Center);
    dc.DrawText(fixed(s.y1, 1), {r.left + 2, s.area.top - 6, s.area.left - 4, s.area.top + 8}, platform::TextAlign::Right);
    dc.DrawText(fixed(s.y0, 1), {r.left + 2, s.area.bottom - 8, s.area.left - 4, s.area.bottom + 6},
                platform::TextAlign::Right);
    dc.DrawText(x_label, {s.area.left, s.area.bottom + 2, s.area.right, s.area.bottom + 16}, platform::TextAlign::Center);
}

}  // namespace

void TFocusAssistant::PaintGraph(platform::DC& dc) {
    const platform::Rect r = GraphRect();
    const Colours c = colours();
    Scale s{{r.left + 40, r.top + 20, r.right - 10, r.bottom - 20}, 0, 1, 0, 1};

    if (has_curve_) {
        // The V-curve: HFD against position, the fit and the best position.
        if (curve_points_.empty()) {
            frame_axes(dc, r, s, c, "V-curve: HFD (px) against focuser travel (ms)", "");
            return;
        }
        double lo = curve_points_.front().position, hi = lo, top = 0;
        for (const FocusPoint& p : curve_points_) {
            lo = std::min(lo, p.position);
            hi = std::max(hi, p.position);
            top = std::max(top, p.hfd);
        }
        if (hi <= lo) hi = lo + 1;
        s.x0 = lo - 0.05 * (hi - lo);
        s.x1 = hi + 0.05 * (hi - lo);
        s.y1 = std::max(1.0, top * 1.1);
        frame_axes(dc, r, s, c, "V-curve: HFD (px) against focuser travel (ms)",
                   fixed(lo, 0) + " ms ... " + fixed(hi, 0) + " ms");
        if (curve_.status == VCurveStatus::Fitted) {
            std::vector<platform::Point> line;
            for (int i = 0; i <= 100; ++i) {
                const double x = s.x0 + (s.x1 - s.x0) * i / 100.0;
                line.push_back({s.X(x), s.Y(std::min(curve_.hfd_at(x), s.y1))});
            }
            dc.SelectPen(c.fit, 1);
            dc.Polyline(line);
            dc.SelectPen(c.best, 1);
            const int bx = s.X(curve_.best_position);
            dc.MoveTo(bx, s.area.top);
            dc.LineTo(bx, s.area.bottom);
            dc.SetTextColor(c.best);
            std::string best = "best " + fixed(curve_.best_position, 0) + " ms, fit " + fixed(curve_.best_hfd, 2) + " px";
            if (curve_done_) best += ", measured " + fixed(curve_final_hfd_, 2) + " px";
            dc.DrawText(best, {s.area.left + 4, s.area.top, s.area.right, s.area.top + 14}, platform::TextAlign::Left);
        }
        dc.SelectPen(c.hfd, 2);
        for (const FocusPoint& p : curve_points_) mark(dc, s.X(p.position), s.Y(p.hfd), 2);
        return;
    }

    // The history: HFD and the two FWHM of each frame, the best HFD marked.
    double top = 0;
    for (const FocusReading& h : history_) top = std::max({top, h.hfd, h.fwhm_x, h.fwhm_y});
    s.x1 = std::max<double>(1, static_cast<double>(history_.size()) - 1);
    s.y1 = std::max(1.0, top * 1.1);
    frame_axes(dc, r, s, c, "Star size (px) of each focus frame", std::to_string(history_.size()) + " frames");
    const auto series = [&](double FocusReading::*field, platform::Color colour, int width) {
        std::vector<platform::Point> line;
        dc.SelectPen(colour, width);
        for (std::size_t i = 0; i < history_.size(); ++i) {
            if (history_[i].status != StarSizeStatus::Measured) {
                // A frame without a star breaks the line.
                dc.Polyline(line);
                line.clear();
                continue;
            }
            line.push_back({s.X(static_cast<double>(i)), s.Y(history_[i].*field)});
        }
        if (line.size() == 1) mark(dc, line[0].x, line[0].y, 1);
        dc.Polyline(line);
    };
    series(&FocusReading::fwhm_x, c.fwhm_x, 1);
    series(&FocusReading::fwhm_y, c.fwhm_y, 1);
    series(&FocusReading::hfd, c.hfd, 2);
    // The legend.
    const int ly = s.area.top + 2;
    dc.SetTextColor(c.hfd);
    dc.DrawText("HFD", {s.area.right - 150, ly, s.area.right - 100, ly + 14}, platform::TextAlign::Left);
    dc.SetTextColor(c.fwhm_x);
    dc.DrawText("FWHM x", {s.area.right - 100, ly, s.area.right - 50, ly + 14}, platform::TextAlign::Left);
    dc.SetTextColor(c.fwhm_y);
    dc.DrawText("FWHM y", {s.area.right - 50, ly, s.area.right, ly + 14}, platform::TextAlign::Left);
    if (best_ >= 0) {
        const FocusReading& b = history_[static_cast<std::size_t>(best_)];
        const int bx = s.X(best_), by = s.Y(b.hfd);
        dc.SelectPen(c.best, 2);
        mark(dc, bx, by, 4);
        dc.SetTextColor(c.best);
        dc.DrawText("best " + fixed(b.hfd, 2), {s.area.left + 4, s.area.top + 2, s.area.left + 120, s.area.top + 16},
                    platform::TextAlign::Left);
    }
}
