// The INDI link's settings: the server and the names of the mount and focuser
// devices, kept in autosave/indi.ini of the data folder as "key=value" lines
// (server=HOST:PORT, mount=NAME, focuser=NAME, and the focuser's steps per
// second of a timed move at each speed). The settings file proper is
// left as it is; this file is the link's own.
#pragma once

#include <string>
#include <vector>

namespace indiclient {

struct IndiConfig {
    std::string host = "127.0.0.1";
    int port = 7624;
    std::string mount;     // empty: the first device that offers equatorial coordinates
    std::string focuser;   // empty: no focuser
    // How far a focuser that moves by steps goes in a second of a timed
    // move (autofocus), at the slow and the fast speed
    // (focus_slow_steps_per_s=, focus_fast_steps_per_s=).
    double focus_slow_steps_per_s = 100;
    double focus_fast_steps_per_s = 1000;
};

// A file's text read into settings; every line that could not be used is
// named in `problems` ("line 3: port 99999 is not 1 ... 65535") and leaves the
// default (or the value of an earlier good line) in place.
struct IndiConfigRead {
    IndiConfig config;
    std::vector<std::string> problems;
};
IndiConfigRead parse_indi_ini(const std::string& text);
std::string format_indi_ini(const IndiConfig& config);

// "HOST:PORT" or "HOST" (port 7624); false, with the reason, for an empty host,
// a port that is not a whole number in 1 … 65535, or blanks inside.
bool parse_server(const std::string& text, std::string& host, int& port, std::string& reason);
std::string server_text(const IndiConfig& config);   // "HOST:PORT"

// The file in the data folder, read (a missing file gives the defaults and no
// problem) and written (false and the reason when it cannot be).
std::string indi_ini_path();
IndiConfigRead load_indi_ini();
bool save_indi_ini(const IndiConfig& config, std::string& reason);

}  // namespace indiclient
