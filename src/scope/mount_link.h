// The mount link: one interface for everything the program asks of a mount
// and its focuser. Guiding, the trainings and the telescope dialogs call it
// with values (a direction and a length, a rate, a speed, a target); which
// link answers (LX200 strings through the camera's serial port, the relays of
// the autoguider socket, or a mount behind an INDI server) is chosen in one
// place, `mount_link()`, from the user's `telescope` setting.
#pragma once

#include <optional>
#include <string>

namespace scope {

// Directions as the mount sees them: north/south move in declination,
// east/west in right ascension. The swap options of the settings are applied
// before a direction reaches the link (see direction_of).
enum class Direction { North, South, East, West };

// Four manual rates, slowest first (guide, centring, finding, slewing).
enum class Rate { Guide, Centre, Find, Slew };

// Focuser speed and direction.
enum class FocusSpeed { Slow, Fast };
enum class FocusDirection { In, Out };

// A go-to target: a catalogue object or typed coordinates.
struct Target {
    enum class Kind { Messier, Ngc, Planet, Coordinates } kind = Kind::Coordinates;
    int number = 0;           // Messier/NGC number; a planet's place from the Sun (Mercury 1 … Pluto 9)
    int ra_hours = 0, ra_minutes = 0;
    int dec_degrees = 0, dec_minutes = 0;   // degrees as a magnitude or signed; see dec_negative
    bool dec_negative = false;  // the sign of the whole declination (-0° 30' is south)
};

// The mount's position as it reports it.
struct Position {
    bool valid = false;
    double ra_hours = 0;
    double dec_degrees = 0;
};

// What a link can do; the dialogs offer only that.
struct Abilities {
    bool mount = false;      // there is a mount at all (pulses reach something)
    bool rates = false;      // manual moves at a chosen rate (otherwise one fixed rate)
    bool focuser = false;    // a focuser is driven through the link
    bool go_to = false;      // go-to of objects and coordinates, with the mount's own text
    bool position = false;   // the mount can say where it points
    bool wake_before_first_training = false;  // one short pulse each way before the first training
};

class MountLink {
public:
    virtual ~MountLink() = default;
    virtual Abilities abilities() const = 0;
    // One timed guide pulse; returns when the pulse (and the link's settle
    // time) is over.
    virtual void pulse(Direction direction, int milliseconds) = 0;
    // Press-and-hold moves: start at a rate, stop on release.
    virtual void start_move(Direction direction, Rate rate) = 0;
    virtual void stop_move() = 0;
    // The focuser: run in or out at a speed until stopped.
    virtual void start_focus(FocusDirection direction, FocusSpeed speed) = 0;
    virtual void stop_focus() = 0;
    // A move meant to last `milliseconds`: the caller waits that long and
    // stops it as after start_focus. A focuser that runs until stopped needs
    // nothing more; one that moves for a set time or by a number of steps
    // (through INDI) is given a move of that length.
    virtual void start_focus_for(FocusDirection direction, FocusSpeed speed, int milliseconds) {
        (void)milliseconds;
        start_focus(direction, speed);
    }
    // Go to a target; the mount's answer is in info().
    virtual void go_to(const Target& target) = 0;
    // Stop a slew and every move.
    virtual void stop_all() = 0;
    // Asks the mount where it points (invalid when the link cannot tell).
    virtual Position position() = 0;
    // The mount's information text ("Info from Scope").
    virtual std::string info() = 0;
};

// The link the user's `telescope` setting selects.
MountLink& mount_link();

// The links themselves, for a window made for one kind of mount.
MountLink& lx200_link();
MountLink& relay_link();

// The link behind telescope 'i' (a mount behind an INDI server). The INDI
// client lives in a layer above this one and hands its link in at start-up;
// until it has, 'i' drives no mount.
void set_indi_link(MountLink* link);

// The direction a letter of the settings names ('n', 's', 'e', 'w'; after the
// swap options these are the directions actually sent); nothing for any other.
std::optional<Direction> direction_of(char letter);

}  // namespace scope
