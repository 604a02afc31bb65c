/*
 * Lays out and draws a Plot. layout derives a Frame from the plot's data and margins: the outer
 * area, the inner data rectangle, and each axis' range and grid step. Frame::px and Frame::py then
 * map data values to pixels. draw paints in layers, later ones over earlier: background, grid,
 * zero line, bars, marks, series lines then points, the best marker, frame, second scale, header
 * and labels. The theme follows night vision, and format_number produces the text for grid
 * figures, header figures and the summary.
 */
#include "plot/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/night_vision.h"

namespace plot {

using platform::Color;
using platform::Rect;

namespace {

constexpr int kLine = 15;          // a text line's height
constexpr int kCharWidth = 7;      // a character's width, for placing legend items
constexpr int kLeftMargin = 46;    // the y axis' figures
constexpr int kRightMargin = 10;
constexpr int kRightAxisMargin = 46;           // the second scale's figures
// 34 pixels. layout adds one more kLine when the figures need a line of their own.
constexpr int kTopMargin = 2 * kLine + 4;      // title and figures, then the legend
// 32 pixels.
constexpr int kBottomMargin = 2 * kLine + 2;   // the x axis' figures, then its label

bool finite(double v) { return std::isfinite(v); }

// A generous width of a text in the plot's font: capitals are wider than
// the average character and blanks and stops narrower, so that legend items
// such as "FWHM x" are not cut short. A UTF-8 character counts once.
int text_width(const std::string& s) {
    int w = 0;
    for (const unsigned char c : s) {
        // UTF-8 continuation bytes (0x80 to 0xBF) are skipped, so a character is counted by its
        // lead byte only. "FWHM x" gives 4×10 + 4 + 7 = 51.
        if (c >= 0x80 && c < 0xC0) continue;
        if (c >= 'A' && c <= 'Z')
            w += kCharWidth + 3;
        else if (c == ' ' || c == '.' || c == ',' || c == ':' || c == 'i' || c == 'l')
            w += kCharWidth - 3;
        else
            w += kCharWidth;
    }
    return w;
}

std::string figures_text(const Plot& p) {
    std::string figures;
    for (const Stat& s : p.stats) {
        // Stats are joined by three spaces, as in "RMS RA 0.123 px   RMS Dec 0.200 px". A value
        // that is not a number shows as "-".
        if (!figures.empty()) figures += "   ";
        figures += s.name + " " + format_number(s.value, s.decimals);
        if (!s.unit.empty()) figures += " " + s.unit;
    }
    return figures;
}

// Whether the figures need a line of their own below the title.
bool figures_own_line(const Plot& p, const Rect& area) {
    const std::string f = figures_text(p);
    // A second line is needed when the title, a 12-pixel gap, the figures and a 12-pixel margin
    // together exceed the area's width.
    return !f.empty() && text_width(p.title) + 12 + text_width(f) + 12 > area.width();
}

// A factor that is zero, negative or not finite means no second scale.
bool has_y2(const Plot& p) { return p.y2.factor > 0 && finite(p.y2.factor); }

// A grid step of 1, 2 or 5 times a power of ten that splits `span` into about `parts`.
double nice_step(double span, int parts) {
    // Span 7 in 3 parts: raw 2.33, mag 1, f 2.33 rounds up to 5, so the step is 5. Span 0.9 in 4
    // parts: raw 0.225, so the step is 0.5. A span that is not positive or not finite gives 1.
    if (!(span > 0) || !finite(span)) return 1;
    const double raw = span / std::max(1, parts);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    const double m = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return m * mag;
}

int step_decimals(double step) {
    if (!(step > 0)) return 0;
    // Step 0.5 gives ceil(0.301) = 1 decimal, and step 5 gives 0. The 1e-9 keeps a step such as
    // 0.1 at one decimal when log10 lands a hair above a whole number.
    const int d = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return std::clamp(d, 0, 6);
}

struct Extent {
    // Starts inverted, so empty() holds until the first finite add().
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        if (!finite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return lo > hi; }
};

// The range of an axis: fixed, or the extent widened to whole grid steps.
void axis_range(const Axis& a, Extent e, bool symmetric, double pad, int parts, double& lo, double& hi,
                double& step) {
    // A fixed range is used only when both ends are finite and max exceeds min. Otherwise the data
    // decides.
    if (a.fixed && finite(a.min) && finite(a.max) && a.max > a.min) {
        lo = a.min;
        hi = a.max;
        step = nice_step(hi - lo, parts);
        return;
    }
    // No data at all falls back to 0 to 1.
    if (e.empty()) {
        e.lo = 0;
        e.hi = 1;
    }
    if (symmetric) {
        const double m = std::max(std::fabs(e.lo), std::fabs(e.hi));
        e.lo = -m;
        e.hi = m;
    }
    // Degenerate data is widened by 10% of |lo|, at least 0.5. All values at 3 give 2.5 to 3.5.
    if (e.hi - e.lo < 1e-12) {
        const double widen = std::max(std::fabs(e.lo) * 0.1, 0.5);
        e.lo -= widen;
        e.hi += widen;
    } else if (a.fit_data) {
        const double room = (e.hi - e.lo) * 0.1;
        e.lo -= room;
        e.hi += room;
    } else if (pad > 0) {
        // Room between the data and the frame, so a line along the edge shows.
        const double room = (e.hi - e.lo) * pad;
        // An end lying exactly on zero stays put, so data starting at 0 keeps its axis starting at
        // 0.
        if (e.lo != 0) e.lo -= room;
        if (e.hi != 0) e.hi += room;
    }
    step = nice_step(e.hi - e.lo, parts);
    if (a.fit_data) {
        lo = e.lo;
        hi = e.hi;
        return;
    }
    // Ends are snapped outward to whole steps: -0.3 to 2.2 with step 1 becomes -1 to 3. The 1e-9
    // stops a value already on a step from moving out one more.
    lo = std::floor(e.lo / step + 1e-9) * step;
    hi = std::ceil(e.hi / step - 1e-9) * step;
    if (hi <= lo) hi = lo + step;
}

void dashed_vline(platform::DC& dc, int x, int top, int bottom, int on, int off) {
    // The last dash is cut off at bottom.
    for (int y = top; y < bottom; y += on + off) {
        dc.MoveTo(x, y);
        dc.LineTo(x, std::min(y + on, bottom));
    }
}

// The row of the zero line, or the bottom row when zero is not shown.
int zero_row(const Frame& f) {
    // Zero's row is used only when zero lies within the y range.
    if (f.y_min <= 0 && f.y_max >= 0) return f.py(0);
    return f.inner.bottom - 1;
}

// Height of a bar of `value` when `full` reaches the plot's edge.
int scaled_bar(const Frame& f, double full, double value) {
    // room runs from the zero row to the top for positive values, or to the bottom for negative
    // ones. Room 100, full 200 and value -50 give frac 0.25, so h is -25. Values beyond full are
    // capped at the edge.
    if (!finite(value) || value == 0) return 0;
    const int zero = zero_row(f);
    const int room = value > 0 ? zero - f.inner.top : f.inner.bottom - 1 - zero;
    if (room <= 0) return 0;
    const double frac = std::min(1.0, std::fabs(value) / full);
    const int h = static_cast<int>(std::lround(frac * room));
    return value > 0 ? h : -h;
}

Color mark_colour(const Theme& t, MarkKind k) {
    switch (k) {
    case MarkKind::Lost: return t.lost;
    case MarkKind::Glitch: return t.glitch;
    // Other falls through to the colour after the switch.
    case MarkKind::Other: break;
    }
    return t.other;
}

const char* mark_name(MarkKind k) {
    switch (k) {
    case MarkKind::Lost: return "lost";
    case MarkKind::Glitch: return "glitch";
    // Other falls through to the name after the switch.
    case MarkKind::Other: break;
    }
    return "mark";
}

// Lost marks are dashed, glitch marks dotted and others solid, so that they
// are told apart by shape as well as by colour.
void mark_line(platform::DC& dc, MarkKind k, int x, int top, int bottom) {
    switch (k) {
    case MarkKind::Lost: dashed_vline(dc, x, top, bottom, 4, 3); return;
    case MarkKind::Glitch: dashed_vline(dc, x, top, bottom, 1, 2); return;
    case MarkKind::Other: break;
    }
    dc.MoveTo(x, top);
    dc.LineTo(x, bottom);
}

void draw_grid(platform::DC& dc, const Frame& f, const Theme& t) {
    const Rect& in = f.inner;
    dc.SetTextColor(t.text);
    dc.SelectPen(t.grid, 1);
    // Lines start at the first multiple of the step at or after x_min. The 1000-line cap bounds
    // the loop, and each figure is centred in an 80-pixel box under its line.
    if (f.x_step > 0) {
        const int dec = step_decimals(f.x_step);
        const double first = std::ceil(f.x_min / f.x_step - 1e-9) * f.x_step;
        for (int i = 0; i < 1000; ++i) {
            const double v = first + i * f.x_step;
            if (v > f.x_max + f.x_step * 1e-9) break;
            const int x = f.px(v);
            dc.MoveTo(x, in.top);
            dc.LineTo(x, in.bottom);
            dc.DrawText(format_number(v, dec), Rect{x - 40, in.bottom + 2, x + 40, in.bottom + 2 + kLine},
                        platform::TextAlign::Center);
        }
    }
    if (f.y_step > 0) {
        const int dec = step_decimals(f.y_step);
        const double first = std::ceil(f.y_min / f.y_step - 1e-9) * f.y_step;
        for (int i = 0; i < 1000; ++i) {
            const double v = first + i * f.y_step;
            if (v > f.y_max + f.y_step * 1e-9) break;
            const int y = f.py(v);
            dc.MoveTo(in.left, y);
            dc.LineTo(in.right, y);
            // y figures are right-aligned in the left margin, 4 pixels short of the frame.
            dc.DrawText(format_number(v, dec), Rect{f.area.left, y - kLine / 2, in.left - 4, y - kLine / 2 + kLine},
                        platform::TextAlign::Right);
        }
    }
}

// The second scale: ticks and figures on the right edge in its own units.
void draw_y2(platform::DC& dc, const Plot& p, const Frame& f, const Theme& t) {
    if (!has_y2(p)) return;
    const Rect& in = f.inner;
    // The second scale's range is the first's times the factor, and each tick is placed by
    // dividing its value back. With y from -2 to 2 px and a factor of 1.5, the scale reads -3 to
    // 3.
    const double lo = f.y_min * p.y2.factor, hi = f.y_max * p.y2.factor;
    // Roughly one tick per 25 pixels of height, and at least 3 parts.
    const double step = nice_step(hi - lo, std::max(3, in.height() / 25));
    const int dec = step_decimals(step);
    dc.SelectPen(t.frame, 1);
    dc.SetTextColor(t.text);
    const double first = std::ceil(lo / step - 1e-9) * step;
    for (int i = 0; i < 1000; ++i) {
        const double v = first + i * step;
        if (v > hi + step * 1e-9) break;
        const int y = f.py(v / p.y2.factor);
        dc.MoveTo(in.right, y);
        dc.LineTo(in.right + 4, y);
        dc.DrawText(format_number(v, dec), Rect{in.right + 6, y - kLine / 2, f.area.right, y - kLine / 2 + kLine});
    }
    if (!p.y2.label.empty()) {
        dc.DrawText(p.y2.label, Rect{in.left + 4, in.top + 2, in.right - 4, in.top + 2 + kLine},
                    platform::TextAlign::Right);
    }
}

// The bars of every series, each column keeping its series' largest bar.
void draw_bars(platform::DC& dc, const Plot& p, const Frame& f, const Theme& t) {
    const Rect& in = f.inner;
    // column and used are sized once and cleared for each series in turn.
    const int n = static_cast<int>(p.bars.size());
    if (n == 0 || in.width() <= 0) return;
    const int zero = zero_row(f);
    std::vector<double> column(static_cast<std::size_t>(in.width()));
    std::vector<char> used(column.size());
    for (int k = 0; k < n; ++k) {
        const BarSeries& b = p.bars[static_cast<std::size_t>(k)];
        if (b.bars.empty()) continue;
        // Bars as wide as their spacing allows, shared by the series.
        const int spacing = in.width() / std::max<int>(1, static_cast<int>(b.bars.size()));
        const int w = std::clamp(spacing / (n + 1), 1, 3);
        // Shifts each series sideways so the series sit side by side around their x. With n=2 and
        // w=3 the offsets are -3 and 0.
        const int offset = k * w - (n * w) / 2;
        std::fill(column.begin(), column.end(), 0.0);
        std::fill(used.begin(), used.end(), 0);
        for (const Bar& bar : b.bars) {
            if (!finite(bar.x) || !finite(bar.value) || bar.x < f.x_min || bar.x > f.x_max) continue;
            const int c = std::clamp(f.px(bar.x) - in.left, 0, in.width() - 1);
            auto& slot = column[static_cast<std::size_t>(c)];
            // A column keeps the bar of largest magnitude. used tells an empty column from a bar
            // of value 0.
            if (!used[static_cast<std::size_t>(c)] || std::fabs(bar.value) > std::fabs(slot)) slot = bar.value;
            used[static_cast<std::size_t>(c)] = 1;
        }
        const Color colour = t.bars[static_cast<std::size_t>(k) % t.bars.size()];
        const double full = bar_full_scale(b);
        for (int c = 0; c < in.width(); ++c) {
            const double v = column[static_cast<std::size_t>(c)];
            if (!used[static_cast<std::size_t>(c)]) continue;
            const int h = scaled_bar(f, full, v);
            if (h == 0) continue;
            const int left = std::clamp(in.left + c + offset, in.left, in.right - 1);
            const int right = std::min(left + w, static_cast<int>(in.right));
            // Positive bars end on the zero row, and negative ones start one row below it.
            const Rect r = h > 0 ? Rect{left, zero - h, right, zero} : Rect{left, zero + 1, right, zero + 1 - h};
            dc.FillRect(r, colour);
        }
    }
}

void draw_marks(platform::DC& dc, const Plot& p, const Frame& f, const Theme& t) {
    const Rect& in = f.inner;
    if (p.marks.empty() || in.width() <= 0) return;
    // One mark of a kind per column.
    for (MarkKind k : {MarkKind::Other, MarkKind::Glitch, MarkKind::Lost}) {
        std::vector<char> done(static_cast<std::size_t>(in.width()));
        bool pen = false;
        for (const Mark& m : p.marks) {
            if (m.kind != k || !finite(m.x) || m.x < f.x_min || m.x > f.x_max) continue;
            const int c = std::clamp(f.px(m.x) - in.left, 0, in.width() - 1);
            if (done[static_cast<std::size_t>(c)]) continue;
            done[static_cast<std::size_t>(c)] = 1;
            // The pen is selected only once per kind, at its first drawn mark.
            if (!pen) dc.SelectPen(mark_colour(t, k), 1);
            pen = true;
            mark_line(dc, k, in.left + c, in.top, in.bottom);
        }
    }
}

// A series' points as pixels, at most four per column (first, lowest,
// highest, last), so an hour of points draws as fast as a minute's.
std::vector<platform::Point> series_pixels(const Series& s, const Frame& f) {
    std::vector<platform::Point> out;
    const Rect& in = f.inner;
    // The minimum int marks that no column has been started yet.
    int col = std::numeric_limits<int>::min();
    int first = 0, lo = 0, hi = 0, last = 0;
    auto flush = [&] {
        if (col == std::numeric_limits<int>::min()) return;
        out.push_back({col, first});
        // Duplicate rows are skipped, so a column with a single point gives one pixel.
        if (lo != first && lo != last) out.push_back({col, lo});
        if (hi != first && hi != last && hi != lo) out.push_back({col, hi});
        if (last != first) out.push_back({col, last});
    };
    for (const XY& pt : s.points) {
        if (!finite(pt.x) || !finite(pt.y) || pt.x < f.x_min || pt.x > f.x_max) continue;
        const int x = f.px(pt.x);
        const int y = std::clamp(f.py(pt.y), static_cast<int>(in.top), in.bottom - 1);
        // Only consecutive points in the same column are merged into one run.
        if (x != col) {
            flush();
            col = x;
            first = lo = hi = last = y;
        } else {
            // Rows grow downwards: the lowest value is the largest row.
            lo = std::max(lo, y);
            hi = std::min(hi, y);
            last = y;
        }
    }
    flush();
    return out;
}

// A polyline in dashes of `on` pixels with gaps of half that, the pattern
// running on along the whole line.
void dashed_polyline(platform::DC& dc, const std::vector<platform::Point>& pts, int on) {
    // on 6 gives off 3, and on 3 gives off 2.
    const double off = std::max(2, on / 2);
    double phase = 0;   // distance into the current on+off period
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const double x0 = pts[i - 1].x, y0 = pts[i - 1].y;
        const double dx = pts[i].x - x0, dy = pts[i].y - y0;
        const double len = std::hypot(dx, dy);
        double at = 0;
        while (at < len) {
            // phase carries over from one segment to the next, so the pattern runs unbroken
            // through the vertices. Take on 6 and off 3 on a segment of length 10: draw 0 to 6,
            // gap 6 to 9, draw 9 to 10, and the next segment goes on at phase 1.
            const bool drawing = phase < on;
            // Each piece ends at the segment's end or at the end of the current dash or gap,
            // whichever comes first.
            const double piece = std::min(len - at, drawing ? on - phase : on + off - phase);
            if (drawing) {
                dc.MoveTo(static_cast<int>(std::lround(x0 + dx * at / len)), static_cast<int>(std::lround(y0 + dy * at / len)));
                const double end = at + piece;
                dc.LineTo(static_cast<int>(std::lround(x0 + dx * end / len)), static_cast<int>(std::lround(y0 + dy * end / len)));
            }
            at += piece;
            phase += piece;
            if (phase >= on + off) phase = 0;
        }
    }
}

// The lines of every series first, then the points over them: a point is a
// square wider than its series' line, kept whole inside the plot.
void draw_series(platform::DC& dc, const Plot& p, const Frame& f, const Theme& t) {
    std::vector<std::vector<platform::Point>> pixels;
    // The pixels are computed once and serve both the lines and the points.
    for (const Series& s : p.series) pixels.push_back(series_pixels(s, f));
    for (std::size_t k = 0; k < p.series.size(); ++k) {
        const Series& s = p.series[k];
        const std::vector<platform::Point>& px = pixels[k];
        // Any style except Points gets a line, and below, any style except Line gets squares.
        if (px.empty() || s.style == SeriesStyle::Points) continue;
        dc.SelectPen(t.series[k % t.series.size()], t.series_width[k % t.series_width.size()]);
        const int dash = t.series_dash[k % t.series_dash.size()];
        if (dash > 0 && px.size() > 1) {
            dashed_polyline(dc, px, dash);
        } else if (px.size() == 1) {
            dc.MoveTo(px[0].x, px[0].y);
            dc.LineTo(px[0].x + 1, px[0].y);
        } else {
            dc.Polyline(px);
            // The last point itself (a line leaves out its end).
            dc.LineTo(px.back().x + 1, px.back().y);
        }
    }
    const Rect& in = f.inner;
    for (std::size_t k = 0; k < p.series.size(); ++k) {
        const Series& s = p.series[k];
        if (s.style == SeriesStyle::Line) continue;
        const Color colour = t.series[k % t.series.size()];
        // A line width of 2 gives half 3, so a 7 by 7 square.
        const int half = std::max(2, t.series_width[k % t.series_width.size()] + 1);
        int last_x = std::numeric_limits<int>::min();
        for (const platform::Point& q : pixels[k]) {
            // One square per column, at that column's first pixel.
            if (q.x == last_x) continue;
            last_x = q.x;
            // The centre is moved inward so the whole square stays within the inner rectangle.
            const int x = std::max(in.left + half, std::min(q.x, in.right - 1 - half));
            const int y = std::max(in.top + half, std::min(q.y, in.bottom - 1 - half));
            dc.FillRect(Rect{x - half, y - half, x + half + 1, y + half + 1}, colour);
        }
    }
}

void draw_best(platform::DC& dc, const Plot& p, const Frame& f, const Theme& t) {
    if (!p.best || !finite(p.best->x) || !finite(p.best->y)) return;
    const int x = f.px(p.best->x);
    const int y = std::clamp(f.py(p.best->y), static_cast<int>(f.inner.top), f.inner.bottom - 1);
    // y is clamped into the plot, but a best point outside the inner columns is not drawn at all.
    if (x < f.inner.left || x >= f.inner.right) return;
    dc.SelectPen(t.best, 2);
    dc.Polyline({{x - 5, y - 5}, {x + 5, y - 5}, {x + 5, y + 5}, {x - 5, y + 5}, {x - 5, y - 5}});
    if (!p.best->label.empty()) {
        dc.SetTextColor(t.best);
        // The label goes on the side facing the centre. A marker in the right half has its label
        // to its left, right-aligned.
        const bool left = x > (f.inner.left + f.inner.right) / 2;
        const Rect r = left ? Rect{f.inner.left, y - kLine - 6, x - 8, y - 6}
                            : Rect{x + 8, y - kLine - 6, f.inner.right, y - 6};
        dc.DrawText(p.best->label, r, left ? platform::TextAlign::Right : platform::TextAlign::Left);
    }
}


// The title and figures on the first line, the legend on the second.
void draw_header(platform::DC& dc, const Plot& p, const Frame& f, const Theme& t) {
    const Rect& a = f.area;
    const int top = a.top + 2;
    dc.SetTextColor(t.text);
    dc.DrawText(p.title, Rect{a.left + 6, top, a.right - 4, top + kLine}, platform::TextAlign::Left);
    const std::string figures = figures_text(p);
    // The same test as in layout, so the header and the inner top agree on whether the figures
    // take a line.
    const bool own_line = figures_own_line(p, a);
    if (!figures.empty()) {
        if (own_line) {
            dc.DrawText(figures, Rect{a.left + 6, top + kLine, a.right - 6, top + 2 * kLine});
        } else {
            // The figures are right-aligned, but never start before the title's end plus 12
            // pixels.
            const int left = std::max(a.left + 6 + text_width(p.title) + 12, a.right - 6 - text_width(figures));
            dc.DrawText(figures, Rect{left, top, a.right - 6, top + kLine}, platform::TextAlign::Right);
        }
    }

    int x = a.left + 6;
    // The legend goes on the second line, or the third when the figures took the second.
    const int y = top + (own_line ? 2 : 1) * kLine + 1;
    const int mid = y + kLine / 2;
    for (std::size_t k = 0; k < p.series.size(); ++k) {
        const Color colour = t.series[k % t.series.size()];
        dc.SelectPen(colour, t.series_width[k % t.series_width.size()]);
        const int dash = t.series_dash[k % t.series_dash.size()];
        if (dash > 0) {
            // The dash is capped at 6 so the 16-pixel sample shows the pattern.
            dashed_polyline(dc, {{x, mid}, {x + 16, mid}}, std::min(dash, 6));
        } else {
            dc.MoveTo(x, mid);
            dc.LineTo(x + 14, mid);
        }
        dc.SetTextColor(colour);
        dc.DrawText(p.series[k].name, Rect{x + 18, y, x + 18 + text_width(p.series[k].name) + 4, y + kLine});
        x += 18 + text_width(p.series[k].name) + 12;
    }
    for (std::size_t k = 0; k < p.bars.size(); ++k) {
        const BarSeries& b = p.bars[k];
        const Color colour = t.bars[k % t.bars.size()];
        dc.FillRect(Rect{x, mid - 4, x + 8, mid + 4}, colour);
        std::string name = b.name;
        if (!b.unit.empty() && !b.bars.empty()) {
            // The bar's full scale is appended, as in "RA pulse (400 ms full)".
            name += " (" + format_number(bar_full_scale(b), 0) + " " + b.unit + " full)";
        }
        dc.SetTextColor(t.text);
        dc.DrawText(name, Rect{x + 12, y, x + 12 + text_width(name) + 4, y + kLine});
        x += 12 + text_width(name) + 12;
    }
    // The legend lists Lost, Glitch and Other, and only the kinds that occur.
    for (MarkKind k : {MarkKind::Lost, MarkKind::Glitch, MarkKind::Other}) {
        const bool present = std::any_of(p.marks.begin(), p.marks.end(), [k](const Mark& m) { return m.kind == k; });
        if (!present) continue;
        dc.SelectPen(mark_colour(t, k), 1);
        mark_line(dc, k, x + 4, y + 1, y + kLine - 1);
        dc.SetTextColor(mark_colour(t, k));
        const std::string name = mark_name(k);
        dc.DrawText(name, Rect{x + 10, y, x + 10 + text_width(name) + 4, y + kLine});
        x += 10 + text_width(name) + 12;
    }
    if (p.best) {
        dc.SelectPen(t.best, 2);
        dc.Polyline({{x, mid - 4}, {x + 8, mid - 4}, {x + 8, mid + 4}, {x, mid + 4}, {x, mid - 4}});
        dc.SetTextColor(t.best);
        dc.DrawText("best", Rect{x + 12, y, x + 12 + text_width("best") + 4, y + kLine});
    }
}

}  // namespace

