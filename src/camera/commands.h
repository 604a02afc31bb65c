// The camera interface's command set. Every command is built in the camera's
// 64-byte command block (zeroed first, so bytes a command does not set are zero):
//
//   offset 0  request type: 0x40 for commands that send data or nothing,
//             0xC0 for a request whose answer comes back
//   offset 1  command code
//   offset 2  value, little-endian
//   offset 4  index, little-endian: camera (0 main, 1 guider) or serial port
//   offset 6  parameter length, little-endian
//   offset 8  parameter bytes
//
// and sent as one transfer; a reply is read into the camera's reply buffer.
// No command checks its reply: after a failed transfer (noted by the camera)
// the caller works with whatever the reply buffer holds.
//
// The functions below are the program camera's commands (camera()), with the
// state of the serial ports, relays and filter wheel as the program keeps it;
// the Camera methods take the same commands with explicit values.
#pragma once

#include <string>

#include "camera/camera.h"

// ---- State of the serial ports, relays and filter wheel on the camera interface ----
extern int filter_wheel_comport;   // serial port of the filter wheel (default 2)
extern short Filterbox_Filter;     // filter wheel position to move to, 1 … Max_Filters (default 1)
extern int Max_Filters;            // positions of the filter wheel (default 7)
extern int filter_wheel;           // a filter wheel is fitted (default 0)
extern char Filterbox_Filter_Name[8][10];  // filter names, zero-terminated (default "Blank", "Filter 2" … "Filter 8")
extern unsigned char Noctlinkcommand;  // relay bit pattern of the autoguider socket (default 0)
extern int selfguiding_exposure;   // self-guiding exposure in ms; delay of the guide read (default 0)
extern char move_error[100];       // text of the last ReadSerial, without its '#'
extern char scope_error[100];      // telescope's answer to a go-to: empty when accepted

// Camera selector of the read and clear commands.
constexpr int kMainCamera = 0;
constexpr int kGuiderCamera = 1;

// Reply lengths of the read commands, in bytes.
constexpr long kFullFieldBytes = 436160;    // 752 × 290 16-bit samples
constexpr long kBinnedFieldBytes = 218080;  // 376 × 290 16-bit samples
constexpr long kFocusFrameBytes = 32768;    // 128 × 128 16-bit samples
constexpr long kGuiderFrameBytes = 145000;  // 500 × 290 8-bit samples

// Clears the whole main sensor.
void HV_wiper();
// Clears the main sensor's vertical registers.
void HV_clearvert();
// Clears the guider sensor.
void HV_guider_clear();
// Sends the echo command and reads its one-byte answer (not examined).
void EchoCCD();
// Asks for the camera type word (noted with Debug_Mode); camera().type_word() holds it.
void GetCCDType();

// Builds a read command in the program camera's block: see Camera::build_read.
void build_read_command(int command, int field, int which, int x, int y, int width, int height, int binx,
                        int biny, int delay);

// Sends `len` bytes of `data` (up to its terminating zero) to a serial port.
void WriteSerial(int port, const char* data, int len);
// Reads 33 bytes a serial port received into move_error, up to the first '#'.
void ReadSerial(int port);
// Reads `length` bytes a serial port received, as they came (zeros where
// nothing came), leaving move_error and scope_error alone.
std::string ReadSerialBytes(int port, int length);
// Reads the telescope's answer to a go-to into scope_error: a first byte '0'
// (accepted) leaves it empty, anything else brings the reason text.
void CheckSerialReturn(int port);
// Sets the relays of the autoguider socket to Noctlinkcommand.
void NoctlinkWrite();
// Moves the filter wheel to position Filterbox_Filter.
void change_filterbox_filter();
