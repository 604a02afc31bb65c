/*
 * Passes a plot summary only to an installed back end that also implements PlotListener.
 */
#include "platform/plot_event.h"

#include "platform/backend.h"

namespace platform {

void report_plot(const PlotSummary& summary) {
    if (!installed()) return;
    if (auto* listener = dynamic_cast<PlotListener*>(&backend())) listener->Plot(summary);
}

}  // namespace platform
