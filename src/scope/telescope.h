// The telescope link: LX200 command strings carried to the mount through the
// camera interface's serial port `Port`, and the relays of the camera's
// autoguider socket. On top of the link: timed guide pulses, press-and-hold
// manual and focuser moves, go-to of catalogue objects and of typed coordinates.
//
// Every LX200 string starts with '#', which also ends any unfinished command at
// the mount, and goes out as one serial write of a fixed byte count. The waits
// sleep on the platform clock and pump no window messages: a guide pulse blocks
// its caller for its whole length, without spinning a core.
#pragma once

#include <string>

#include "scope/mount_link.h"
#include "scope/scope_state.h"

// ---- User state of the link: the rates the telescope dialog shows, the moves under way ----
extern int comfound;                // the link has been prepared once (default 0)
extern char tele_speed[6];          // LX200 rate the user chose, sent before a manual move (default "#:RS#")
extern char focus_speed[6];         // LX200 focuser rate the user chose (default "#:FF#")
extern int tele_moving;             // a manual move is in progress (default 0)
extern int tele_focussing;          // a focuser move is in progress (default 0)

// Relay bits of the autoguider socket (Noctlinkcommand); 0 releases all.
constexpr unsigned char kRelayWest = 1;
constexpr unsigned char kRelaySouth = 2;
constexpr unsigned char kRelayNorth = 4;
constexpr unsigned char kRelayEast = 8;

// The rate of manual moves the user chose (tele_speed): "#:RS#" slew,
// "#:RM#" find, "#:RC#" centre, anything else guide.
scope::Rate manual_rate();
// The focuser speed the user chose (focus_speed): "#:FF#" fast, anything else slow.
scope::FocusSpeed manual_focus_speed();

// Prepares the link once: re-reads the settings file (message 20 and a rewrite
// when that fails) and selects the port for the link kind. Sets comfound.
void comm_check();
// The same with the message the caller shows when the settings file fails
// (the telescope dialog shows its own).
void comm_check_with_message(int message);
// Select Port from slewcom: 0 for '1', otherwise 1. Always report success (1).
int drive_check();

// One guide pulse of slew_time ms in direction slewdir (a mapped letter) by
// the link in use: "#:RG#", 20 ms, the move string, slew_time ms, the stop
// string, then 4 ms. With the autoguider socket in use it is interface_slew
// instead; a mount behind an INDI server takes it as a value.
void drive_slew(char slewdir, int slew_time);
// The same pulse through the autoguider socket: 10 ms, the relay closed for
// slew_time ms, released, then 300 ms.
void interface_slew(char slewdir, int slew_time);

// LX200 manual move: tele_speed then move_direction ("#:Mn#" …); the stop
// sends all four stop strings and clears tele_moving.
void start_move(const char* move_direction);
void stop_move();
// Socket manual move: closes the relay of slewdir and leaves it closed; the
// stop releases every relay.
void CB_start_move(char slewdir);
void CB_stop_move();
// LX200 focuser: focus_speed then focus_direction ("#:F+#" or "#:F-#"); the
// stop sends "#:FQ#" and clears tele_moving.
void start_focus(const char* focus_direction);
void stop_focus();

// Planets are star-list objects of the mount (type 's').
constexpr short kMercury = 901, kVenus = 902, kMars = 904, kJupiter = 905, kSaturn = 906, kUranus = 907,
                kNeptune = 908, kPluto = 909;

// Go to catalogue object `number`: type 'm' Messier, 's' the mount's star list,
// anything else NGC. Reads the mount's object text into move_error and its
// answer to the slew into scope_error.
void move_telescope(char type, short number);
// Asks the mount for the selected object's description into move_error.
void GetInfo();
// Go to right ascension number h set_RAmin min, declination set_Decdeg deg
// set_Decmin min; the declination's sign is the sign of set_Decdeg.
void move_to_coord(short number, short set_RAmin, short set_Decdeg, short set_Decmin);
// ---- The same wire traffic with its values as arguments (the mount links) ----
// Guide pulses by mapped letter; an unknown letter sends nothing but still waits.
void lx200_pulse(char letter, int ms);
void socket_pulse(char letter, int ms);
// An LX200 manual move: the 5-byte rate string, then the 5-byte move string.
void lx200_start_move(const char* rate, const char* move);
// "#:Qn#", "#:Qs#", "#:Qe#", "#:Qw#".
void lx200_stop_moves();
// Closes the socket relay of `letter` after 1 ms; release with socket_release.
void socket_start_move(char letter);
void socket_release();
// The focuser: the 5-byte speed string, then the 5-byte direction string; "#:FQ#".
void lx200_start_focus(const char* speed, const char* direction);
void lx200_stop_focus();
// Go to typed coordinates; the declination's sign is given apart from its
// degrees, so -0 deg 30 min goes south.
void lx200_goto_coordinates(int ra_hours, int ra_minutes, bool dec_negative, int dec_degrees, int dec_minutes);
// "#:Q#" (4 bytes): the mount stops its slew and every move.
void lx200_stop_all();
// Asks the mount where it points: "#:GR#", 200 ms, a 33-byte read, then
// "#:GD#", 200 ms, a 33-byte read. False when either answer is not a position.
bool lx200_read_position(double& ra_hours, double& dec_degrees);
// The LX200 position texts, "HH:MM.T" or "HH:MM:SS" and "sDD*MM" or
// "sDD*MM:SS", found in a reply that may hold bytes left from earlier answers
// before them (the last complete text counts).
bool parse_lx200_ra(const std::string& reply, double& hours);
bool parse_lx200_dec(const std::string& reply, double& degrees);

// Clears the host serial library's receive buffer of `port`. The commands
// travel through the camera, not a host port: nothing to clear.
int SioRxClear(int port);
