/*
 * Converts between key text such as "ctrl+shift+f5" and KeyStroke values, and maps the one-letter
 * colour codes of tool-bar icons to colours. parse_key and key_name share the kNamed table.
 * key_name writes modifiers in the order ctrl, alt, shift, and for a code with several names it
 * uses the first one listed, so "escape" parsed and named again gives "esc".
 */
#include <cctype>
#include <cstdio>

#include "platform/main_view.h"

namespace platform {

namespace {
struct Named {
    const char* name;
    int code;
};
// Each alias comes after the preferred name, which is the one key_name writes.
const Named kNamed[] = {
    {"esc", KeyEscape},       {"escape", KeyEscape}, {"enter", KeyReturn}, {"return", KeyReturn},
    {"space", KeySpace},      {"tab", KeyTab},       {"backspace", KeyBack}, {"insert", KeyInsert},
    {"ins", KeyInsert},       {"delete", KeyDelete}, {"del", KeyDelete},   {"left", KeyLeft},
    {"right", KeyRight},      {"up", KeyUp},         {"down", KeyDown},    {"home", KeyHome},
    {"end", KeyEnd},          {"pageup", KeyPageUp}, {"pagedown", KeyPageDown},
};
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

bool parse_key(const std::string& text, KeyStroke& out) {
    KeyStroke k;
    std::string t = lower(text);
    for (;;) {
        std::size_t plus = t.find('+');
        // A '+' at the very end is not a separator: "ctrl+" stays whole as the key, matches
        // nothing and fails.
        if (plus == std::string::npos || plus + 1 >= t.size()) break;
        std::string mod = t.substr(0, plus);
        if (mod == "ctrl" || mod == "control") k.ctrl = true;
        else if (mod == "alt") k.alt = true;
        else if (mod == "shift") k.shift = true;
        else return false;
        t = t.substr(plus + 1);
    }
    if (t.size() == 1 && std::isalnum(static_cast<unsigned char>(t[0]))) {
        // Letters are stored in upper case, so "a" becomes 0x41 as the key codes expect.
        k.code = std::toupper(static_cast<unsigned char>(t[0]));
    } else if (t.size() >= 2 && t[0] == 'f' && std::isdigit(static_cast<unsigned char>(t[1]))) {
        int n = std::atoi(t.c_str() + 1);
        if (n < 1 || n > 12) return false;
        // Example: "f10" gives n = 10 and code KeyF1 + 9, which is 0x79.
        k.code = KeyF1 + n - 1;
    } else {
        bool found = false;
        for (const auto& n : kNamed) {
            if (t == n.name) {
                k.code = n.code;
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    out = k;
    return true;
}

std::string key_name(const KeyStroke& k) {
    std::string s;
    if (k.ctrl) s += "ctrl+";
    if (k.alt) s += "alt+";
    if (k.shift) s += "shift+";
    for (const auto& n : kNamed) {
        if (n.code == k.code) return s + n.name;
    }
    // F keys are tested before the printable range because KeyF1 and the codes above it fall
    // inside it (0x70 is 'p').
    if (k.code >= KeyF1 && k.code < KeyF1 + 12) return s + "f" + std::to_string(k.code - KeyF1 + 1);
    if (k.code > 32 && k.code < 127) return s + static_cast<char>(std::tolower(k.code));
    // Codes with no name, such as control characters, come out as "#" and the number, which
    // parse_key does not read back.
    return s + "#" + std::to_string(k.code);
}

bool icon_color(char c, Color& out) {
    // Letters are case-sensitive: 'g' is grey and 'G' is green.
    switch (c) {
    case 'k': out = {0, 0, 0}; return true;          // black
    case 'w': out = {255, 255, 255}; return true;    // white
    case 'g': out = {128, 128, 128}; return true;    // grey
    case 'l': out = {192, 192, 192}; return true;    // light grey
    case 'r': out = {200, 0, 0}; return true;        // red
    case 'G': out = {0, 150, 0}; return true;        // green
    case 'b': out = {0, 0, 200}; return true;        // blue
    case 'c': out = {0, 160, 200}; return true;      // cyan
    case 'y': out = {230, 200, 0}; return true;      // yellow
    case 'o': out = {230, 120, 0}; return true;      // orange
    case 'm': out = {160, 0, 160}; return true;      // magenta
    case 'n': out = {0, 0, 100}; return true;        // navy
    default: return false;                           // transparent
    }
}

}  // namespace platform
