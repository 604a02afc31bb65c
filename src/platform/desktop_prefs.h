// Preferences of the desktop program that the settings record has no field
// for (where the main window was and how large), kept in a small text file of
// their own, desktop.ini, beside the settings file in the data folder: one
// "key=value" per line, '#' starting a comment line.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/types.h"

namespace platform {

// data folder/autosave/desktop.ini
std::string desktop_prefs_path();

class DesktopPrefs {
public:
    // Reads the file. A missing, unreadable or damaged file (not text, too
    // large, or a line that is not key=value) gives the defaults: every key
    // absent. Nothing is reported; the file is written afresh on the next save.
    static DesktopPrefs load(const std::string& path);
    // Writes every key through a temporary file renamed over the old one,
    // making the folder when needed. False when it cannot be written.
    bool save(const std::string& path) const;

    bool has(const std::string& key) const { return values_.count(key) != 0; }
    std::string get(const std::string& key) const;
    // The value as a whole decimal integer in [-1000000, 1000000], else none.
    std::optional<int> get_int(const std::string& key) const;
    // Keys are lower-case letters, digits and '_'; values one line of text.
    void set(const std::string& key, const std::string& value);
    void set_int(const std::string& key, int value);

    // How the file came in: true when it existed but was thrown away.
    bool was_damaged() const { return damaged_; }

private:
    std::map<std::string, std::string> values_;
    bool damaged_ = false;
};

// The main window's remembered place: the frame's top-left on the desktop and
// the size of the window inside the frame, and whether it was maximised.
struct WindowPlace {
    Rect rect;
    bool maximized = false;
};

// The remembered place, or none when it is absent or any of its values is not
// a usable number (a size below 160 × 120 counts as not usable).
std::optional<WindowPlace> saved_window_place(const DesktopPrefs& prefs);
void store_window_place(DesktopPrefs& prefs, const WindowPlace& place);

// Where the main window opens, given the free area of the screen and the size
// that shows a whole full frame at 100 % with the window's bars. A remembered
// place is taken when it still overlaps the free area; it is shrunk and moved
// as little as needed to lie inside it. Otherwise the window gets the wanted
// size, as far as the free area allows, at the free area's top-left corner.
Rect place_main_window(const Rect& available, int wanted_width, int wanted_height,
                       const std::optional<Rect>& saved);

}  // namespace platform
