// The camera interface as one object: the USB channel found by discovery, the
// 64-byte command block and the receive buffer every command goes through, the
// lengths of the last transfers, what the camera said it is, and the measured
// transfer time of one field. The program works with one default instance
// (camera()); the INDI driver keeps one of its own.
//
// A command is one send of the command block, optionally followed by one
// receive into the reply buffer. Every operation answers whether it worked;
// the camera shows nothing itself. What the user is to be told (a failed
// transfer, discovery's findings) goes, at the moment it happens, to the
// notes sink its owner installed, which decides how to show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class CameraBus;
class CameraChannel;
}  // namespace platform

// One thing the camera has to tell its user.
struct CameraNote {
    std::string text;
    bool error = false;  // one of discovery's error boxes (caption "Error"), not a plain message
};

// One interface found during discovery; kept for information only.
struct HidDeviceRecord {
    unsigned short VID;       // vendor id; 0 when the index holds no interface
    char VendorName[256];     // manufacturer string, or "- not present -"
    unsigned short PID;       // product id
    char ProductName[256];    // product string
};

constexpr int kMaxHidDevices = 20;

// Whether the camera can be used, and if not why (in words).
struct CameraReady {
    bool ready = false;
    std::string reason;
};

class Camera {
public:
    static constexpr std::size_t kCommandBytes = 64;
    static constexpr std::size_t kReceiveBytes = 1000000;
    static constexpr int kLinkNotMeasured = 3000;  // link_ms() before the first measurement

    Camera();
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Where the notes go; without a sink they are dropped.
    void set_notes(std::function<void(const CameraNote&)> sink) { notes_ = std::move(sink); }

    // ---- The link ----

    // Finds and opens the camera interface on `bus` (none: no camera). With
    // several, the one at the highest index is used. `details` adds the
    // "Camera Found" note. True when an interface was found and opened.
    bool discover(platform::CameraBus* bus, bool details);
    // Discovery unless the camera has been found already; then, when
    // `ask_type`, the type word is asked for (noted when `say_type`). Not
    // ready, with the reason, when there is no camera.
    CameraReady ensure_found(platform::CameraBus* bus, bool details, bool ask_type, bool say_type);
    // Closes the channel; the next use runs discovery again.
    void release();
    // Puts the object back as it starts (tests between cases). The channel is
    // let go without being closed: the bus it came from may be gone already.
    void reset_state();
    bool found() const { return found_; }
    // Counts the link as found without a channel (a loop driven without a camera).
    void assume_found(bool found) { found_ = found; }
    platform::CameraChannel* channel() const { return channel_.get(); }
    // The interface discovery found at `index` (0 … kMaxHidDevices - 1).
    const HidDeviceRecord& device(int index) const { return devices_[index]; }
    // Number of channels opened so far; it stands for the handle in the "Camera Found" note.
    int handles_opened() const { return handles_opened_; }

    // The camera type word as the camera last gave it.
    short type_word() const { return type_word_; }
    // Measured transfer time of one full field in ms (kLinkNotMeasured until measured).
    int link_ms() const { return link_ms_; }
    void set_link_ms(int ms) { link_ms_ = ms; }

    // ---- Transfers ----

    // The command block; a command is built here before it is sent.
    unsigned char* command() { return command_; }
    const unsigned char* command() const { return command_; }
    // The receive buffer: the start holds the last reply.
    char* reply() { return reply_.get(); }
    const char* reply() const { return reply_.get(); }
    const unsigned char* reply_bytes() const { return reinterpret_cast<const unsigned char*>(reply_.get()); }
    // Length of the last transfer asked for.
    long byte_count() const { return byte_count_; }
    unsigned long bytes_written() const { return bytes_written_; }
    unsigned long bytes_returned() const { return bytes_returned_; }

    // Writes the first `count` bytes of the command block (at most 64) as one transfer.
    bool send(long count);
    // Reads `count` bytes (at most the buffer's size) into the start of the
    // reply buffer as one transfer. Only the bytes that arrived are replaced;
    // a failed read changes nothing.
    bool receive(long count);

    // ---- Commands (the wire format is described in commands.h) ----

    bool clear_sensor();    // the whole main sensor
    bool clear_vertical();  // the main sensor's vertical registers
    bool clear_guider();    // the guider sensor
    bool echo();            // the echo command and its one-byte answer (not examined)
    // Asks for the type word and keeps it; `say` notes "Camera Type is - …".
    bool ask_type_word(bool say);
    // Builds a read command in the block and returns its length: command 3 reads
    // now (18 bytes), command 2 reads after `delay` ms (22 bytes).
    long build_read(int command, int field, int which, int x, int y, int width, int height, int binx, int biny,
                    int delay);
    // Sends `len` bytes of `data` (up to its terminating zero) to a serial port.
    bool serial_write(int port, const char* data, int len);
    // Asks a serial port for `length` received bytes and reads them into the reply buffer.
    bool serial_read(int port, int length);
    // Sets the relays of the autoguider socket.
    bool set_relays(unsigned char bits);
    // Moves the filter wheel on `port` to `position` (1 … 8).
    bool move_filter_wheel(int port, int position);

private:
    void note(std::string text, bool error = false);

    std::function<void(const CameraNote&)> notes_;
    std::unique_ptr<platform::CameraChannel> channel_;
    HidDeviceRecord devices_[kMaxHidDevices] = {};
    bool found_ = false;
    int handles_opened_ = 0;
    short type_word_ = 0;
    int link_ms_ = kLinkNotMeasured;
    unsigned char command_[kCommandBytes] = {};
    std::unique_ptr<char[]> reply_;
    std::unique_ptr<unsigned char[]> staging_;  // a reply lands here first, so a failed read leaves reply() alone
    long byte_count_ = 0;
    unsigned long bytes_written_ = 0;
    unsigned long bytes_returned_ = 0;
};

// The program's camera.
Camera& camera();
