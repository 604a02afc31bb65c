#include "sim/lx200.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sim {

namespace {

// Reads exactly `count` digits at text[pos]; false when they are not there.
bool Digits(const std::string& text, std::size_t& pos, int count, int& value) {
    if (pos + static_cast<std::size_t>(count) > text.size()) return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char c = text[pos + static_cast<std::size_t>(i)];
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(count);
    return true;
}

std::string Trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

}  // namespace

bool ParseRightAscension(const std::string& raw, double& hours) {
    const std::string text = Trimmed(raw);
    std::size_t p = 0;
    int h = 0, m = 0;
    if (!Digits(text, p, 2, h) || p >= text.size() || text[p++] != ':' || !Digits(text, p, 2, m)) return false;
    double frac = 0.0;
    if (p < text.size() && text[p] == '.') {
        ++p;
        int tenths = 0;
        if (!Digits(text, p, 1, tenths)) return false;
        frac = tenths / 10.0;
    } else if (p < text.size() && text[p] == ':') {
        ++p;
        int sec = 0;
        if (!Digits(text, p, 2, sec) || sec > 59) return false;
        frac = sec / 60.0;
    }
    if (p != text.size() || h > 23 || m > 59) return false;
    hours = h + (m + frac) / 60.0;
    return true;
}

bool ParseDeclination(const std::string& raw, double& degrees) {
    const std::string text = Trimmed(raw);
    std::size_t p = 0;
    int sign = 1;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) sign = text[p++] == '-' ? -1 : 1;
    int d = 0, m = 0, sec = 0;
    if (!Digits(text, p, 2, d) || p >= text.size()) return false;
    const auto mark = static_cast<unsigned char>(text[p++]);
    if (mark != '*' && mark != ':' && mark != 0xDF) return false;
    if (!Digits(text, p, 2, m)) return false;
    if (p < text.size() && text[p] == ':') {
        ++p;
        if (!Digits(text, p, 2, sec) || sec > 59) return false;
    }
    if (p != text.size() || m > 59 || d > 90 || (d == 90 && (m > 0 || sec > 0))) return false;
    degrees = sign * (d + m / 60.0 + sec / 3600.0);
    return true;
}

void Lx200::Attach(int port) {
    device_.SetSerialWriteHandler(port, [this, port](const std::uint8_t* data, std::size_t n) {
        Receive(port, data, n);
    });
}

void Lx200::Receive(int port, const std::uint8_t* data, std::size_t n) {
    std::string& cmd = pending_[port];
    bool& open = in_command_[port];
    for (std::size_t i = 0; i < n; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '#') {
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

void Lx200::Reply(int port, const std::string& text) { device_.QueueSerialInput(port, text); }

double Lx200::RatePxPerS(char rate) const {
    const CameraModel::Params& p = device_.params();
    switch (rate) {
    case 'G': return p.guide_rate_px_per_s;
    case 'C': return p.centre_rate_px_per_s;
    case 'M': return p.find_rate_px_per_s;
    default: return p.slew_rate_deg_per_s * 3600.0 / std::max(1e-6, p.pixel_scale_arcsec);
    }
}

void Lx200::Move() { device_.mount().SetMotion(x_dir_, y_dir_, RatePxPerS(rate_), Now()); }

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
    const double degrees = SeparationDeg(device_.mount().PointingAt(t), *target_);
    const auto ms = static_cast<std::int64_t>(std::ceil(degrees / std::max(1e-6, p.slew_rate_deg_per_s) * 1000.0));
    device_.mount().GoTo(*target_, t, t + ms);
    Reply(port, "0");
}

void Lx200::Execute(int port, const std::string& command) {
    if (command.empty()) return;
    const char what = command[0];
    const std::string rest = command.substr(1);
    const char arg = rest.empty() ? '\0' : rest[0];

    if (what == 'R' && rest.size() == 1 && (arg == 'S' || arg == 'M' || arg == 'C' || arg == 'G')) {
        rate_ = arg;
        if (x_dir_ != 0 || y_dir_ != 0) Move();
    } else if (what == 'M' && rest.size() == 1 && (arg == 'n' || arg == 's' || arg == 'e' || arg == 'w')) {
        if (arg == 'e' || arg == 'w') x_dir_ = arg == 'w' ? 1 : -1;
        if (arg == 'n' || arg == 's') y_dir_ = arg == 's' ? 1 : -1;
        Move();
    } else if (what == 'M' && rest == "S") {
        GoTo(port);
    } else if (what == 'Q') {
        if (rest.empty()) {
            x_dir_ = y_dir_ = 0;   // every move, and a go-to on its way
            device_.mount().StopSlew(Now());
        } else if (rest.size() == 1 && (arg == 'e' || arg == 'w')) {
            x_dir_ = 0;
        } else if (rest.size() == 1 && (arg == 'n' || arg == 's')) {
            y_dir_ = 0;
        } else {
            return;
        }
        Move();
    } else if (what == 'F' && rest.size() == 1) {
        const CameraModel::Params& p = device_.params();
        if (arg == '+' || arg == '-') focuser_dir_ = arg == '+' ? 1 : -1;
        else if (arg == 'Q') focuser_dir_ = 0;
        else if (arg == 'F' || arg == 'S') focuser_fast_ = arg == 'F';
        else return;
        if (focuser_dir_ == 0) {
            device_.StopFocuser();
        } else {
            device_.StartFocuser(focuser_dir_, focuser_fast_ ? p.focuser_fast_steps_per_s : p.focuser_slow_steps_per_s);
        }
    } else if (what == 'S' && (arg == 'r' || arg == 'd')) {
        double v = 0.0;
        const bool ok = arg == 'r' ? ParseRightAscension(rest.substr(1), v) : ParseDeclination(rest.substr(1), v);
        if (ok) {
            (arg == 'r' ? target_ra_ : target_dec_) = v;
            if (target_ra_ && target_dec_) target_ = Pointing{*target_ra_, *target_dec_};
        }
        Reply(port, ok ? "1" : "0");
    } else if (what == 'L' && (arg == 'M' || arg == 'S' || arg == 'C') && rest.size() > 1) {
        const std::string digits = Trimmed(rest.substr(1));
        char* end = nullptr;
        const long number = std::strtol(digits.c_str(), &end, 10);
        const bool whole = !digits.empty() && end && *end == '\0';
        selected_ = whole ? FindObject(arg, static_cast<int>(number)) : nullptr;
        target_ = selected_ ? std::optional<Pointing>(Pointing{selected_->ra_hours, selected_->dec_deg}) : std::nullopt;
        target_ra_.reset();
        target_dec_.reset();
    } else if (what == 'L' && rest == "I") {
        Reply(port, std::string(selected_ ? selected_->text : "No object") + "#");
    } else if (what == 'G' && (rest == "R" || rest == "D")) {
        const Pointing p = device_.mount().PointingAt(Now());
        char text[32];
        if (rest == "R") {
            const long tenths = std::lround(p.ra_hours * 600.0) % (24 * 600);
            std::snprintf(text, sizeof text, "%02ld:%02ld.%ld#", tenths / 600, tenths / 10 % 60, tenths % 10);
        } else {
            const long minutes = std::lround(std::fabs(p.dec_deg) * 60.0);
            std::snprintf(text, sizeof text, "%c%02ld*%02ld#", p.dec_deg < 0 ? '-' : '+', minutes / 60, minutes % 60);
        }
        Reply(port, text);
    }
}

}  // namespace sim
