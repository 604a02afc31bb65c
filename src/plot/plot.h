// Plots drawn through the platform's DC: a titled frame with axes and a grid,
// a few named series of (x, y) points, optional bars on a scale of their own
// (drawn from the zero line), vertical marks at chosen x, an optional "best"
// marker, a legend and a line of figures. The same plot draws in day colours
// or in night vision's reds, and reports itself once per change to a back end
// that keeps a transcript.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "platform/plot_event.h"
#include "platform/types.h"

namespace plot {

struct XY {
    double x = 0, y = 0;
};

enum class SeriesStyle {
    Line,        // the points joined
    Points,      // a square at each point, larger than the lines and drawn over them
    LinePoints,  // both
};

// A named series, in order of x. Its colour and width come from the theme by
// its place in Plot::series (the first four are told apart; later ones repeat).
struct Series {
    std::string name;
    std::vector<XY> points;
    SeriesStyle style = SeriesStyle::Line;
};

struct Bar {
    double x = 0;
    double value = 0;   // signed: up from the zero line when positive
};

// Bars on a scale of their own: a bar of |value| == full_scale reaches from
// the zero line to the edge of the plot on its side. Bars of several series
// at one x stand side by side.
struct BarSeries {
    std::string name;
    std::vector<Bar> bars;
    double full_scale = 0;   // 0: the largest |value| of the series' bars
    std::string unit;        // said in the legend, e.g. "ms"
};

enum class MarkKind { Lost, Glitch, Other };

// A vertical mark across the plot at x.
struct Mark {
    double x = 0;
    MarkKind kind = MarkKind::Other;
};

// A point singled out (the best focus, say): a ring with its label.
struct Best {
    double x = 0, y = 0;
    std::string label;
};

// A figure shown under the title ("RMS RA 0.31 px") and reported with the plot.
struct Stat {
    std::string name;
    double value = 0;
    int decimals = 2;
    std::string unit;
};

struct Axis {
    std::string label;
    // A fixed range; otherwise the range covers the data (with the zero line
    // when there are bars) and is widened to whole grid steps.
    bool fixed = false;
    double min = 0, max = 0;
    // An automatic range that hugs the data instead: its extent and a tenth
    // of it more on each side, so that points at the ends stand clear of the
    // frame; the grid steps lie inside it.
    bool fit_data = false;
};

// A second scale on the right: the left one's values times factor (pixels
// and arcseconds, say). Not drawn while factor is 0.
struct SecondAxis {
    std::string label;
    double factor = 0;
};

struct Plot {
    std::string title;
    Axis x, y;
    SecondAxis y2;
    bool y_symmetric = false;     // an automatic y range symmetric about zero
    std::vector<Series> series;
    std::vector<BarSeries> bars;
    std::vector<Mark> marks;
    std::optional<Best> best;
    std::vector<Stat> stats;
    std::string message;          // said in the middle when no series has a point
};

// The colours of a plot. Night vision's theme is in greys of well-separated
// brightness on black, which the platform shows as reds of that brightness.
struct Theme {
    platform::Color background, frame, grid, zero, text;
    std::array<platform::Color, 4> series;
    std::array<int, 4> series_width;
    // Dash length of each series' line: 0 solid, else that many pixels on and
    // half as many off (night vision tells series apart by shape too).
    std::array<int, 4> series_dash{};
    std::array<platform::Color, 4> bars;
    platform::Color lost, glitch, other, best;
};
Theme day_theme();
Theme night_theme();
// The theme of the moment: night vision's or the day's.
Theme current_theme();

// Where a plot goes inside the rectangle it is given, and its scales.
struct Frame {
    platform::Rect area;    // the whole plot
    platform::Rect inner;   // inside the axes: where the data is drawn
    double x_min = 0, x_max = 1, y_min = 0, y_max = 1;
    double x_step = 0, y_step = 0;   // grid steps
    // Pixel column of x and row of y (rounded; may lie outside inner, by at
    // most a few times its size however far off the value is).
    int px(double x) const;
    int py(double y) const;
};
Frame layout(const Plot& p, const platform::Rect& area);

// Height in pixels of a bar of `value` (signed: negative bars go down) on the
// series' scale inside the frame.
int bar_height(const Frame& f, const BarSeries& b, double value);
// A series' own full scale: full_scale, or its largest |value| (1 when none).
double bar_full_scale(const BarSeries& b);

// Draws the plot into `area` of dc.
void draw(platform::DC& dc, const platform::Rect& area, const Plot& p, const Theme& theme);
// Draws with the theme of the moment.
void draw(platform::DC& dc, const platform::Rect& area, const Plot& p);

// What the plot shows, as a back end reports it: the title, each series'
// name, number of points and last y, and the figures.
platform::PlotSummary summary(const Plot& p);
// Reports the plot as drawn (the transcript's `plot` event in script mode).
void report(const Plot& p);

// Keeps the reports to one per change of what a view shows: the view calls
// changed() when its data or settings change and painted() from its paint,
// which reports only the first paint after a change.
class Reporter {
public:
    void changed() { dirty_ = true; }
    void painted(const Plot& p) {
        if (!dirty_) return;
        dirty_ = false;
        report(p);
    }
private:
    bool dirty_ = true;
};

// The figure as the plot writes it: fixed decimals, no "-0".
std::string format_number(double v, int decimals);

}  // namespace plot
