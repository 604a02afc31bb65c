/*
 * Builds each camera command in the camera's shared command block: a helper zeroes the block and
 * writes the 8-byte setup header, and the command then sends it and, if it has an answer, reads
 * the reply into the camera's reply buffer. Every command rebuilds the block whole, because all of
 * them share it. The Camera methods take explicit ports, positions and bits. The free functions
 * run the same commands on camera() with the program's globals and copy serial replies into
 * move_error or scope_error. Serial traffic and relay changes are also passed to the platform
 * trace.
 */
#include "camera/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "core/state_reset.h"
#include "platform/serial_trace.h"

int filter_wheel_comport = 2;
short Filterbox_Filter = 1;
int Max_Filters = 7;
int filter_wheel = 0;
char Filterbox_Filter_Name[8][10] = {"Blank",    "Filter 2", "Filter 3", "Filter 4",
                                     "Filter 5", "Filter 6", "Filter 7", "Filter 8"};
unsigned char Noctlinkcommand = 0;
int selfguiding_exposure = 0;
char move_error[100];
char scope_error[100];

namespace {

constexpr unsigned char kToDevice = 0x40;    // sends data or nothing
constexpr unsigned char kFromDevice = 0xC0;  // the answer comes back

constexpr int kSetupBytes = 8;
// Parameter bytes that fit in the block after the setup header; serial_write copies at most this
// many.
constexpr int kMaxParameters = static_cast<int>(Camera::kCommandBytes) - kSetupBytes;
// A serial reply copy can hold 33 characters plus the terminator, 34 bytes, which fits move_error
// and scope_error.
constexpr int kSerialReplyBytes = 33;

enum Code : unsigned char {
    kEcho = 0,
    kClear = 1,
    kReadDelayed = 2,
    kReadNow = 3,
    kRelays = 9,
    kSerialWrite = 10,
    kSerialRead = 11,
    kTypeWord = 14,
};

// Little-endian, low 16 bits only: v = 0x1234 gives 0x34 at offset and 0x12 at offset + 1.
void put16(unsigned char* block, int offset, int v) {
    block[offset] = static_cast<unsigned char>(v & 0xFF);
    block[offset + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// Zeroes the block and writes its setup header.
void header(unsigned char* block, unsigned char request, unsigned char code, int value, int index, int length) {
    // Zeroing the whole block means parameter bytes a command does not set are sent as zero.
    std::memset(block, 0, Camera::kCommandBytes);
    block[0] = request;
    block[1] = code;
    put16(block, 2, value);
    put16(block, 4, index);
    put16(block, 6, length);
}

// Copies a serial reply up to the first '#' (dropped), at most 33 characters.
void copy_serial_reply(const char* reply, char* dest) {
    int i = 0;
    while (i < kSerialReplyBytes && reply[i] != '#') {
        dest[i] = reply[i];
        ++i;
    }
    dest[i] = '\0';
}

}  // namespace

// ---- Camera commands ----

bool Camera::clear_sensor() {
    header(command_, kToDevice, kClear, 0, kMainCamera, 0);
    return send(kSetupBytes);
}

bool Camera::clear_vertical() {
    header(command_, kToDevice, kClear, 8, kMainCamera, 0);
    return send(kSetupBytes);
}

bool Camera::clear_guider() {
    header(command_, kToDevice, kClear, 0, kGuiderCamera, 0);
    return send(kSetupBytes);
}

bool Camera::echo() {
    header(command_, kToDevice, kEcho, 0, kMainCamera, 1);
    command_[8] = 0;
    // Both transfers run before the results are combined, so the reply is read even after a failed
    // send.
    const bool sent = send(kSetupBytes + 1);
    const bool got = receive(1);
    return sent && got;
}

bool Camera::ask_type_word(bool say) {
    header(command_, kFromDevice, kTypeWord, 0, kMainCamera, 2);
    const bool sent = send(kSetupBytes);
    const bool got = receive(2);
    const auto lo = static_cast<unsigned char>(reply_[0]);
    const auto hi = static_cast<unsigned char>(reply_[1]);
    // Bytes 0x34, 0x12 give type word 0x1234 (4660). The word is stored even when a transfer
    // failed, from whatever the reply buffer holds.
    type_word_ = static_cast<short>(lo | (hi << 8));
    if (say) {
        char text[40];
        std::snprintf(text, sizeof text, "Camera Type is -  %5d", type_word_);
        note(text);
    }
    return sent && got;
}

long Camera::build_read(int command, int field, int which, int x, int y, int width, int height, int binx, int biny,
                        int delay) {
    const bool delayed = command == kReadDelayed;
    header(command_, kToDevice, delayed ? kReadDelayed : kReadNow, field, which, delayed ? 14 : 10);
    put16(command_, 8, x);
    put16(command_, 10, y);
    put16(command_, 12, width);
    put16(command_, 14, height);
    command_[16] = static_cast<unsigned char>(binx);
    command_[17] = static_cast<unsigned char>(biny);
    if (delayed) put16(command_, 18, delay);
    // The count sent is the 8 setup bytes plus the declared parameter length: 8 + 14 = 22 delayed,
    // 8 + 10 = 18 immediate.
    byte_count_ = delayed ? 22 : 18;
    return byte_count_;
}

bool Camera::serial_write(int port, const char* data, int len) {
    header(command_, kToDevice, kSerialWrite, 0, port, len);
    // The characters up to the terminating zero; what `len` counts beyond them stays zero.
    if (data) std::memcpy(command_ + kSetupBytes, data, strnlen(data, kMaxParameters));
    // The count sent follows `len`, not the copied text.
    const bool ok = send(kSetupBytes + static_cast<long>(len));
    // The trace gets `len` limited to the parameter area: a negative `len` traces nothing.
    const long sent = std::clamp(static_cast<long>(len), 0L, static_cast<long>(kMaxParameters));
    platform::note_serial(port, true, command_ + kSetupBytes, static_cast<std::size_t>(sent));
    return ok;
}

bool Camera::serial_read(int port, int length) {
    header(command_, kToDevice, kSerialRead, 0, port, length);
    const bool sent = send(kSetupBytes);
    const bool got = receive(length);
    // Only the bytes the camera actually returned are traced.
    platform::note_serial(port, false, reply_bytes(), static_cast<std::size_t>(bytes_returned_));
    return sent && got;
}

bool Camera::set_relays(unsigned char bits) {
    header(command_, kToDevice, kRelays, bits, kMainCamera, 0);
    const bool ok = send(kSetupBytes);
    platform::note_relays(bits);
    return ok;
}

bool Camera::move_filter_wheel(int port, int position) {
    // 0xA5 0x01 n and a check byte, the 8-bit sum of the three (0xA7 … 0xAD for
    // positions 1 … 7). Position 8 has no bytes of its own in the wheel's
    // command list; it is sent as the natural continuation, n = 8 with check
    // byte 0xAE.
    const auto n = static_cast<unsigned char>(position);
    // Five bytes, so a terminating zero follows the four command bytes and serial_write's strnlen
    // copies no further.
    char data[5];
    data[0] = static_cast<char>(0xA5);
    data[1] = 0x01;
    data[2] = static_cast<char>(n);
    data[3] = static_cast<char>((0xA5 + 0x01 + n) & 0xFF);
    data[4] = '\0';
    // Exactly four bytes are sent; for position 3 that is 0xA5 0x01 0x03 0xA9.
    return serial_write(port, data, 4);
}

// ---- The program camera's commands ----

void HV_wiper() { camera().clear_sensor(); }

void HV_clearvert() { camera().clear_vertical(); }

void HV_guider_clear() { camera().clear_guider(); }

void EchoCCD() { camera().echo(); }

void GetCCDType() { camera().ask_type_word(Debug_Mode != 0); }

void build_read_command(int command, int field, int which, int x, int y, int width, int height, int binx,
                        int biny, int delay) {
    camera().build_read(command, field, which, x, y, width, height, binx, biny, delay);
}

void WriteSerial(int port, const char* data, int len) { camera().serial_write(port, data, len); }

void ReadSerial(int port) {
    // A full 33-byte read; copy_serial_reply stops at the first '#', so "E1#..." leaves "E1" in
    // move_error.
    camera().serial_read(port, kSerialReplyBytes);
    copy_serial_reply(camera().reply(), move_error);
}

std::string ReadSerialBytes(int port, int length) {
    Camera& cam = camera();
    cam.serial_read(port, length);
    // A length of zero or less gives an empty string.
    const unsigned long want = length > 0 ? static_cast<unsigned long>(length) : 0;
    // A short reply gives a shorter string, never more than the camera returned.
    return std::string(cam.reply(), std::min(cam.bytes_returned(), want));
}

void CheckSerialReturn(int port) {
    Camera& cam = camera();
    // The first byte decides: '0' means accepted. Any other byte means the reason text follows and
    // is read in a second transfer.
    cam.serial_read(port, 1);
    if (cam.reply()[0] == '0') {
        scope_error[0] = '\0';
        return;
    }
    cam.serial_read(port, kSerialReplyBytes);
    copy_serial_reply(cam.reply(), scope_error);
}

void NoctlinkWrite() { camera().set_relays(Noctlinkcommand); }

void change_filterbox_filter() { camera().move_filter_wheel(filter_wheel_comport, Filterbox_Filter); }

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    Filterbox_Filter, Filterbox_Filter_Name, Max_Filters, Noctlinkcommand, filter_wheel,
    filter_wheel_comport, move_error, scope_error, selfguiding_exposure};
}  // namespace
