// What a drawn plot showed, for a back end that reports it (the headless
// transcript's `plot` event). The desktop shows the plot itself and takes no
// report.
#pragma once
#include <string>
#include <vector>

namespace platform {

struct PlotSeriesSummary {
    std::string name;
    long points = 0;
    bool has_last = false;   // false for a series without points
    double last = 0;         // the y of its last point
};

struct PlotStatSummary {
    std::string name;
    double value = 0;
};

struct PlotSummary {
    std::string title;
    std::vector<PlotSeriesSummary> series;
    std::vector<PlotStatSummary> stats;
};

// A back end that reports drawn plots implements this beside Backend.
class PlotListener {
public:
    virtual ~PlotListener() = default;
    virtual void Plot(const PlotSummary& summary) = 0;
};

// Hands the summary to the installed back end when it listens for plots.
void report_plot(const PlotSummary& summary);

}  // namespace platform
