/*
 * Drives a mount and an optional focuser through a connection to an INDI server, by reading and
 * sending INDI properties. Every command first calls ensure(), which connects on demand. It finds
 * or checks the mount, switches the devices on and records the mount in mount_ only when all of
 * that worked. Failures go through fail(), which drops the connection, keeps the reason in info_
 * for display and holds off retries for a few seconds. The shared config_ is loaded lazily from
 * indi.ini and reloaded on each new connection. All property state is read from a Snapshot,
 * through connection_.read for one look and connection_.wait_for for polling up to a timeout.
 */
#include "indiclient/indi_link.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "indiclient/ngc_catalogue.h"
#include "platform/host.h"

namespace indiclient {

namespace {

using scope::Direction;
using Clock = std::chrono::steady_clock;

constexpr int kConnectMs = 3000;       // the TCP connection and libindi's own
constexpr int kDevicesMs = 5000;       // the devices' first properties after connecting
constexpr int kDeviceConnectMs = 10000;  // a device's CONNECTION to go On
constexpr int kAnswerMs = 3000;        // a property's first answer to a new value
// fail() sets retry_after_ms_ this far ahead, and ensure() returns false until then.
constexpr int kRetryMs = 5000;         // after a failure, no new attempt before this
constexpr int kMessageFirstMs = 1000;  // a driver's message to the state that follows it
constexpr int kQuietMs = 300;          // no new property for this long: the devices have defined theirs
constexpr const char* kCaption = "HVK_R4 - INDI Telescope";

// Milliseconds of the steady clock: it only ever moves forward, so retry times stay valid if the
// wall clock is changed.
std::int64_t real_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

bool is_ns(Direction d) { return d == Direction::North || d == Direction::South; }

const char* motion_property(Direction d) { return is_ns(d) ? "TELESCOPE_MOTION_NS" : "TELESCOPE_MOTION_WE"; }

const char* motion_element(Direction d) {
    switch (d) {
    case Direction::North: return "MOTION_NORTH";
    case Direction::South: return "MOTION_SOUTH";
    case Direction::West: return "MOTION_WEST";
    case Direction::East: return "MOTION_EAST";
    }
    return "";
}

const char* guide_element(Direction d) {
    switch (d) {
    case Direction::North: return "TIMED_GUIDE_N";
    case Direction::South: return "TIMED_GUIDE_S";
    case Direction::West: return "TIMED_GUIDE_W";
    case Direction::East: return "TIMED_GUIDE_E";
    }
    return "";
}

// A device's CONNECTION switch is On and the driver agrees.
bool device_connected(const Snapshot& s, const std::string& device) {
    const PropertyValue* c = s.property(device, "CONNECTION");
    return c && c->switch_on("CONNECT").value_or(false) && c->state != PropertyState::Alert;
}

bool has_coordinates(const Snapshot& s, const std::string& device) {
    return s.property(device, "EQUATORIAL_EOD_COORD") || s.property(device, "EQUATORIAL_COORD");
}

// A device that says it is a telescope (interface bit 1 of DRIVER_INFO) or
// already shows equatorial coordinates.
std::string find_mount(const Snapshot& s) {
    // Devices are tried in the order the snapshot lists them, and the first match wins.
    for (const std::string& d : s.devices()) {
        if (has_coordinates(s, d)) return d;
        if (const PropertyValue* info = s.property(d, "DRIVER_INFO")) {
            for (const auto& t : info->texts) {
                // DRIVER_INTERFACE is a decimal number: e.g. "5" has bit value 1 set and counts as
                // a telescope, "4" does not.
                if (t.first == "DRIVER_INTERFACE" && (std::atoi(t.second.c_str()) & 1)) return d;
            }
        }
    }
    return {};
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    // e.g. {"A", "B"} gives "\"A\", \"B\""; an empty list gives "none", so the failure message
    // never ends in empty brackets.
    for (const std::string& n : names) out += (out.empty() ? "\"" : ", \"") + n + "\"";
    return out.empty() ? "none" : out;
}

}  // namespace

IndiLink::IndiLink() = default;

IndiLink& indi_link() {
    // One link for the whole program, created on first use.
    static IndiLink link;
    return link;
}

std::string IndiLink::server() const { return server_text(config_); }

// Clearing failing_ and retry_after_ms_ lets the next command connect at once and show a box if it
// fails. Clearing config_loaded_ makes abilities() and focuser() read indi.ini again.
void IndiLink::reset() {
    connection_.close();
    mount_.clear();
    config_loaded_ = false;
    failing_ = false;
    retry_after_ms_ = 0;
    info_.clear();
}

// A const method that still fills the cache, so config_ and config_loaded_ must be mutable; a
// first call here reads indi.ini without connecting.
scope::Abilities IndiLink::abilities() const {
    if (!config_loaded_) {
        config_ = load_indi_ini().config;
        config_loaded_ = true;
    }
    scope::Abilities a;
    a.mount = a.rates = a.go_to = a.position = true;
    // The focuser ability follows the configured name only, not whether the device connected.
    a.focuser = !config_.focuser.empty();
    return a;
}

void IndiLink::fail(const std::string& reason) {
    // Clearing mount_ makes the next ensure() start a full connection rather than take the fast
    // path.
    connection_.close();
    mount_.clear();
    info_ = "INDI server " + server() + ": " + reason;
    // One box for a run of failures: a guiding loop that pulses every second
    // must not stack boxes. The next attempt waits a few seconds.
    if (!failing_) platform::message_box(info_, kCaption, platform::Buttons::Ok, platform::Icon::Warning);
    failing_ = true;
    retry_after_ms_ = real_ms() + kRetryMs;
}

bool IndiLink::ensure() {
    // mount_ is set only at the end of a successful ensure(), so a non-empty mount on an open
    // connection means everything was done before.
    if (!mount_.empty() && connection_.is_open()) return true;
    std::string lost;
    if (!mount_.empty()) {
        lost = "the connection was lost (" + connection_.dropped_reason() + "); ";
        connection_.close();
        mount_.clear();
        // A drop after a good connection starts a new run of failures, so it is reported in a box
        // even if an earlier run was.
        failing_ = false;   // a new failure: say so
    }
    if (failing_ && real_ms() < retry_after_ms_) return false;
    // The file is read again on each attempt, so edits made outside the dialog also take effect on
    // reconnecting.
    const IndiConfigRead read = load_indi_ini();
    config_ = read.config;
    config_loaded_ = true;
    std::string reason;
    if (!connection_.open(config_.host, config_.port, kConnectMs, reason)) {
        fail(lost + "cannot connect: " + reason);
        return false;
    }
    // The devices define their properties right after the connection.
    std::string mount = config_.mount;
    // The lambda writes the found name into mount, which the code below goes on to use; with a
    // configured name it only waits for that device's CONNECTION property to appear.
    const bool found = connection_.wait_for(
        [&](const Snapshot& s) {
            if (!mount.empty()) return s.property(mount, "CONNECTION") != nullptr;
            mount = find_mount(s);
            return !mount.empty();
        },
        kDevicesMs);
    if (!found) {
        std::vector<std::string> devices;
        // The device list is read after the wait, so the message shows what the server did define.
        connection_.read([&](const Snapshot& s) { devices = s.devices(); });
        fail(mount.empty() ? "no mount among its devices (" + joined(devices) + ")"
                           : "no device \"" + mount + "\" (its devices: " + joined(devices) + ")");
        return false;
    }
    std::vector<std::string> wanted = {mount};
    if (!config_.focuser.empty()) wanted.push_back(config_.focuser);
    for (const std::string& device : wanted) {
        bool connected = false;
        connection_.read([&](const Snapshot& s) { connected = device_connected(s, device); });
        // CONNECT is sent only to devices that are not already on, so an open session of another
        // client is not switched again.
        if (!connected) connection_.send_switches(device, "CONNECTION", {{"CONNECT", true}});
    }
    // Waits for coordinates as well as the connection, because go_to and position both need one of
    // the two coordinate properties.
    if (!connection_.wait_for(
            [&](const Snapshot& s) { return device_connected(s, mount) && has_coordinates(s, mount); },
            kDeviceConnectMs)) {
        std::string said;
        connection_.read([&](const Snapshot& s) { said = s.last_message(mount); });
        fail("the mount \"" + mount + "\" did not connect" + (said.empty() ? "" : ": " + said));
        return false;
    }
    mount_ = mount;
    failing_ = false;
    info_.clear();
    // A missing focuser is noted in info_ but does not fail the link, since the mount is usable on
    // its own.
    if (!config_.focuser.empty() &&
        !connection_.wait_for([&](const Snapshot& s) { return device_connected(s, config_.focuser); },
                              kDeviceConnectMs)) {
        info_ = "INDI server " + server() + ": the focuser \"" + config_.focuser + "\" is not there or did not connect";
    }
    // The rest of the devices' properties (rates, motions, the focuser's moves)
    // follow their first ones: let them arrive before the first command.
    connection_.wait_quiet(kQuietMs, kAnswerMs);
    return true;
}

bool IndiLink::has(const std::string& device, const std::string& property) const {
    bool yes = false;
    connection_.read([&](const Snapshot& s) { yes = s.property(device, property) != nullptr; });
    return yes;
}

void IndiLink::pulse(Direction direction, int milliseconds) {
    // A zero or negative length does nothing, and the call does not even connect.
    if (milliseconds <= 0 || !ensure()) return;
    const char* property = is_ns(direction) ? "TELESCOPE_TIMED_GUIDE_NS" : "TELESCOPE_TIMED_GUIDE_WE";
    const auto start = Clock::now();
    if (!has(mount_, property)) {
        // A mount without timed guiding: a move at the guide rate for the time.
        start_move(direction, scope::Rate::Guide);
        // Sleeping until start plus the length keeps the total move to the asked time, whatever
        // time start_move itself took.
        std::this_thread::sleep_until(start + std::chrono::milliseconds(milliseconds));
        stop_move();
        return;
    }
    // The update count taken before sending lets the first wait tell the driver's answer from any
    // earlier report.
    unsigned long before = 0;
    connection_.read([&](const Snapshot& s) {
        if (const PropertyValue* p = s.property(mount_, property)) before = p->updates;
    });
    connection_.send_numbers(mount_, property, {{guide_element(direction), static_cast<double>(milliseconds)}});
    // The driver answers Busy at once and Ok (or Idle) when the pulse is over.
    connection_.wait_for(
        [&](const Snapshot& s) {
            const PropertyValue* p = s.property(mount_, property);
            return !p || p->updates > before;
        },
        kAnswerMs);
    // The caller is held for the pulse; the last wait then allows up to kAnswerMs for the driver
    // to leave Busy.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(milliseconds));
    connection_.wait_for(
        [&](const Snapshot& s) {
            const PropertyValue* p = s.property(mount_, property);
            return !p || p->state != PropertyState::Busy;
        },
        kAnswerMs);
}

void IndiLink::start_move(Direction direction, scope::Rate rate) {
    if (!ensure()) return;
    std::vector<std::string> rates;
    connection_.read([&](const Snapshot& s) {
        if (const PropertyValue* p = s.property(mount_, "TELESCOPE_SLEW_RATE")) {
            for (const auto& sw : p->switches) rates.push_back(sw.first);
        }
    });
    if (!rates.empty()) {
        // Guide, centre, find and slew spread over the driver's rates, slowest first.
        const auto last = static_cast<double>(rates.size() - 1);
        // Scales the rate's number over the driver's list, e.g. with 5 rates (last 4) a rate
        // numbered 2 picks lround(4*2/3 = 2.67) = rates[3].
        const auto at = static_cast<std::size_t>(std::lround(last * static_cast<int>(rate) / 3.0));
        connection_.send_switches(mount_, "TELESCOPE_SLEW_RATE", {{rates[at], true}});
    }
    connection_.send_switches(mount_, motion_property(direction), {{motion_element(direction), true}});
}

void IndiLink::stop_move() {
    if (!ensure()) return;
    // Both axes are cleared, whatever the direction of the move being stopped.
    connection_.send_switches(mount_, "TELESCOPE_MOTION_NS", {{"MOTION_NORTH", false}, {"MOTION_SOUTH", false}});
    connection_.send_switches(mount_, "TELESCOPE_MOTION_WE", {{"MOTION_WEST", false}, {"MOTION_EAST", false}});
}

// Read from indi.ini when nothing has read it yet (a fresh link, or after the
// dialog changed it), so a first focuser command names the right device.
std::string IndiLink::focuser() const {
    if (!config_loaded_) {
        config_ = load_indi_ini().config;
        config_loaded_ = true;
    }
    return config_.focuser;
}

double focus_steps(const IndiConfig& config, scope::FocusSpeed speed, int milliseconds) {
    const double rate =
        speed == scope::FocusSpeed::Fast ? config.focus_fast_steps_per_s : config.focus_slow_steps_per_s;
    // Never less than one step: e.g. 100 steps/s for 250 ms gives 25, and for 3 ms gives
    // round(0.3) = 0, raised to 1; a negative time counts as 0.
    return std::max(1.0, std::round(rate * std::max(0, milliseconds) / 1000.0));
}

void IndiLink::start_focus(scope::FocusDirection direction, scope::FocusSpeed speed) {
    // -1 marks a press with no set length; start_focus_for clamps to 0 or more, so its calls
    // always count as timed.
    focus_move(direction, speed, -1);
}

void IndiLink::start_focus_for(scope::FocusDirection direction, scope::FocusSpeed speed, int milliseconds) {
    focus_move(direction, speed, std::max(0, milliseconds));
}

void IndiLink::focus_move(scope::FocusDirection direction, scope::FocusSpeed speed, int milliseconds) {
    // A focuser with no configured name is ignored without connecting to the server at all.
    if (focuser().empty() || !ensure()) return;
    const std::string f = focuser();
    const bool fast = speed == scope::FocusSpeed::Fast;
    const bool in = direction == scope::FocusDirection::In;
    PropertyValue speed_p, relative, absolute;
    bool has_speed = false, has_timer = false, has_relative = false, has_absolute = false;
    connection_.read([&](const Snapshot& s) {
        // The properties are copied out of the read, so the code below can use them after it
        // returns.
        if (const PropertyValue* p = s.property(f, "FOCUS_SPEED")) speed_p = *p, has_speed = true;
        has_timer = s.property(f, "FOCUS_TIMER") != nullptr;
        if (const PropertyValue* p = s.property(f, "REL_FOCUS_POSITION")) relative = *p, has_relative = true;
        if (const PropertyValue* p = s.property(f, "ABS_FOCUS_POSITION")) absolute = *p, has_absolute = true;
    });
    // The direction is sent before any move, because a relative move or a timer run takes its
    // direction from FOCUS_MOTION.
    if (has(f, "FOCUS_MOTION"))
        connection_.send_switches(f, "FOCUS_MOTION", {{in ? "FOCUS_INWARD" : "FOCUS_OUTWARD", true}});
    if (has_speed && !speed_p.numbers.empty()) {
        const NumberValue& n = speed_p.numbers.front();
        // Fast asks for the driver's top speed; slow asks for its minimum but not below 1.
        connection_.send_numbers(f, "FOCUS_SPEED", {{n.name, fast ? n.max : std::max(n.min, 1.0)}});
    }
    // A press: a run of the timer, or a second's worth of steps. A timed move:
    // the timer for that time, or the steps the focuser makes in it.
    const bool timed = milliseconds >= 0;
    const double steps = focus_steps(config_, speed, timed ? milliseconds : 1000);
    // The timer is preferred, then relative steps, then an absolute target; a press runs the timer
    // 5 s fast or 1 s slow.
    if (has_timer) {
        const double run = timed ? milliseconds : (fast ? 5000.0 : 1000.0);
        connection_.send_numbers(f, "FOCUS_TIMER", {{"FOCUS_TIMER_VALUE", run}});
    } else if (has_relative && !relative.numbers.empty()) {
        const NumberValue& n = relative.numbers.front();
        // Capped at the driver's maximum when it gives one, e.g. a fast press at 1000 steps/s with
        // a maximum of 500 moves 500 steps.
        connection_.send_numbers(f, "REL_FOCUS_POSITION", {{n.name, n.max > 0 ? std::min(steps, n.max) : steps}});
    } else if (has_absolute && !absolute.numbers.empty()) {
        const NumberValue& n = absolute.numbers.front();
        // e.g. a slow press in from 20000 at 100 steps/s goes to 19900; when the driver's maximum
        // is not above its minimum, the upper bound becomes value plus steps.
        const double to = std::clamp(n.value + (in ? -steps : steps), n.min, n.max > n.min ? n.max : n.value + steps);
        connection_.send_numbers(f, "ABS_FOCUS_POSITION", {{n.name, to}});
    }
}

void IndiLink::stop_focus() {
    if (focuser().empty() || !ensure()) return;
    // A focuser with no abort property is left to stop on its own: a timer or step move ends by
    // itself.
    if (has(focuser(), "FOCUS_ABORT_MOTION")) connection_.send_switches(focuser(), "FOCUS_ABORT_MOTION", {{"ABORT", true}});
}

bool IndiLink::target_place(const scope::Target& t, double jd, sky::Equatorial& place, std::string& name,
                            std::string& why, const std::string& ngc_catalogue) {
    using Kind = scope::Target::Kind;
    switch (t.kind) {
    case Kind::Coordinates: {
        // Typed coordinates are taken as those of the date, as a handset takes them.
        const double dec = std::abs(t.dec_degrees) + t.dec_minutes / 60.0;
        place = {t.ra_hours + t.ra_minutes / 60.0, (t.dec_negative || t.dec_degrees < 0) ? -dec : dec};
        name = "the coordinates";
        return true;
    }
    case Kind::Messier: {
        const auto j2000 = sky::messier_j2000(t.number);
        if (!j2000) {
            why = "Messier " + std::to_string(t.number) + " does not exist (1 ... 110)";
            return false;
        }
        // Catalogue places are J2000 and are moved to the date, like typed coordinates and
        // planets, so every case returns a place of date.
        place = sky::precess(*j2000, sky::kJ2000, jd);
        name = "M" + std::to_string(t.number);
        return true;
    }
    case Kind::Ngc: {
        const sky::NgcLookup found = sky::ngc_j2000(t.number, ngc_catalogue);
        if (!found.found) {
            why = found.message;
            return false;
        }
        place = sky::precess(found.j2000, sky::kJ2000, jd);
        name = found.name;
        return true;
    }
    case Kind::Planet: {
        const auto p = sky::planet_of_date(t.number, jd);
        if (!p) {
            why = "there is no planet number " + std::to_string(t.number);
            return false;
        }
        place = *p;
        name = sky::planet_name(t.number);
        return true;
    }
    }
    // Reached only for a kind outside the four above; why is left empty.
    return false;
}

void IndiLink::go_to(const scope::Target& target) {
    const double jd = sky::julian_day(platform::calendar_now());
    sky::Equatorial place;
    std::string name, why;
    // The target is checked before ensure(), so a bad number reports its reason without
    // connecting.
    if (!target_place(target, jd, place, name, why, sky::kInstalledNgcCatalogue)) {
        info_ = why;
        return;
    }
    if (!ensure()) return;
    // A mount that takes only J2000 coordinates gets the place moved back.
    const bool of_date = has(mount_, "EQUATORIAL_EOD_COORD");
    const char* property = of_date ? "EQUATORIAL_EOD_COORD" : "EQUATORIAL_COORD";
    const sky::Equatorial sent = of_date ? place : sky::precess(place, jd, sky::kJ2000);
    // Setting TRACK first makes the new coordinates a slew that then tracks, rather than whatever
    // mode the mount was last left in.
    if (has(mount_, "ON_COORD_SET")) connection_.send_switches(mount_, "ON_COORD_SET", {{"TRACK", true}});
    unsigned long before = 0, said = 0;
    connection_.read([&](const Snapshot& s) {
        if (const PropertyValue* p = s.property(mount_, property)) before = p->updates;
        // The message count is kept as well, so only messages that arrive after sending count as
        // an answer.
        said = s.messages(mount_);
    });
    platform::beep();
    connection_.send_numbers(mount_, property, {{"RA", sent.ra_hours}, {"DEC", sent.dec_degrees}});
    // The driver answers Busy (slewing) or Alert; a refusal may also come as a
    // message with the state left Idle, as drivers answer for a parked mount.
    // Reports of the place that the mount sends anyway (once a second, say)
    // are not an answer.
    PropertyState state = PropertyState::Idle;
    // Records the state as a side effect, for the check below; a property that disappears ends the
    // wait with state left as it was.
    auto slewing_or_alert = [&](const Snapshot& s) {
        const PropertyValue* p = s.property(mount_, property);
        if (!p) return true;
        state = p->state;
        return p->updates > before && (p->state == PropertyState::Busy || p->state == PropertyState::Alert);
    };
    const bool answered = connection_.wait_for(
        [&](const Snapshot& s) { return slewing_or_alert(s) || s.messages(mount_) > said; }, kAnswerMs);
    if (!answered) {
        info_ = "Go to " + name + ": the mount did not start it within " + std::to_string(kAnswerMs / 1000) + " s";
        return;
    }
    // A message may come just before the new state ("Slewing to ...").
    if (!connection_.wait_for(slewing_or_alert, kMessageFirstMs)) state = PropertyState::Idle;
    std::string reason;
    connection_.read([&](const Snapshot& s) {
        if (s.messages(mount_) > said) reason = s.last_message(mount_);
    });
    if (state != PropertyState::Busy) {
        info_ = "Go to " + name + " refused: " + (reason.empty() ? "the mount gave no reason" : reason);
        return;
    }
    // Reports the place of date that was asked for, even when a J2000 place was sent.
    info_ = "Go to " + name + ": " + sky::place_text(place);
}

void IndiLink::stop_all() {
    if (!ensure()) return;
    // Each stop below calls ensure() again, which takes the fast path on the open connection.
    if (has(mount_, "TELESCOPE_ABORT_MOTION")) connection_.send_switches(mount_, "TELESCOPE_ABORT_MOTION", {{"ABORT", true}});
    stop_move();
    stop_focus();
}

scope::Position IndiLink::position() {
    scope::Position p;
    // Until the link is connected this returns a default-constructed Position.
    if (!ensure()) return p;
    connection_.read([&](const Snapshot& s) {
        if (const PropertyValue* eod = s.property(mount_, "EQUATORIAL_EOD_COORD")) {
            const auto ra = eod->number("RA"), dec = eod->number("DEC");
            if (ra && dec) p = {true, *ra, *dec};
        } else if (const PropertyValue* j2000 = s.property(mount_, "EQUATORIAL_COORD")) {
            const auto ra = j2000->number("RA"), dec = j2000->number("DEC");
            if (ra && dec) {
                // A mount that reports only J2000 is moved to the date, so callers always get
                // coordinates of date.
                const sky::Equatorial now =
                    sky::precess({*ra, *dec}, sky::kJ2000, sky::julian_day(platform::calendar_now()));
                p = {true, now.ra_hours, now.dec_degrees};
            }
        }
    });
    return p;
}

std::string IndiLink::info() {
    // Only what has arrived: painting the dialog must never wait on the server.
    if (!failing_ && !mount_.empty() && !connection_.is_open())
        return "INDI server " + server() + ": the connection was lost (" + connection_.dropped_reason() + ")";
    if (failing_ || mount_.empty()) return info_;
    std::string live;
    connection_.read([&](const Snapshot& s) {
        const PropertyValue* eod = s.property(mount_, "EQUATORIAL_EOD_COORD");
        if (!eod) eod = s.property(mount_, "EQUATORIAL_COORD");
        if (!eod) return;
        const char* what = "stopped";
        if (eod->state == PropertyState::Busy) {
            what = "slewing";
        } else if (eod->state == PropertyState::Alert) {
            what = "alert";
        } else if (const PropertyValue* track = s.property(mount_, "TELESCOPE_TRACK_STATE")) {
            // Without a tracking property, an Idle or Ok mount shows as stopped.
            what = track->switch_on("TRACK_ON").value_or(false) ? "tracking" : "stopped";
        }
        const auto ra = eod->number("RA"), dec = eod->number("DEC");
        live = mount_ + ": " + what;
        if (ra && dec) live += ", " + sky::place_text({*ra, *dec});
    });
    if (info_.empty()) return live;
    // The last event and the live state are both shown, on two lines, e.g. a go-to message above
    // "Mount A: slewing, …".
    return live.empty() ? info_ : info_ + "\n" + live;
}

}  // namespace indiclient
