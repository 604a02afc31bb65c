/*
 * Frames the bytes written to a serial port into LX200 commands and carries them out on the camera
 * model's mount and focuser. Receive collects the characters between ':' and '#' for each port and
 * hands each finished command to Execute. Execute clears the answer buffer and calls Dispatch,
 * which picks the handler. Reply queues each answer on the port and appends it to the answer
 * buffer for the trace. Continuous moves (x_dir_, y_dir_) and guide pulses share Move, which sends
 * their combined motion to the mount.
 */
#include "sim/lx200.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {

// Strips spaces only, not tabs, from both ends; " 31 " gives "31", and an all-space string gives
// an empty one.
std::string Trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

constexpr char kAck = 0x06;

}  // namespace

// Restores the power-on precision; :U# toggles it after that.
void Lx200::SetSettings(const HandsetSettings& settings) {
    settings_ = settings;
    high_precision_ = settings.high_precision;
}

// The handler captures this, so the handset must outlive any write to that port.
void Lx200::Attach(int port) {
    device_.SetSerialWriteHandler(port, [this, port](const std::uint8_t* data, std::size_t n) {
        Receive(port, data, n);
    });
}

// Framing state is kept per port, so commands on different ports do not mix. Characters past the
// 64th of a command are dropped, and a '#' with no open command is discarded.
void Lx200::Receive(int port, const std::uint8_t* data, std::size_t n) {
    std::string& cmd = pending_[port];
    bool& open = in_command_[port];
    for (std::size_t i = 0; i < n; ++i) {
        const char c = static_cast<char>(data[i]);
        // The acknowledge byte leaves the pending command untouched, so a command it interrupts
        // still completes on its '#'.
        if (c == kAck) {
            // Answered at once, inside a command or not: the handset's alignment.
            answered_.clear();
            Reply(port, std::string(1, settings_.alignment));
            if (trace_) trace_(std::string(1, kAck), answered_);
        } else if (c == '#') {
            if (open) Execute(port, cmd);
            open = false;
            cmd.clear();
        } else if (c == ':' && !open) {
            open = true;   // ':' starts a command; inside one it is text ("05:07.0")
            cmd.clear();
        } else if (open && cmd.size() < 64) {
            cmd += c;
        }
    }
}

void Lx200::Reply(int port, const std::string& text) {
    device_.QueueSerialInput(port, text);
    answered_ += text;
}

// Any character other than G, C or M, 'S' included, gives the slew rate converted from degrees to
// pixels: 4 deg/s * 3600 / 2.5 arcsec/px = 5760 px/s. The max() keeps a zero scale from dividing
// by zero.
double Lx200::RatePxPerS(char rate) const {
    const CameraModel::Params& p = device_.params();
    switch (rate) {
    case 'G': return p.guide_rate_px_per_s;
    case 'C': return p.centre_rate_px_per_s;
    case 'M': return p.find_rate_px_per_s;
    default: return p.slew_rate_deg_per_s * 3600.0 / std::max(1e-6, p.pixel_scale_arcsec);
    }
}

// Guide pulses take precedence over continuous moves on their own axis. While a pulse runs, a
// continuous move on the other axis also runs at the guide rate.
void Lx200::Move() {
    // A guide pulse under way drives its axis at the guide rate (and with it
    // the other axis's move, should there be one) until it ends by itself.
    const std::int64_t t = Now();
    const bool x_pulse = x_pulse_end_ > t, y_pulse = y_pulse_end_ > t;
    MountModel& mount = device_.mount();
    mount.SetMotion(x_pulse ? x_pulse_dir_ : x_dir_, y_pulse ? y_pulse_dir_ : y_dir_,
                    RatePxPerS(x_pulse || y_pulse ? 'G' : rate_), t);
    if (x_pulse) mount.ScheduleStop(true, x_pulse_end_);
    if (y_pulse) mount.ScheduleStop(false, y_pulse_end_);
}

// A pulse cancels any continuous move on its axis. 'w' and 's' are +1 on x and y, 'e' and 'n' are
// -1.
void Lx200::Pulse(char direction, int ms) {
    const std::int64_t t = Now();
    if (device_.mount().Slewing(t)) return;   // a go-to is not disturbed by guiding
    if (direction == 'e' || direction == 'w') {
        x_dir_ = 0;
        x_pulse_dir_ = direction == 'w' ? 1 : -1;
        x_pulse_end_ = t + ms;
    } else {
        y_dir_ = 0;
        y_pulse_dir_ = direction == 's' ? 1 : -1;
        y_pulse_end_ = t + ms;
    }
    Move();
}

