// The mount links behind scope::MountLink: the LX200 handset reached through
// the camera interface's serial port, the four relays of the camera's
// autoguider socket, and no mount at all (the INDI link is handed in from above). The one place that maps the user's
// `telescope` setting to a link is mount_link() at the end.
#include "scope/mount_link.h"

#include <cstdlib>

#include "camera/commands.h"
#include "core/state_reset.h"
#include "scope/scope_state.h"
#include "scope/telescope.h"

namespace scope {

namespace {

// The letter the mount knows a direction by.
char letter_of(Direction d) {
    switch (d) {
    case Direction::North: return 'n';
    case Direction::South: return 's';
    case Direction::East: return 'e';
    case Direction::West: return 'w';
    }
    return '?';
}

class Lx200Link final : public MountLink {
public:
    Abilities abilities() const override {
        Abilities a;
        a.mount = a.rates = a.focuser = a.go_to = a.position = true;
        return a;
    }
    void pulse(Direction direction, int milliseconds) override { lx200_pulse(letter_of(direction), milliseconds); }
    void start_move(Direction direction, Rate rate) override {
        const char* rates[] = {"#:RG#", "#:RC#", "#:RM#", "#:RS#"};
        char move[] = "#:M?#";
        move[3] = letter_of(direction);
        lx200_start_move(rates[static_cast<int>(rate)], move);
    }
    void stop_move() override { lx200_stop_moves(); }
    void start_focus(FocusDirection direction, FocusSpeed speed) override {
        lx200_start_focus(speed == FocusSpeed::Fast ? "#:FF#" : "#:FS#",
                          direction == FocusDirection::In ? "#:F+#" : "#:F-#");
    }
    void stop_focus() override { lx200_stop_focus(); }
    void go_to(const Target& t) override {
        switch (t.kind) {
        case Target::Kind::Messier: move_telescope('m', static_cast<short>(t.number)); break;
        case Target::Kind::Ngc: move_telescope('c', static_cast<short>(t.number)); break;
        // The handset keeps the planets in its star list as 901 … 909.
        case Target::Kind::Planet: move_telescope('s', static_cast<short>(900 + t.number)); break;
        case Target::Kind::Coordinates:
            lx200_goto_coordinates(t.ra_hours, t.ra_minutes, t.dec_negative || t.dec_degrees < 0,
                                   std::abs(t.dec_degrees), t.dec_minutes);
            break;
        }
    }
    void stop_all() override { lx200_stop_all(); }
    Position position() override {
        Position p;
        p.valid = lx200_read_position(p.ra_hours, p.dec_degrees);
        return p;
    }
    std::string info() override { return move_error; }
};

// The socket moves at the one rate its relays give, and has no focuser,
// go-to, position or text.
class RelayLink final : public MountLink {
public:
    Abilities abilities() const override {
        Abilities a;
        a.mount = true;
        a.wake_before_first_training = true;
        return a;
    }
    void pulse(Direction direction, int milliseconds) override { socket_pulse(letter_of(direction), milliseconds); }
    void start_move(Direction direction, Rate) override { socket_start_move(letter_of(direction)); }
    void stop_move() override { socket_release(); }
    void start_focus(FocusDirection, FocusSpeed) override {}
    void stop_focus() override {}
    void go_to(const Target&) override {}
    void stop_all() override { socket_release(); }
    Position position() override { return {}; }
    std::string info() override { return {}; }
};

// No mount chosen: nothing is sent anywhere.
class NoMount final : public MountLink {
public:
    Abilities abilities() const override { return {}; }
    void pulse(Direction, int) override {}
    void start_move(Direction, Rate) override {}
    void stop_move() override {}
    void start_focus(FocusDirection, FocusSpeed) override {}
    void stop_focus() override {}
    void go_to(const Target&) override {}
    void stop_all() override {}
    Position position() override { return {}; }
    std::string info() override { return {}; }
};

}  // namespace

MountLink& lx200_link() {
    static Lx200Link link;
    return link;
}

MountLink& relay_link() {
    static RelayLink link;
    return link;
}

namespace {
MountLink* indi = nullptr;
}  // namespace

void set_indi_link(MountLink* link) { indi = link; }

MountLink& mount_link() {
    static NoMount none;
    switch (telescope) {
    case 'l': return lx200_link();
    case 'b': return relay_link();
    case 'i': return indi ? *indi : none;
    default: return none;
    }
}

std::optional<Direction> direction_of(char letter) {
    switch (letter) {
    case 'n': return Direction::North;
    case 's': return Direction::South;
    case 'e': return Direction::East;
    case 'w': return Direction::West;
    default: return std::nullopt;
    }
}

}  // namespace scope

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    scope::indi};
}  // namespace
