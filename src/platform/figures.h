// Figures the program measured and shows (a star's size in focus mode, an
// autofocus result), handed to the platform as named values. A back end that
// keeps a transcript (script mode) writes them as an event; the desktop shows
// them in its windows only, so it registers nothing.
#pragma once
#include <string>
#include <vector>

namespace platform {

class Backend;

struct Figure {
    std::string key;
    double number = 0;      // written with `decimals` places (when text is empty)
    int decimals = 2;
    std::string text;       // a text in place of a number
    static Figure Number(std::string k, double v, int places = 2) { return {std::move(k), v, places, {}}; }
    static Figure Text(std::string k, std::string t) { return {std::move(k), 0, 0, std::move(t)}; }
};

using FiguresSink = void (*)(Backend& backend, const std::string& event, const std::vector<Figure>& figures);

// Registers (or with null removes) the sink of a back end.
void set_figures_sink(Backend& backend, FiguresSink sink);
// Hands figures to the installed back end's sink, if it has one.
void note_figures(const std::string& event, const std::vector<Figure>& figures);

}  // namespace platform
