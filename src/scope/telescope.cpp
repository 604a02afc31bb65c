/*
 * Sends LX200 strings to the mount with WriteSerial on Port and drives the autoguider socket's
 * relays by writing Noctlinkcommand. Timed guide pulses, press-and-hold moves, focusing, go-to and
 * position reading are built from fixed-length writes and waits on the platform millisecond clock,
 * so every call blocks for its timings. comm_check must run before traffic, because drive_check
 * picks Port from slewcom only after the settings file has been re-read. drive_slew chooses
 * between LX200, the socket and the INDI link. The position replies are scanned for the last
 * complete RA or Dec text. The globals here go back to their starting values through
 * StateDefaults.
 */
#include "scope/telescope.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

#include "camera/commands.h"
#include "core/messages.h"
#include "core/state_reset.h"
#include "platform/host.h"
#include "scope/mount_link.h"
#include "settings/settings.h"

int comfound = 0;
char tele_speed[6] = "#:RS#";
char focus_speed[6] = "#:FF#";
int tele_moving = 0;
int tele_focussing = 0;

namespace {

// Each plain LX200 command here, such as "#:RG#", is five bytes. The longer strings pass their own
// count: 10 for an object, 12 and 11 for coordinates, and 4 for "#:Q#".
constexpr int kCommandBytes = 5;
constexpr int kReplyBytes = 33;   // the length of every answer read from the mount

// Sends an LX200 string of exactly `count` bytes to the mount's port.
void send(const char* text, int count = kCommandBytes) { WriteSerial(Port, text, count); }

// Sleeps until clock time t (nothing when t has passed).
void wait_until(std::uint32_t t) {
    // The difference is taken unsigned and read as signed, so the test stays right when the 32-bit
    // clock wraps. For example, t = 5 and now = 0xFFFFFFF0 give 21, which is greater than zero, so
    // it still sleeps.
    if (static_cast<std::int32_t>(t - platform::now_ms()) > 0) platform::sleep_until(t);
}

// A negative length counts as zero, so after(-5) is now. The sum wraps modulo 2^32, which is the
// arithmetic wait_until expects.
std::uint32_t after(int ms) { return platform::now_ms() + static_cast<std::uint32_t>(ms > 0 ? ms : 0); }

void wait_ms(int ms) { wait_until(after(ms)); }

// The whole byte is written at once, so closing one relay opens all the others, and 0 releases
// every relay.
void set_relays(unsigned char bits) {
    Noctlinkcommand = bits;
    NoctlinkWrite();
}

// The one letter of the mapped direction; 0 when slewdir is none of them.
struct Pulse {
    // letter is the key find_pulse matches. move and stop are the LX200 strings for that direction
    // and are empty in the socket tables, where only relay is used.
    char letter;
    const char* move;
    const char* stop;
    unsigned char relay;
};

// Both links test the letters in an order of their own.
const Pulse kLx200Order[] = {
    {'e', "#:Me#", "#:Qe#", kRelayEast},
    {'w', "#:Mw#", "#:Qw#", kRelayWest},
    {'n', "#:Mn#", "#:Qn#", kRelayNorth},
    {'s', "#:Ms#", "#:Qs#", kRelaySouth},
};
// Used by socket_pulse. Each letter appears once, so find_pulse returns the same entry whatever
// the order.
const Pulse kSocketOrder[] = {
    {'n', "", "", kRelayNorth},
    {'e', "", "", kRelayEast},
    {'w', "", "", kRelayWest},
    {'s', "", "", kRelaySouth},
};
// Used by socket_start_move for press-and-hold moves.
const Pulse kSocketMoveOrder[] = {
    {'w', "", "", kRelayWest},
    {'e', "", "", kRelayEast},
    {'s', "", "", kRelaySouth},
    {'n', "", "", kRelayNorth},
};

// Scans the table linearly and returns the first entry with that letter. It returns nullptr for
// anything else, such as the '?' of letter_of or a stray settings letter.
template <std::size_t N>
const Pulse* find_pulse(const Pulse (&order)[N], char letter) {
    for (const Pulse& p : order) {
        if (p.letter == letter) return &p;
    }
    return nullptr;
}

// The mount's answer to a go-to: '0' accepted, anything else and its reason.
void read_goto_answer() { CheckSerialReturn(Port); }

}  // namespace