// The slew time is the separation divided by the slew rate, rounded up to whole ms; 10 degrees at
// 4 deg/s gives 2500 ms. Every move and pulse is cancelled first.
void Lx200::GoTo(int port) {
    if (!target_) {
        Reply(port, "1No object selected#");
        return;
    }
    const CameraModel::Params& p = device_.params();
    const std::int64_t t = Now();
    const double lst = SiderealHours(p.start_lst_hours, static_cast<double>(t));
    if (AltitudeDeg(*target_, p.site_latitude_deg, lst) < 0.0) {
        Reply(port, "1Object Below Horizon#");
        return;
    }
    x_dir_ = y_dir_ = 0;
    x_pulse_end_ = y_pulse_end_ = 0;
    const double degrees = SeparationDeg(device_.mount().PointingAt(t), *target_);
    const auto ms = static_cast<std::int64_t>(std::ceil(degrees / std::max(1e-6, p.slew_rate_deg_per_s) * 1000.0));
    device_.mount().GoTo(*target_, t, t + ms);
    Reply(port, "0");
}

// The trace sees the command with its ':' and '#' restored, together with every reply it produced.
void Lx200::Execute(int port, const std::string& command) {
    answered_.clear();
    Dispatch(port, command);
    if (trace_) trace_(":" + command + "#", answered_);
}

// A command that matches no branch, or has the wrong length, gets no reply and changes nothing.
void Lx200::Dispatch(int port, const std::string& command) {
    if (command.empty()) return;
    const char what = command[0];
    const std::string rest = command.substr(1);
    const char arg = rest.empty() ? '\0' : rest[0];

    // A new rate reaches the mount at once only while a continuous move runs; otherwise it waits
    // for the next move.
    if (what == 'R' && rest.size() == 1 && (arg == 'S' || arg == 'M' || arg == 'C' || arg == 'G')) {
        rate_ = arg;
        if (x_dir_ != 0 || y_dir_ != 0) Move();
    } else if (what == 'M' && rest.size() == 1 && (arg == 'n' || arg == 's' || arg == 'e' || arg == 'w')) {
        if (arg == 'e' || arg == 'w') {
            x_dir_ = arg == 'w' ? 1 : -1;
            x_pulse_end_ = 0;
        } else {
            y_dir_ = arg == 's' ? 1 : -1;
            y_pulse_end_ = 0;
        }
        Move();
    } else if (what == 'M' && arg == 'g' && rest.size() >= 3 && rest.size() <= 6 &&
               (rest[1] == 'n' || rest[1] == 's' || rest[1] == 'e' || rest[1] == 'w')) {
        // The rest of the command is 3 to 6 characters long, so 1 to 4 digits. "gn1000" gives ms =
        // 1000, and any non-digit drops the whole command without a pulse.
        int ms = 0;
        for (std::size_t i = 2; i < rest.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return;
            ms = ms * 10 + (rest[i] - '0');
        }
        Pulse(rest[1], ms);
    } else if (what == 'M' && rest == "S") {
        GoTo(port);
    } else if (what == 'Q') {
        if (rest.empty()) {
            x_dir_ = y_dir_ = 0;   // every move and pulse, and a go-to on its way
            x_pulse_end_ = y_pulse_end_ = 0;
            device_.mount().StopSlew(Now());
        } else if (rest.size() == 1 && (arg == 'e' || arg == 'w')) {
            x_dir_ = 0;
            x_pulse_end_ = 0;
        } else if (rest.size() == 1 && (arg == 'n' || arg == 's')) {
            y_dir_ = 0;
            y_pulse_end_ = 0;
        } else {
            // An unknown Q variant returns here, before Move is called.
            return;
        }
        Move();
    } else if (what == 'F' && rest.size() == 1) {
        const CameraModel::Params& p = device_.params();
        if (arg == '+' || arg == '-') focuser_dir_ = arg == '+' ? 1 : -1;
        else if (arg == 'Q') focuser_dir_ = 0;
        else if (arg == 'F' || arg == 'S') focuser_fast_ = arg == 'F';
        else return;
        // FF and FS while the focuser runs restart it at the new speed. While it is stopped they
        // call StopFocuser again.
        if (focuser_dir_ == 0) {
            device_.StopFocuser();
        } else {
            device_.StartFocuser(focuser_dir_, focuser_fast_ ? p.focuser_fast_steps_per_s : p.focuser_slow_steps_per_s);
        }
    } else if (what == 'S' && (arg == 'r' || arg == 'd')) {
        // Each valid coordinate is kept separately. A target is formed only once both exist, and a
        // later valid :Sr or :Sd on its own replaces that coordinate of the target.
        double v = 0.0;
        const bool ok = arg == 'r' ? ParseRightAscension(rest.substr(1), v) : ParseDeclination(rest.substr(1), v);
        if (ok) {
            (arg == 'r' ? target_ra_ : target_dec_) = v;
            if (target_ra_ && target_dec_) {
                target_ = Pointing{*target_ra_, *target_dec_};
                target_is_object_ = false;
            }
        }
        Reply(port, ok ? "1" : "0");
    } else if (what == 'L' && (arg == 'M' || arg == 'S' || arg == 'C') && rest.size() > 1) {
        // Anything other than a whole number selects nothing and clears the target. Both stored
        // coordinates are dropped as well, so new coordinates need both :Sr and :Sd.
        const std::string digits = Trimmed(rest.substr(1));
        char* end = nullptr;
        const long number = std::strtol(digits.c_str(), &end, 10);
        const bool whole = !digits.empty() && end && *end == '\0';
        selected_ = whole ? FindObject(arg, static_cast<int>(number)) : nullptr;
        target_ = selected_ ? std::optional<Pointing>(Pointing{selected_->ra_hours, selected_->dec_deg}) : std::nullopt;
        target_is_object_ = selected_ != nullptr;
        target_ra_.reset();
        target_dec_.reset();
    } else if (what == 'L' && rest == "I") {
        Reply(port, std::string(selected_ ? selected_->text : "No object") + "#");
    } else if (what == 'C' && rest == "M") {
        if (!target_) {
            Reply(port, "No object selected#");
            return;
        }
        device_.mount().Sync(*target_, Now());
        // The object's text is used only when the target came from a catalogue selection.
        Reply(port, std::string(target_is_object_ && selected_ ? selected_->text : "Coordinates matched") + "#");
    } else if (what == 'D' && rest.empty()) {
        const std::int64_t t = Now();
        MountModel& mount = device_.mount();
        std::string bars;
        // One bar for each started 10 degrees, with at least one: 25 degrees to go gives 3 bars,
        // 0.5 gives 1. When no slew is running the reply is just "#".
        if (mount.Slewing(t)) {
            const double to_go = SeparationDeg(mount.PointingAt(t), mount.slew_target());
            bars.assign(static_cast<std::size_t>(std::max(1.0, std::ceil(to_go / 10.0))), '\x7f');
        }
        Reply(port, bars + "#");
    } else if (what == 'U' && rest.empty()) {
        high_precision_ = !high_precision_;
    } else if (what == 'G' && rest.size() == 1) {
        // Only single-letter G queries get here; an unknown letter returns false from ExecuteQuery
        // without any reply.
        ExecuteQuery(port, rest);
    }
}

