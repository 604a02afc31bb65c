/*
 * Turns each written command block into one call on the camera model and keeps that call's answer
 * as the pending reply. Write() checks the block's size and passes it to Dispatch(), which decodes
 * the setup header and accepts only the exact shape of one known command. SetReply() then swaps in
 * the new reply and rewinds reply_pos_, and Read() drains reply_ from there. A refused block bumps
 * refused_ and leaves any pending reply as it was.
 */
#include "sim/protocol.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// Little-endian: bytes 0x34, 0x12 give 0x1234.
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

bool Protocol::Write(const std::uint8_t* block, std::size_t n) {
    // Whatever the block holds, it crosses the wire before the device sees it.
    if (block != nullptr && n > 0) device_.CommandArrives();
    // The n >= kSetupBytes test is what lets Dispatch() read header bytes 0 to 7 without checking
    // again.
    if (block == nullptr || n < kSetupBytes || n > kMaxBlockBytes || !Dispatch(block, n)) {
        ++refused_;
        return false;
    }
    return true;
}

std::size_t Protocol::Read(std::uint8_t* buf, std::size_t n) {
    // Clamped to what is pending: with 5 bytes pending and 64 asked, 5 are copied and the next
    // call returns 0.
    const std::size_t count = std::min(n, pending());
    if (count == 0 || buf == nullptr) return 0;
    device_.TransferReply(count);
    std::memcpy(buf, reply_.data() + reply_pos_, count);
    reply_pos_ += count;
    return count;
}

void Protocol::SetReply(std::vector<std::uint8_t> reply) {
    reply_ = std::move(reply);
    reply_pos_ = 0;
}

bool Protocol::Dispatch(const std::uint8_t* b, std::size_t n) {
    const std::uint8_t type = b[0];
    const std::uint8_t code = b[1];
    const std::uint16_t value = Le16(b + 2);
    const std::uint16_t index = Le16(b + 4);
    const std::uint16_t length = Le16(b + 6);
    // Every command sends the setup header plus exactly `extra` parameter bytes.
    auto is = [&](std::uint8_t want_type, std::size_t extra) {
        return type == want_type && n == kSetupBytes + extra;
    };

    switch (code) {
    case kCmdEcho:
        if (!is(kRequestOut, 1) || value != 0 || index != 0 || length != 1) return false;
        SetReply({0});
        return true;

    case kCmdClear:
        if (!is(kRequestOut, 0) || length != 0) return false;
        // Three value/index pairs are known: (0, 0) wipes the main sensor, (8, 0) clears
        // vertically, (0, 1) clears the guider.
        if (value == kClearWholeSensor && index == 0) {
            device_.WipeSensor();
        } else if (value == kClearVertical && index == 0) {
            device_.ClearVertical();
        } else if (value == kClearWholeSensor && index == 1) {
            device_.ClearGuider();
        } else {
            return false;
        }
        SetReply({});
        return true;

    case kCmdReadNow:
    case kCmdReadDelayed: {
        const bool delayed = code == kCmdReadDelayed;
        // Immediate reads carry 10 parameter bytes (offsets 8 to 17); delayed reads carry 14, and
        // bytes 18 and 19 give the delay in milliseconds.
        const std::size_t params = delayed ? 14 : 10;
        if (!is(kRequestOut, params) || length != params) return false;
        ReadRequest r;
        r.camera = index;
        r.field = value;
        r.x = Le16(b + 8);
        r.y = Le16(b + 10);
        r.width = Le16(b + 12);
        r.height = Le16(b + 14);
        r.bin_x = b[16];
        r.bin_y = b[17];
        r.delay_ms = delayed ? Le16(b + 18) : 0;
        if (!CameraModel::IsValidRead(r)) return false;
        SetReply(device_.ReadFrame(r));
        return true;
    }

    case kCmdRelays:
        if (!is(kRequestOut, 0) || index != 0 || length != 0 || value > 0xFF) return false;
        device_.SetRelays(static_cast<std::uint8_t>(value));
        SetReply({});
        return true;

    case kCmdSerialWrite:
        // Here the length varies: the block must hold exactly `length` bytes after the header, so
        // with kMaxBlockBytes at 64 a single write sends at most 56.
        if (type != kRequestOut || value != 0 || length == 0 || n != kSetupBytes + length) {
            return false;
        }
        device_.SerialWriteBytes(index, b + kSetupBytes, length);
        SetReply({});
        return true;

    case kCmdSerialRead:
        if (!is(kRequestOut, 0) || value != 0 || length == 0 || length > kMaxSerialRead) {
            return false;
        }
        SetReply(device_.SerialRead(index, length));
        return true;

    case kCmdCcdType: {
        if (!is(kRequestIn, 0) || value != 0 || index != 0 || length != 2) return false;
        const std::uint16_t t = device_.ccd_type();
        // Low byte first: a type of 0x0102 reads back as 0x02, 0x01.
        SetReply({static_cast<std::uint8_t>(t & 0xFF), static_cast<std::uint8_t>(t >> 8)});
        return true;
    }

    default:
        return false;
    }
}

}  // namespace sim