int SioRxClear(int) { return 0; }

// Only the fourth character is read: "#:RS#" has 'S' there, so it gives Slew. This is the same
// mapping TMTDialog::ShowState uses for its radio buttons.
scope::Rate manual_rate() {
    switch (tele_speed[3]) {
    case 'S': return scope::Rate::Slew;
    case 'M': return scope::Rate::Find;
    case 'C': return scope::Rate::Centre;
    default: return scope::Rate::Guide;
    }
}

// "#:FF#" carries 'F' at index 3 and is fast; "#:FS#", or anything else, is slow.
scope::FocusSpeed manual_focus_speed() { return focus_speed[3] == 'F' ? scope::FocusSpeed::Fast : scope::FocusSpeed::Slow; }

// Every slewcom other than '1', from '2' to '5', selects port 1.
int drive_check() {
    Port = slewcom == '1' ? 0 : 1;
    return 1;
}

void comm_check() { comm_check_with_message(20); }

// comfound makes the work happen once, until reset_program_state puts comfound back to 0.
// drive_check runs after the reload so that Port follows the slewcom just read.
void comm_check_with_message(int message) {
    if (comfound) return;
    if (LoadINIFile(ini_file) != 0) {
        messages(message);
        SaveINIFile(ini_file);
    }
    drive_check();   // both links choose their port alike
    comfound = 1;
}

void drive_slew(char slewdir, int slew_time) {
    // The relay socket pulses with its own timing; every other choice, none
    // included, speaks LX200.
    if (&scope::mount_link() == &scope::relay_link()) {
        interface_slew(slewdir, slew_time);
        return;
    }
    // A mount behind an INDI server takes the pulse as a value.
    if (telescope == 'i') {
        // A letter that is not n, s, e or w sends no pulse and does not wait at all, unlike the
        // LX200 path's closing 4 ms.
        if (const auto d = scope::direction_of(slewdir)) scope::mount_link().pulse(*d, slew_time);
        return;
    }
    lx200_pulse(slewdir, slew_time);
}

void interface_slew(char slewdir, int slew_time) { socket_pulse(slewdir, slew_time); }

// The 20 ms deadline is taken before the rate string is written, so that write counts towards it.
// With ms = 500 the sequence is "#:RG#", the rest of the 20 ms, the move, 500 ms, the stop, then 4
// ms. An unknown letter only waits the final 4 ms.
void lx200_pulse(char letter, int ms) {
    std::uint32_t t = after(20);
    if (const Pulse* p = find_pulse(kLx200Order, letter)) {
        send("#:RG#");
        wait_until(t);
        t = after(ms);
        send(p->move);
        wait_until(t);
        send(p->stop);
    }
    wait_ms(4);
}

// The sequence is 10 ms, then the relay closed for ms, then released, then 300 ms before
// returning. An unknown letter skips straight to the 300 ms.
void socket_pulse(char letter, int ms) {
    std::uint32_t t = after(10);
    if (const Pulse* p = find_pulse(kSocketOrder, letter)) {
        wait_until(t);
        t = after(ms);
        set_relays(p->relay);
        wait_until(t);
        set_relays(0);
    }
    wait_ms(300);
}

// The rate must reach the mount before the move, because the mount moves at whatever rate it last
// received. SioRxClear does nothing here.
void lx200_start_move(const char* rate, const char* move) {
    SioRxClear(Port);
    send(rate);
    SioRxClear(Port);
    send(move);
}

void start_move(const char* move_direction) { lx200_start_move(tele_speed, move_direction); }

// All four stops are sent whichever direction was moving, so the caller need not remember it.
void lx200_stop_moves() {
    send("#:Qn#");
    send("#:Qs#");
    send("#:Qe#");
    send("#:Qw#");
}

