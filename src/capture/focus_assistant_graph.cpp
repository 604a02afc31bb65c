// The focus assistant's graph, drawn with the plot module: the star sizes of
// the frames so far with the best marked, or an autofocus run's V-curve with
// its fit and the best position.
#include <algorithm>
#include <string>
#include <vector>

#include "capture/focus_assistant.h"
#include "platform/night_vision.h"
#include "plot/plot.h"

namespace {

constexpr const char* kHistoryTitle = "Star size of each focus frame";
constexpr const char* kCurveTitle = "Autofocus V-curve";

}  // namespace

// Chooses one of two graphs: the autofocus V-curve when has_curve_ is set, otherwise the history
// of frames. The plot's message stands in for the series whenever they hold no points.
plot::Plot TFocusAssistant::GraphPlot() const {
    plot::Plot p;
    // Both scales hug the sizes measured, so that the bottom of a V-curve
    // shows its shape and no point sits on the frame.
    p.x.fit_data = true;
    p.y.fit_data = true;
    if (has_curve_) {
        p.title = kCurveTitle;
        p.x.label = "focuser travel from the start (ms)";
        p.y.label = "HFD (px)";
        p.message = "No measurement yet";
        plot::Series points{"HFD", {}, plot::SeriesStyle::Points};
        // The run's points are copied and sorted by focuser position, so the points read left to
        // right and the fit spans from the smallest travel to the largest.
        std::vector<FocusPoint> sorted = curve_points_;
        std::sort(sorted.begin(), sorted.end(), [](const FocusPoint& a, const FocusPoint& b) { return a.position < b.position; });
        for (const FocusPoint& f : sorted) points.points.push_back({f.position, f.hfd});
        p.series.push_back(points);
        if (curve_.status == VCurveStatus::Fitted && !sorted.empty()) {
            plot::Series fit{"fit", {}, plot::SeriesStyle::Line};
            const double lo = sorted.front().position, hi = sorted.back().position;
            // The fit is sampled at 81 evenly spaced positions with both ends included. For
            // example, with lo 0 and hi 800 the samples fall every 10 ms.
            for (int i = 0; i <= 80; ++i) {
                const double x = lo + (hi - lo) * i / 80.0;
                fit.points.push_back({x, curve_.hfd_at(x)});
            }
            p.series.push_back(fit);
            p.marks.push_back({curve_.best_position, plot::MarkKind::Other});
            // Once the run is done, the best mark sits at the HFD measured at the final position.
            // While the run is still going, it sits at the HFD the fit predicts there.
            const double y = curve_done_ ? curve_final_hfd_ : curve_.best_hfd;
            p.best = plot::Best{curve_.best_position, y, "best focus"};
            p.stats.push_back({"best", curve_.best_position, 0, "ms"});
            p.stats.push_back({"fit HFD", curve_.best_hfd, 2, "px"});
            if (curve_done_) p.stats.push_back({"HFD there", curve_final_hfd_, 2, "px"});
        }
        return p;
    }

    p.title = kHistoryTitle;
    p.x.label = "frame";
    p.y.label = "pixels";
    p.message = "No star measured yet";
    plot::Series hfd{"HFD", {}, plot::SeriesStyle::LinePoints};
    plot::Series fx{"FWHM x", {}, plot::SeriesStyle::Line};
    plot::Series fy{"FWHM y", {}, plot::SeriesStyle::Line};
    for (std::size_t i = 0; i < history_.size(); ++i) {
        const FocusReading& r = history_[i];
        // Frames with no measured star leave a gap in all three series, but they still count in
        // the numbering.
        if (r.status != StarSizeStatus::Measured) continue;
        // Frames are numbered from 1 over the whole session, including frames dropped from the
        // front, so a frame's number never changes. For example, with first_frame_ 5, history_[0]
        // is frame 6.
        const double x = static_cast<double>(first_frame_ + i + 1);
        hfd.points.push_back({x, r.hfd});
        fx.points.push_back({x, r.fwhm_x});
        fy.points.push_back({x, r.fwhm_y});
    }
    p.series = {hfd, fx, fy};
    // best_ is an index into history_, so best_ >= 0 also means history_ is not empty. That makes
    // back() valid below.
    if (best_ >= 0) {
        const FocusReading& b = history_[static_cast<std::size_t>(best_)];
        p.best = plot::Best{static_cast<double>(first_frame_ + static_cast<std::size_t>(best_) + 1), b.hfd, "best"};
        // The current HFD is listed only when the latest frame had a measured star. The best HFD
        // is always listed.
        if (history_.back().status == StarSizeStatus::Measured) p.stats.push_back({"HFD", history_.back().hfd, 2, "px"});
        p.stats.push_back({"best HFD", b.hfd, 2, "px"});
    }
    return p;
}

void TFocusAssistant::PaintGraph(platform::DC& dc) {
    // Switching night vision changes only the colours, not the data. It is still marked as a
    // change so that the reporter issues a fresh plot report.
    const bool night = platform::night_vision();
    if (night != night_) {
        night_ = night;
        reporter_.changed();
    }
    // The plot is rebuilt from the current state on every paint.
    const plot::Plot p = GraphPlot();
    plot::draw(dc, GraphRect(), p);
    reporter_.painted(p);
}
