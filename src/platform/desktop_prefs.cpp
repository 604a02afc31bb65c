/*
 * Reads and writes a small key=value preferences file, and fits the main window's saved place back
 * onto the screen. load marks the whole file damaged when it is oversized, not text, or holds a
 * line with a bad key. save writes a temporary file and renames it over the target. The window
 * helpers keep the place as five integer keys.
 */
#include "platform/desktop_prefs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/paths.h"

namespace platform {

namespace {

// A preferences file is a few lines; anything much larger is not one.
constexpr std::uintmax_t kMaxFileSize = 64 * 1024;
// get_int refuses any magnitude above this, which also keeps the digit loop inside long and the
// result inside int.
constexpr int kIntLimit = 1000000;
// saved_window_place discards stored sizes smaller than these.
constexpr int kMinWidth = 160;
constexpr int kMinHeight = 120;

std::string trim(const std::string& s) {
    // Carriage returns are stripped so that lines ending in CR LF parse the same as LF lines; an
    // all-blank string gives an empty result.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool valid_key(const std::string& k) {
    if (k.empty()) return false;
    return std::all_of(k.begin(), k.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Control characters other than tab, carriage return and line feed mean the
// file is not text.
bool is_text(const std::string& s) {
    return std::none_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7f;
    });
}

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

std::string desktop_prefs_path() { return data_root() + "/autosave/desktop.ini"; }

DesktopPrefs DesktopPrefs::load(const std::string& path) {
    DesktopPrefs prefs;
    std::error_code ec;
    // A missing file is not damage: the defaults come back with damaged_ false.
    if (!std::filesystem::exists(path, ec)) return prefs;
    const auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || size > kMaxFileSize || !in) {
        prefs.damaged_ = true;
        return prefs;
    }
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    if (!is_text(text)) {
        prefs.damaged_ = true;
        return prefs;
    }
    std::istringstream lines(text);
    std::string line;
    // Values collect in a local map that is moved in only at the end, so a damaged file leaves
    // prefs with no values at all. A key repeated later in the file overwrites the earlier value.
    std::map<std::string, std::string> values;
    while (std::getline(lines, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        const auto eq = line.find('=');
        // A line with no '=' gets an empty key, which valid_key refuses, so the file is marked
        // damaged before substr is reached.
        const std::string key = eq == std::string::npos ? std::string() : trim(line.substr(0, eq));
        if (!valid_key(key)) {
            prefs.damaged_ = true;
            return prefs;
        }
        values[key] = trim(line.substr(eq + 1));
    }
    prefs.values_ = std::move(values);
    return prefs;
}

bool DesktopPrefs::save(const std::string& path) const {
    const std::filesystem::path target(path);
    if (target.has_parent_path() && !make_dirs(target.parent_path().string())) return false;
    // Writing beside the target and then renaming keeps the old file whole if the write fails. The
    // temporary file is removed on any failure.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << "# HVK_R4_USB desktop preferences: key=value, one a line\n";
        // Keys come out in the map's sorted order, one per line; load skips the header because it
        // starts with '#'.
        for (const auto& [k, v] : values_) out << k << '=' << v << '\n';
        out.flush();
        if (!out) {
            out.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

std::string DesktopPrefs::get(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

std::optional<int> DesktopPrefs::get_int(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    const std::string& s = it->second;
    std::size_t i = 0;
    bool negative = false;
    // One optional sign, then at least one digit and nothing but digits: "+" and "12a" give
    // nothing, "-1000000" gives -1000000, and "1000001" gives nothing.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
        if (v > kIntLimit) return std::nullopt;
    }
    return static_cast<int>(negative ? -v : v);
}

void DesktopPrefs::set(const std::string& key, const std::string& value) {
    // A key that load would reject is dropped silently.
    if (!valid_key(key)) return;
    // One line per key: a line break in the value would start a new key.
    std::string v = value;
    // For example, "a\nb" is stored as "a b".
    std::replace_if(v.begin(), v.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    values_[key] = trim(v);
}

void DesktopPrefs::set_int(const std::string& key, int value) { set(key, std::to_string(value)); }

std::optional<WindowPlace> saved_window_place(const DesktopPrefs& prefs) {
    const auto x = prefs.get_int("window_x");
    const auto y = prefs.get_int("window_y");
    const auto w = prefs.get_int("window_width");
    const auto h = prefs.get_int("window_height");
    // All four numbers must be present and the size at least 160 by 120. A missing
    // window_maximized counts as not maximized.
    if (!x || !y || !w || !h || *w < kMinWidth || *h < kMinHeight) return std::nullopt;
    WindowPlace place;
    place.rect = Rect{*x, *y, *x + *w, *y + *h};
    place.maximized = prefs.get_int("window_maximized").value_or(0) != 0;
    return place;
}

void store_window_place(DesktopPrefs& prefs, const WindowPlace& place) {
    prefs.set_int("window_x", place.rect.left);
    prefs.set_int("window_y", place.rect.top);
    prefs.set_int("window_width", place.rect.width());
    prefs.set_int("window_height", place.rect.height());
    prefs.set_int("window_maximized", place.maximized ? 1 : 0);
}

Rect place_main_window(const Rect& available, int wanted_width, int wanted_height,
                       const std::optional<Rect>& saved) {
    const int avail_w = std::max(available.width(), 1);
    const int avail_h = std::max(available.height(), 1);
    // A saved rectangle is used only when it overlaps the available area; it is then shrunk to fit
    // and pushed inside. With 0,0,1920,1080 available, 1800,100,2600,700 keeps its 800 by 600 size
    // and moves to x 1120.
    if (saved) {
        const Rect& s = *saved;
        const bool overlaps = s.left < available.right && s.right > available.left && s.top < available.bottom &&
                              s.bottom > available.top;
        if (overlaps) {
            const int w = std::min(s.width(), avail_w);
            const int h = std::min(s.height(), avail_h);
            const int x = clamp_int(s.left, available.left, available.right - w);
            const int y = clamp_int(s.top, available.top, available.bottom - h);
            return Rect{x, y, x + w, y + h};
        }
    }
    // Without a usable saved place, the wanted size, capped to the area and at least 1, goes at
    // the area's top-left corner.
    const int w = std::min(std::max(wanted_width, 1), avail_w);
    const int h = std::min(std::max(wanted_height, 1), avail_h);
    return Rect{available.left, available.top, available.left + w, available.top + h};
}

}  // namespace platform