bool Lx200::ExecuteQuery(int port, const std::string& what) {
    const CameraModel::Params& p = device_.params();
    const std::int64_t t = Now();
    // Wall-clock milliseconds: the calendar start plus the device time.
    const std::int64_t clock_ms = settings_.calendar_start_ms + t;
    std::string text;
    switch (what[0]) {
    case 'R': text = FormatRightAscension(device_.mount().PointingAt(t).ra_hours, high_precision_); break;
    case 'D': text = FormatDeclination(device_.mount().PointingAt(t).dec_deg, high_precision_); break;
    case 'r':
        // Uses the target if it exists, otherwise a lone right ascension set by :Sr, otherwise 0.
        text = FormatRightAscension(target_ ? target_->ra_hours : target_ra_.value_or(0.0), high_precision_);
        break;
    case 'd':
        text = FormatDeclination(target_ ? target_->dec_deg : target_dec_.value_or(0.0), high_precision_);
        break;
    case 't': text = FormatLatitude(p.site_latitude_deg); break;
    case 'g': text = FormatLongitudeWest(settings_.longitude_deg); break;
    case 'M': text = settings_.site_name; break;
    case 'G': text = FormatUtcOffset(settings_.zone_hours); break;
    case 'L': text = FormatLocalTime(clock_ms, settings_.zone_hours, false); break;
    case 'a': text = FormatLocalTime(clock_ms, settings_.zone_hours, true); break;
    case 'C': text = FormatLocalDate(clock_ms, settings_.zone_hours); break;
    case 'S': text = FormatSiderealTime(SiderealHours(p.start_lst_hours, static_cast<double>(t))); break;
    case 'c': text = "24"; break;
    case 'T': text = "60.1"; break;
    default: return false;
    }
    Reply(port, text + "#");
    return true;
}

}  // namespace sim
