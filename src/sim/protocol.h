// The wire side of the simulated camera interface: decodes the command blocks
// the program sends and holds the reply bytes it reads back.
//
// A command block is an 8-byte setup header followed by parameter bytes:
//   0  request type: 0x40 (data to the device or none), 0xC0 (answer expected)
//   1  command code
//   2  value, little-endian 16 bits (only the low byte is used)
//   4  index, little-endian 16 bits: camera (0 main, 1 guider) or serial port
//   6  parameter length, little-endian 16 bits
//   8  parameters
// Write() accepts a block only when every field and the byte count match a
// known command exactly; anything else is refused and changes nothing. An
// accepted command replaces any reply still pending; Read() hands out the
// reply, possibly over several calls, and returns fewer bytes than asked when
// less is pending.
//
// The link takes time on the device's clock: every block written spends the
// command latency on the wire before the device acts on it, and every read
// spends the transfer time of the bytes it returns (CameraModel::Params).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/camera_model.h"

namespace sim {

inline constexpr std::uint8_t kRequestOut = 0x40;
inline constexpr std::uint8_t kRequestIn = 0xC0;

inline constexpr std::uint8_t kCmdEcho = 0;
inline constexpr std::uint8_t kCmdClear = 1;
inline constexpr std::uint8_t kCmdReadDelayed = 2;
inline constexpr std::uint8_t kCmdReadNow = 3;
inline constexpr std::uint8_t kCmdRelays = 9;
inline constexpr std::uint8_t kCmdSerialWrite = 10;
inline constexpr std::uint8_t kCmdSerialRead = 11;
inline constexpr std::uint8_t kCmdCcdType = 14;

inline constexpr std::uint16_t kClearWholeSensor = 0;   // value of the clear command
inline constexpr std::uint16_t kClearVertical = 8;
inline constexpr std::size_t kSetupBytes = 8;
inline constexpr std::size_t kMaxBlockBytes = 64;
inline constexpr std::size_t kMaxSerialRead = kMaxBlockBytes;

class Protocol {
public:
    explicit Protocol(CameraModel& device) : device_(device) {}

    bool Write(const std::uint8_t* block, std::size_t n);
    std::size_t Read(std::uint8_t* buf, std::size_t n);

    std::size_t pending() const { return reply_.size() - reply_pos_; }
    std::uint64_t refused_count() const { return refused_; }
    CameraModel& device() { return device_; }

private:
    bool Dispatch(const std::uint8_t* block, std::size_t n);
    void SetReply(std::vector<std::uint8_t> reply);

    CameraModel& device_;
    std::vector<std::uint8_t> reply_;
    std::size_t reply_pos_ = 0;
    std::uint64_t refused_ = 0;
};

}  // namespace sim
