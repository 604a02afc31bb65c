/*
 * Keeps at most one figures sink per back end in a process-wide list, and hands each note_figures
 * call to the sink of the back end installed at that moment. The figures are dropped when no back
 * end is installed or it has no sink.
 */
#include "platform/figures.h"

#include <algorithm>
#include <utility>

#include "platform/backend.h"

namespace platform {

namespace {
std::vector<std::pair<Backend*, FiguresSink>>& sinks() {
    static std::vector<std::pair<Backend*, FiguresSink>> s;
    return s;
}
}  // namespace

void set_figures_sink(Backend& backend, FiguresSink sink) {
    auto& s = sinks();
    s.erase(std::remove_if(s.begin(), s.end(), [&](const auto& p) { return p.first == &backend; }), s.end());
    if (sink) s.emplace_back(&backend, sink);
}

void note_figures(const std::string& event, const std::vector<Figure>& figures) {
    if (!installed()) return;
    Backend& b = backend();
    for (const auto& [owner, sink] : sinks()) {
        if (owner == &b) {
            sink(b, event, figures);
            return;
        }
    }
}

}  // namespace platform