void stop_move() {
    tele_moving = 0;
    lx200_stop_moves();
}

// The relay stays closed until socket_release. A second call with another letter replaces the bit
// rather than adding to it, because set_relays writes the whole byte.
void socket_start_move(char letter) {
    wait_ms(1);
    if (const Pulse* p = find_pulse(kSocketMoveOrder, letter)) set_relays(p->relay);
}

void socket_release() { set_relays(0); }

void CB_start_move(char slewdir) { socket_start_move(slewdir); }

void CB_stop_move() { socket_release(); }

void lx200_start_focus(const char* speed, const char* direction) {
    SioRxClear(Port);
    send(speed);
    SioRxClear(Port);
    send(direction);
}

void start_focus(const char* focus_direction) { lx200_start_focus(focus_speed, focus_direction); }

void lx200_stop_focus() { send("#:FQ#"); }

void stop_focus() {
    tele_moving = 0;
    lx200_stop_focus();
}

// move_error is emptied first, so a read that brings nothing leaves no stale text. The 200 ms
// gives the mount time to answer before ReadSerial.
void GetInfo() {
    move_error[0] = '\0';
    send("#:LI#");
    wait_ms(200);
    ReadSerial(Port);
}

// %04d pads the number so the string fills exactly the 10 bytes sent: Messier 31 gives "#:LM
// 0031#", and the planet 904 gives "#:LS 0904#". The steps run in order: the object is selected,
// its text is read, then comes the beep, then the slew command "#:MS#", and after 500 ms the
// answer is read.
void move_telescope(char type, short number) {
    move_error[0] = '\0';
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", number);
    SioRxClear(Port);
    const char* select = type == 'm' ? "#:LM " : type == 's' ? "#:LS " : "#:LC ";
    char text[32];
    std::snprintf(text, sizeof text, "%s%s#", select, digits);
    send(text, 10);
    GetInfo();
    platform::beep();
    send("#:MS#");
    wait_ms(500);
    read_goto_answer();
}

void lx200_goto_coordinates(int ra_hours, int ra_minutes, bool dec_negative, int dec_degrees, int dec_minutes) {
    move_error[0] = '\0';
    SioRxClear(Port);
    const std::uint32_t t = after(1);
    char ra[32];
    // For example, 5 h 7 min gives "#:Sr 05:07.0#", 13 characters, of which 12 are sent.
    std::snprintf(ra, sizeof ra, "#:Sr %02d:%02d.0#", ra_hours, ra_minutes);
    send(ra, 12);   // the closing '#' stays behind: the next string's leading '#' ends it
    char dec[32];
    // The magnitude and the separate sign flag build the text: dec_negative with 0 and 30 gives
    // "#:Sd -00*30#". Only 11 bytes are sent, so this string's closing '#' is also left to the
    // leading '#' of "#:LI#".
    std::snprintf(dec, sizeof dec, "#:Sd %c%02d*%02d#", dec_negative ? '-' : '+', std::abs(dec_degrees), dec_minutes);
    send(dec, 11);
    send("#:LI#");
    wait_until(t);
    platform::beep();
    send("#:MS#");
    wait_ms(1);
    read_goto_answer();
}

void move_to_coord(short number, short set_RAmin, short set_Decdeg, short set_Decmin) {
    // The declination's sign comes only from set_Decdeg being below zero.
    lx200_goto_coordinates(number, set_RAmin, set_Decdeg < 0, set_Decdeg, set_Decmin);
}

void lx200_stop_all() { send("#:Q#", 4); }

