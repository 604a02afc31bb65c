#include "camera/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "camera/transport.h"
#include "core/messages.h"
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
constexpr int kMaxParameters = static_cast<int>(sizeof camdata) - kSetupBytes;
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

void put16(int offset, int v) {
    camdata[offset] = static_cast<unsigned char>(v & 0xFF);
    camdata[offset + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}

// Zeroes the block and writes its setup header.
void header(unsigned char request, unsigned char code, int value, int index, int length) {
    std::memset(camdata, 0, sizeof camdata);
    camdata[0] = request;
    camdata[1] = code;
    put16(2, value);
    put16(4, index);
    put16(6, length);
}

// Sends the block as built, ByteCount bytes long.
void send(long count) {
    ByteCount = count;
    SendBlock();
}

// Reads a reply of `count` bytes into ReportBuffer.
void receive(long count) {
    ByteCount = count;
    ReceiveBlock();
}

// Asks a serial port for `length` received bytes and reads them.
void serial_read(int port, int length) {
    header(kToDevice, kSerialRead, 0, port, length);
    send(kSetupBytes);
    receive(length);
    platform::note_serial(port, false, reinterpret_cast<const unsigned char*>(ReportBuffer),
                         static_cast<std::size_t>(BytesReturned));
}

// Copies a serial reply up to the first '#' (dropped), at most 33 characters.
void copy_serial_reply(char* dest) {
    int i = 0;
    while (i < kSerialReplyBytes && ReportBuffer[i] != '#') {
        dest[i] = ReportBuffer[i];
        ++i;
    }
    dest[i] = '\0';
}

}  // namespace

void HV_wiper() {
    header(kToDevice, kClear, 0, kMainCamera, 0);
    send(kSetupBytes);
}

void HV_clearvert() {
    header(kToDevice, kClear, 8, kMainCamera, 0);
    send(kSetupBytes);
}

void HV_guider_clear() {
    header(kToDevice, kClear, 0, kGuiderCamera, 0);
    send(kSetupBytes);
}

void EchoCCD() {
    header(kToDevice, kEcho, 0, kMainCamera, 1);
    camdata[8] = 0;
    send(kSetupBytes + 1);
    receive(1);
}

void GetCCDType() {
    header(kFromDevice, kTypeWord, 0, kMainCamera, 2);
    send(kSetupBytes);
    receive(2);
    const auto lo = static_cast<unsigned char>(ReportBuffer[0]);
    const auto hi = static_cast<unsigned char>(ReportBuffer[1]);
    camtype = static_cast<short>(lo | (hi << 8));
    if (Debug_Mode) {
        char text[40];
        std::snprintf(text, sizeof text, "Camera Type is -  %5d", camtype);
        messages(50, text);
    }
}

void build_read_command(int command, int field, int camera, int x, int y, int width, int height, int binx,
                        int biny, int delay) {
    const bool delayed = command == kReadDelayed;
    header(kToDevice, delayed ? kReadDelayed : kReadNow, field, camera, delayed ? 14 : 10);
    put16(8, x);
    put16(10, y);
    put16(12, width);
    put16(14, height);
    camdata[16] = static_cast<unsigned char>(binx);
    camdata[17] = static_cast<unsigned char>(biny);
    if (delayed) put16(18, delay);
    ByteCount = delayed ? 22 : 18;
}

long prepare_first_read() {
    build_read_command(exposure <= 1000 ? kReadDelayed : kReadNow, ccd_frame, kMainCamera, 0, 0, 752, 290, 1, 1,
                       exposure);
    return kFullFieldBytes;
}

long prepare_binned_read() {
    // The binned read waits in the camera only below one second, unlike the others.
    build_read_command(exposure < 1000 ? kReadDelayed : kReadNow, 3, kMainCamera, 0, 0, 752, 290, 2, 1, exposure);
    return kBinnedFieldBytes;
}

long prepare_focus_read() {
    build_read_command(exposure <= 1000 ? kReadDelayed : kReadNow, ccd_frame, kMainCamera, focus_x, focus_y, 128,
                       128, 1, 1, exposure);
    return kFocusFrameBytes;
}

long prepare_guide_read() {
    // Decided by the main exposure, but the wait is the self-guiding exposure.
    build_read_command(exposure <= 1000 ? kReadDelayed : kReadNow, ccd_frame, kMainCamera, focus_x, focus_y, 128,
                       128, 1, 1, selfguiding_exposure);
    return kFocusFrameBytes;
}

long prepare_autoguider_read() {
    build_read_command(kReadNow, 3, kGuiderCamera, 0, 0, kGuiderWidth, kGuiderHeight, 1, 1, 0);
    return kGuiderFrameBytes;
}

void WriteSerial(int port, const char* data, int len) {
    header(kToDevice, kSerialWrite, 0, port, len);
    // The characters up to the terminating zero; what `len` counts beyond them stays zero.
    if (data) std::memcpy(camdata + kSetupBytes, data, strnlen(data, kMaxParameters));
    send(kSetupBytes + static_cast<long>(len));
    const long sent = std::clamp(static_cast<long>(len), 0L, static_cast<long>(kMaxParameters));
    platform::note_serial(port, true, camdata + kSetupBytes, static_cast<std::size_t>(sent));
}

void ReadSerial(int port) {
    serial_read(port, kSerialReplyBytes);
    copy_serial_reply(move_error);
}

std::string ReadSerialBytes(int port, int length) {
    serial_read(port, length);
    const unsigned long want = length > 0 ? static_cast<unsigned long>(length) : 0;
    return std::string(ReportBuffer, std::min(BytesReturned, want));
}

void CheckSerialReturn(int port) {
    serial_read(port, 1);
    if (ReportBuffer[0] == '0') {
        scope_error[0] = '\0';
        return;
    }
    serial_read(port, kSerialReplyBytes);
    copy_serial_reply(scope_error);
}

void NoctlinkWrite() {
    header(kToDevice, kRelays, Noctlinkcommand, kMainCamera, 0);
    send(kSetupBytes);
    platform::note_relays(Noctlinkcommand);
}

void change_filterbox_filter() {
    // 0xA5 0x01 n and a check byte, the 8-bit sum of the three (0xA7 … 0xAD for
    // positions 1 … 7). Position 8 has no bytes of its own in the wheel's
    // command list; it is sent as the natural continuation, n = 8 with check
    // byte 0xAE.
    const auto n = static_cast<unsigned char>(Filterbox_Filter);
    char data[5];
    data[0] = static_cast<char>(0xA5);
    data[1] = 0x01;
    data[2] = static_cast<char>(n);
    data[3] = static_cast<char>((0xA5 + 0x01 + n) & 0xFF);
    data[4] = '\0';
    WriteSerial(filter_wheel_comport, data, 4);
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    Filterbox_Filter, Filterbox_Filter_Name, Max_Filters, Noctlinkcommand, filter_wheel,
    filter_wheel_comport, move_error, scope_error, selfguiding_exposure};
}  // namespace