std::string format_number(double v, int decimals) {
    if (!finite(v)) return "-";
    // Decimals are held to 0 to 9, and values that are not finite give "-".
    decimals = std::clamp(decimals, 0, 9);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // "-0.00" is written without its sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

Theme day_theme() {
    Theme t;
    t.background = {255, 255, 255};
    t.frame = {0, 0, 0};
    t.grid = {220, 220, 220};
    t.zero = {128, 128, 128};
    t.text = {0, 0, 0};
    t.series = {Color{0, 70, 220}, Color{210, 30, 30}, Color{0, 140, 60}, Color{150, 60, 170}};
    t.series_width = {2, 2, 2, 2};
    t.bars = {Color{150, 180, 245}, Color{245, 165, 165}, Color{160, 215, 175}, Color{210, 180, 220}};
    t.lost = {230, 120, 0};
    t.glitch = {120, 120, 120};
    t.other = {0, 0, 0};
    t.best = {0, 150, 0};
    return t;
}

Theme night_theme() {
    // Greys, which night vision shows as reds of the same brightness: the
    // series brightest, the bars and marks in between, the grid faint.
    auto grey = [](std::uint8_t v) { return Color{v, v, v}; };
    Theme t;
    t.background = grey(0);
    t.frame = grey(150);
    t.grid = grey(45);
    t.zero = grey(100);
    t.text = grey(200);
    t.series = {grey(255), grey(175), grey(210), grey(140)};
    t.series_width = {2, 2, 2, 2};
    // The second and fourth series are dashed, so greys of close brightness can still be told
    // apart.
    t.series_dash = {0, 6, 0, 3};
    t.bars = {grey(95), grey(70), grey(95), grey(70)};
    t.lost = grey(185);
    t.glitch = grey(135);
    t.other = grey(185);
    t.best = grey(255);
    return t;
}

// Chosen at each call, so a switch of night vision applies at the next draw.
Theme current_theme() { return platform::night_vision() ? night_theme() : day_theme(); }

namespace {
// Where v lies between lo and hi as a fraction, held within a few spans of
// the range so that far-off values still give pixels that fit an int.
double fraction(double v, double lo, double hi) {
    // Clamped to -4 to 5 spans, so 1e300 on a 0 to 10 axis gives 5. A zero span gives an infinite
    // or undefined fraction, which becomes 0.
    const double f = (v - lo) / (hi - lo);
    return std::isfinite(f) ? std::clamp(f, -4.0, 5.0) : 0.0;
}
}  // namespace

int Frame::px(double x) const {
    // Width minus one, so x_max maps to the last column, inner.right - 1.
    const double w = std::max(0, inner.width() - 1);
    return inner.left + static_cast<int>(std::lround(fraction(x, x_min, x_max) * w));
}

int Frame::py(double y) const {
    const double h = std::max(0, inner.height() - 1);
    // Rows grow downward, so y_max maps to inner.top and y_min to the bottom row.
    return inner.bottom - 1 - static_cast<int>(std::lround(fraction(y, y_min, y_max) * h));
}

Frame layout(const Plot& p, const Rect& area) {
    Frame f;
    f.area = area;
    f.inner = Rect{area.left + kLeftMargin, area.top + kTopMargin + (figures_own_line(p, area) ? kLine : 0),
                   area.right - (has_y2(p) ? kRightAxisMargin : kRightMargin), area.bottom - kBottomMargin};
    // The inner rectangle keeps at least one pixel each way, however small the area.
    if (f.inner.right <= f.inner.left) f.inner.right = f.inner.left + 1;
    if (f.inner.bottom <= f.inner.top) f.inner.bottom = f.inner.top + 1;

    Extent ex, ey;
    for (const Series& s : p.series) {
        for (const XY& pt : s.points) {
            if (!finite(pt.x) || !finite(pt.y)) continue;
            ex.add(pt.x);
            // With a fixed x range, y fits only the points inside it, so the scale follows the
            // shown window.
            if (!p.x.fixed || (pt.x >= p.x.min && pt.x <= p.x.max)) ey.add(pt.y);
        }
    }
    for (const BarSeries& b : p.bars) {
        for (const Bar& bar : b.bars) ex.add(bar.x);
    }
    // Any bar series puts zero in the y range, so bars always have a base.
    if (!p.bars.empty()) ey.add(0);
    for (const Mark& m : p.marks) ex.add(m.x);
    if (p.best) {
        ex.add(p.best->x);
        ey.add(p.best->y);
    }
    // About one grid step per 90 pixels of x and per 40 pixels of y, with at least 2 each.
    const int x_parts = std::max(2, f.inner.width() / 90);
    const int y_parts = std::max(2, f.inner.height() / 40);
    axis_range(p.x, ex, false, 0, x_parts, f.x_min, f.x_max, f.x_step);
    // Only y gets the 5% padding.
    axis_range(p.y, ey, p.y_symmetric, 0.05, y_parts, f.y_min, f.y_max, f.y_step);
    return f;
}

double bar_full_scale(const BarSeries& b) {
    // An explicit full scale is used when positive and finite. Otherwise the largest |value| sets
    // it, and 1 when there is none, so scaled_bar never divides by zero.
    if (b.full_scale > 0 && finite(b.full_scale)) return b.full_scale;
    double m = 0;
    for (const Bar& bar : b.bars) {
        if (finite(bar.value)) m = std::max(m, std::fabs(bar.value));
    }
    return m > 0 ? m : 1;
}

int bar_height(const Frame& f, const BarSeries& b, double value) { return scaled_bar(f, bar_full_scale(b), value); }

void draw(platform::DC& dc, const Rect& area, const Plot& p, const Theme& t) {
    // An empty area draws nothing.
    if (area.width() <= 0 || area.height() <= 0) return;
    const Frame f = layout(p, area);
    dc.FillRect(area, t.background);
    draw_grid(dc, f, t);
    // The zero line is drawn only when zero lies strictly inside the range.
    if (f.y_min < 0 && f.y_max > 0) {
        dc.SelectPen(t.zero, 1);
        dc.MoveTo(f.inner.left, f.py(0));
        dc.LineTo(f.inner.right, f.py(0));
    }
    draw_bars(dc, p, f, t);
    draw_marks(dc, p, f, t);
    draw_series(dc, p, f, t);
    draw_best(dc, p, f, t);
    // The frame around the data.
    const Rect& in = f.inner;
    dc.SelectPen(t.frame, 1);
    // The frame sits one pixel outside the inner rectangle, around the data rather than over it.
    dc.Polyline({{in.left - 1, in.top - 1}, {in.right, in.top - 1}, {in.right, in.bottom}, {in.left - 1, in.bottom},
                 {in.left - 1, in.top - 1}});
    // Drawn after the frame, so its ticks lie over it.
    draw_y2(dc, p, f, t);
    draw_header(dc, p, f, t);
    dc.SetTextColor(t.text);
    if (!p.x.label.empty()) {
        dc.DrawText(p.x.label, Rect{in.left, in.bottom + 2 + kLine, in.right, in.bottom + 2 + 2 * kLine},
                    platform::TextAlign::Right);
    }
    if (!p.y.label.empty()) {
        dc.DrawText(p.y.label, Rect{in.left + 4, in.top + 2, in.right - 4, in.top + 2 + kLine});
    }
    // The message shows when no series has points, even when bars or marks are present.
    const bool any = std::any_of(p.series.begin(), p.series.end(), [](const Series& s) { return !s.points.empty(); });
    if (!any && !p.message.empty()) {
        const int mid = (in.top + in.bottom) / 2;
        dc.DrawText(p.message, Rect{in.left, mid - kLine / 2, in.right, mid + kLine}, platform::TextAlign::Center);
    }
}

void draw(platform::DC& dc, const Rect& area, const Plot& p) { draw(dc, area, p, current_theme()); }

platform::PlotSummary summary(const Plot& p) {
    platform::PlotSummary s;
    s.title = p.title;
    for (const Series& series : p.series) {
        platform::PlotSeriesSummary one;
        one.name = series.name;
        one.points = static_cast<long>(series.points.size());
        if (!series.points.empty()) {
            one.has_last = true;
            one.last = series.points.back().y;
        }
        s.series.push_back(std::move(one));
    }
    // A value of 0.12345 at 3 decimals is reported as 0.123. A value that is not finite is
    // reported as NaN.
    for (const Stat& st : p.stats) {
        // Reported as shown, to the decimals on the screen.
        const double v = finite(st.value) ? std::strtod(format_number(st.value, st.decimals).c_str(), nullptr)
                                          : std::numeric_limits<double>::quiet_NaN();
        s.stats.push_back({st.name, v});
    }
    return s;
}

void report(const Plot& p) { platform::report_plot(summary(p)); }

}  // namespace plot