namespace {

// Two decimal digits at text[at]; -1 when they are not there.
int two_digits(const std::string& text, std::size_t at) {
    // Checks the bounds before indexing, so a short or truncated reply gives -1 instead of reading
    // past the end.
    if (at + 2 > text.size()) return -1;
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

// "HH:MM.T#" or "HH:MM:SS#" starting at text[at].
bool ra_at(const std::string& text, std::size_t at, double& hours) {
    const int h = two_digits(text, at), m = two_digits(text, at + 3);
    // Hours and minutes are checked first, and text[at + 5] is read only after the size test
    // proves it exists.
    if (h < 0 || h > 23 || m < 0 || m > 59 || at + 5 >= text.size() || text[at + 2] != ':') return false;
    const char sep = text[at + 5];
    double fraction = 0;
    std::size_t end = 0;
    // "12:34.5#" gives a fraction of 0.5 with the '#' at at + 7; "12:34:30#" gives 30/60 with the
    // '#' at at + 8. Both end as 12 + 34.5/60 = 12.575 hours.
    if (sep == '.' && at + 7 < text.size() && text[at + 6] >= '0' && text[at + 6] <= '9') {
        fraction = (text[at + 6] - '0') / 10.0;
        end = at + 7;
    } else if (sep == ':') {
        const int sec = two_digits(text, at + 6);
        if (sec < 0 || sec > 59) return false;
        fraction = sec / 60.0;
        end = at + 8;
    } else {
        return false;
    }
    if (end >= text.size() || text[end] != '#') return false;
    hours = h + (m + fraction) / 60.0;
    return true;
}

// "sDD*MM#" or "sDD*MM:SS#" starting at text[at]; the degree mark may also be
// ':' or the handset's own degree character (0xDF).
bool dec_at(const std::string& text, std::size_t at, double& degrees) {
    // The shortest accepted text, "sDD*MM#", is seven characters, and the sign must come first.
    if (at + 7 > text.size() || (text[at] != '+' && text[at] != '-')) return false;
    const int d = two_digits(text, at + 1), m = two_digits(text, at + 4);
    const auto mark = static_cast<unsigned char>(text[at + 3]);
    if (d < 0 || d > 90 || m < 0 || m > 59 || (mark != '*' && mark != ':' && mark != 0xDF)) return false;
    std::size_t end = at + 6;
    int sec = 0;
    if (end < text.size() && text[end] == ':') {
        sec = two_digits(text, end + 1);
        if (sec < 0 || sec > 59) return false;
        end += 3;
    }
    if (end >= text.size() || text[end] != '#') return false;
    // Ninety degrees is accepted only as exactly +90 or -90, with no minutes or seconds.
    if (d == 90 && (m > 0 || sec > 0)) return false;
    const double magnitude = d + m / 60.0 + sec / 3600.0;
    // "+41*16#" gives 41.267. "-05*30:36#" gives -(5 + 0.5 + 0.01) = -5.51.
    degrees = text[at] == '-' ? -magnitude : magnitude;
    return true;
}

// Tries every offset, and each later complete match overwrites the earlier one. "12:00.0#12:34.5#"
// yields 12.575. When nothing matches, value is left as it was.
template <typename Parse>
bool last_match(const std::string& reply, double& value, Parse parse) {
    bool found = false;
    for (std::size_t at = 0; at < reply.size(); ++at) {
        double v = 0;
        if (parse(reply, at, v)) {
            value = v;
            found = true;
        }
    }
    return found;
}

}  // namespace

bool parse_lx200_ra(const std::string& reply, double& hours) { return last_match(reply, hours, ra_at); }

bool parse_lx200_dec(const std::string& reply, double& degrees) { return last_match(reply, degrees, dec_at); }

// Each query waits 200 ms and then reads 33 bytes. The outputs are written only when both replies
// parse, so on false the caller's values are untouched.
bool lx200_read_position(double& ra_hours, double& dec_degrees) {
    send("#:GR#");
    wait_ms(200);
    const std::string ra = ReadSerialBytes(Port, kReplyBytes);
    send("#:GD#");
    wait_ms(200);
    const std::string dec = ReadSerialBytes(Port, kReplyBytes);
    double h = 0, d = 0;
    if (!parse_lx200_ra(ra, h) || !parse_lx200_dec(dec, d)) return false;
    ra_hours = h;
    dec_degrees = d;
    return true;
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    comfound, focus_speed, tele_focussing, tele_moving, tele_speed};
}  // namespace
