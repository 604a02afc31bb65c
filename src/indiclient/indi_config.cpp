/*
 * Reads and writes the INDI link's settings file as key=value lines. parse_indi_ini goes line by
 * line and collects a problem for each line it cannot use. Such a line leaves the earlier value in
 * place. format_indi_ini writes every key back in a form the parser accepts. parse_server is
 * shared with the dialog so that typed text and file text follow the same rules. load_indi_ini and
 * save_indi_ini tie the two parsers to the fixed path under the data folder's autosave folder.
 */
#include "indiclient/indi_config.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/replace_file.h"
#include "platform/paths.h"

namespace indiclient {

namespace {

std::string trim(const std::string& s) {
    // Carriage returns are also stripped, so a file with CRLF line ends, read in binary, gives
    // clean keys and values.
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A number of steps per second: above 0, at most a million, nothing after it.
bool parse_rate(const std::string& text, double& rate) {
    // Only digits and dots get through, so signs, exponents and blanks are refused before strtod
    // sees them; e.g. "1e3" and "-5" fail here.
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789.") != std::string::npos) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod must use up the whole text, so "1.2.3" fails at the second dot; the negated test also
    // refuses 0. rate is written only on success, so a bad value keeps the earlier one.
    if (!end || *end != '\0' || !(v > 0.0) || v > 1e6) return false;
    rate = v;
    return true;
}

std::string rate_text(double v) {
    char b[32];
    // %g drops trailing zeros, e.g. 2.5 is written as "2.5" and 100 as "100".
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

}  // namespace

bool parse_server(const std::string& text, std::string& host, int& port, std::string& reason) {
    const std::string t = trim(text);
    // Inner blanks are refused rather than cut, so "host :7624" is an error and not a host "host".
    if (t.find_first_of(" \t") != std::string::npos) {
        reason = "\"" + t + "\" has blanks in it";
        return false;
    }
    const auto colon = t.rfind(':');
    std::string h = colon == std::string::npos ? t : t.substr(0, colon);
    int p = 7624;
    if (colon != std::string::npos) {
        const std::string digits = t.substr(colon + 1);
        // The length limit of five digits comes first, so stoi never sees a number that could
        // overflow an int.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(digits) < 1 || std::stoi(digits) > 65535) {
            reason = "port \"" + digits + "\" is not a whole number in 1 ... 65535";
            return false;
        }
        p = std::stoi(digits);
    }
    if (h.empty()) {
        reason = "no host before the port";
        return false;
    }
    // host and port are written only after every check passes, so a refused value leaves the
    // caller's earlier ones untouched.
    host = h;
    port = p;
    return true;
}

std::string server_text(const IndiConfig& config) { return config.host + ":" + std::to_string(config.port); }

IndiConfigRead parse_indi_ini(const std::string& text) {
    IndiConfigRead r;
    std::istringstream in(text);
    std::string line;
    // Counts every line, blank and comment lines too, so "line N" in a problem matches the line in
    // an editor.
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string t = trim(line);
        // Blank lines, '#' and ';' comments and '[section]' headers are skipped silently.
        if (t.empty() || t[0] == '#' || t[0] == ';' || t[0] == '[') continue;
        const auto eq = t.find('=');
        const std::string where = "line " + std::to_string(number) + ": ";
        if (eq == std::string::npos) {
            r.problems.push_back(where + "no '=' in \"" + t + "\"");
            continue;
        }
        const std::string key = trim(t.substr(0, eq)), value = trim(t.substr(eq + 1));
        // A key that appears twice takes its later good value.
        if (key == "server") {
            std::string reason;
            if (!parse_server(value, r.config.host, r.config.port, reason)) r.problems.push_back(where + reason);
        } else if (key == "mount") {
            r.config.mount = value;
        } else if (key == "focuser") {
            r.config.focuser = value;
        } else if (key == "focus_slow_steps_per_s" || key == "focus_fast_steps_per_s") {
            double& rate = key == "focus_slow_steps_per_s" ? r.config.focus_slow_steps_per_s
                                                           : r.config.focus_fast_steps_per_s;
            if (!parse_rate(value, rate)) r.problems.push_back(where + key + " \"" + value + "\" is not a number above 0 and up to 1000000");
        } else {
            r.problems.push_back(where + "unknown key \"" + key + "\"");
        }
    }
    return r;
}

// Every key is written, including the two rates, so the output reads back through parse_indi_ini
// with no problems.
std::string format_indi_ini(const IndiConfig& config) {
    return "# The INDI server and its devices for the telescope link\nserver=" + server_text(config) +
           "\nmount=" + config.mount + "\nfocuser=" + config.focuser +
           "\nfocus_slow_steps_per_s=" + rate_text(config.focus_slow_steps_per_s) +
           "\nfocus_fast_steps_per_s=" + rate_text(config.focus_fast_steps_per_s) + "\n";
}

std::string indi_ini_path() { return platform::map_folder("c:\\autosave") + "/indi.ini"; }

IndiConfigRead load_indi_ini() {
    std::ifstream f(indi_ini_path(), std::ios::binary);
    // A missing or unreadable file gives the defaults with an empty problem list.
    if (!f) return {};
    std::ostringstream text;
    text << f.rdbuf();
    return parse_indi_ini(text.str());
}

bool save_indi_ini(const IndiConfig& config, std::string& reason) {
    const std::string path = indi_ini_path();
    // Creates the autosave folder first, so saving into a fresh data folder does not fail for want
    // of it.
    platform::make_dirs(platform::map_folder("c:\\autosave"));
    const std::string text = format_indi_ini(config);
    if (replace_file(path, text.data(), text.size())) return true;
    // Falls back to the path when replace_file leaves no failure text, so the message always names
    // something.
    reason = last_file_failure().empty() ? path : last_file_failure();
    return false;
}

}  // namespace indiclient
