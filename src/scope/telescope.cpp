#include "scope/telescope.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "camera/commands.h"
#include "core/messages.h"
#include "platform/host.h"
#include "settings/settings.h"

int comfound = 0;
char slewdir = 'e';
int slew_time = 0;
char tele_speed[6] = "#:RS#";
char move_direction[6] = "";
char focus_speed[6] = "#:FF#";
char focus_direction[6] = "";
int tele_moving = 0;
int tele_focussing = 0;

namespace {

constexpr int kCommandBytes = 5;

// Sends an LX200 string of exactly `count` bytes to the mount's port.
void send(const char* text, int count = kCommandBytes) { WriteSerial(Port, text, count); }

// Sleeps until clock time t (nothing when t has passed).
void wait_until(std::uint32_t t) {
    if (static_cast<std::int32_t>(t - platform::now_ms()) > 0) platform::sleep_until(t);
}

std::uint32_t after(int ms) { return platform::now_ms() + static_cast<std::uint32_t>(ms > 0 ? ms : 0); }

void wait_ms(int ms) { wait_until(after(ms)); }

void set_relays(unsigned char bits) {
    Noctlinkcommand = bits;
    NoctlinkWrite();
}

// The one letter of the mapped direction; 0 when slewdir is none of them.
struct Pulse {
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
const Pulse kSocketOrder[] = {
    {'n', "", "", kRelayNorth},
    {'e', "", "", kRelayEast},
    {'w', "", "", kRelayWest},
    {'s', "", "", kRelaySouth},
};
const Pulse kSocketMoveOrder[] = {
    {'w', "", "", kRelayWest},
    {'e', "", "", kRelayEast},
    {'s', "", "", kRelaySouth},
    {'n', "", "", kRelayNorth},
};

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

void close_drive() {}

int drive_check() {
    Port = slewcom == '1' ? 0 : 1;
    return 1;
}

int interface_check() {
    Port = slewcom == '1' ? 0 : 1;
    return 1;
}

void comm_check() { comm_check_with_message(20); }

void comm_check_with_message(int message) {
    if (comfound) return;
    if (LoadINIFile(ini_file) != 0) {
        messages(message);
        SaveINIFile(ini_file);
    }
    if (telescope != 'b') {
        drive_check();
    } else {
        interface_check();
    }
    comfound = 1;
}

void drive_slew() {
    if (telescope == 'b') {
        interface_slew();
        return;
    }
    std::uint32_t t = after(20);
    if (const Pulse* p = find_pulse(kLx200Order, slewdir)) {
        send("#:RG#");
        wait_until(t);
        t = after(slew_time);
        send(p->move);
        wait_until(t);
        send(p->stop);
    }
    wait_ms(4);
}

void interface_slew() {
    std::uint32_t t = after(10);
    if (const Pulse* p = find_pulse(kSocketOrder, slewdir)) {
        wait_until(t);
        t = after(slew_time);
        set_relays(p->relay);
        wait_until(t);
        set_relays(0);
    }
    wait_ms(300);
}

void start_move() {
    SioRxClear(Port);
    send(tele_speed);
    SioRxClear(Port);
    send(move_direction);
}

void stop_move() {
    tele_moving = 0;
    send("#:Qn#");
    send("#:Qs#");
    send("#:Qe#");
    send("#:Qw#");
}

void CB_start_move() {
    wait_ms(1);
    if (const Pulse* p = find_pulse(kSocketMoveOrder, slewdir)) set_relays(p->relay);
}

void CB_stop_move() { set_relays(0); }

void start_focus() {
    SioRxClear(Port);
    send(focus_speed);
    SioRxClear(Port);
    send(focus_direction);
}

void stop_focus() {
    tele_moving = 0;
    send("#:FQ#");
}

void GetInfo() {
    move_error[0] = '\0';
    send("#:LI#");
    wait_ms(200);
    ReadSerial(Port);
}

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

void move_to_coord(short number, short set_RAmin, short set_Decdeg, short set_Decmin) {
    move_error[0] = '\0';
    SioRxClear(Port);
    const std::uint32_t t = after(1);
    char ra[32];
    std::snprintf(ra, sizeof ra, "#:Sr %02d:%02d.0#", number, set_RAmin);
    send(ra, 12);   // the closing '#' stays behind: the next string's leading '#' ends it
    char dec[32];
    std::snprintf(dec, sizeof dec, "#:Sd %c%02d*%02d#", set_Decdeg < 0 ? '-' : '+', std::abs(set_Decdeg), set_Decmin);
    send(dec, 11);
    send("#:LI#");
    wait_until(t);
    platform::beep();
    send("#:MS#");
    wait_ms(1);
    read_goto_answer();
}
