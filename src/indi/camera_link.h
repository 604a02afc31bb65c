// The driver's one way to the camera: opening the interface (the USB camera
// or the simulator), one exposure of either chip as a request that comes back
// as a frame, the autoguider socket's relays and the filter wheel.
//
// Every camera command runs under one lock, so the threads of the driver (the
// two chips' exposures, the guide pulses, the filter wheel) never interleave
// their command blocks. An exposure holds the lock only while it talks to the
// camera: its wait lets pulses and filter moves through.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "camera/camera.h"
#include "camera/exposure_call.h"

namespace platform {
class CameraBus;
}

namespace hvk_indi {

// The main chip's readout modes are the camera dialog's (the first kFrameModes
// of the camera's ReadoutMode); a request is the exposure call's, of which the
// driver sets the mode and the milliseconds.
using ::ExposureRequest;
using ::ReadoutMode;
constexpr int kReadoutModes = kFrameModes;

// A main-chip request of `ms` milliseconds (1 … 36000000) in `mode`.
inline ExposureRequest main_exposure(ReadoutMode mode, int ms) {
    ExposureRequest r;
    r.mode = mode;
    r.ms = ms;
    return r;
}

// A stop request that also wakes a waiting exposure at once.
class StopFlag {
public:
    void Set();
    void Clear();
    bool IsSet() const;
    // Waits until the monotonic clock reaches `deadline_ms` or the flag is set;
    // true when it was set.
    bool WaitUntil(std::uint32_t deadline_ms);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool set_ = false;
};

struct Frame {
    std::vector<std::uint16_t> pixels;  // width × height samples, top row first
    int width = 0, height = 0;
    std::uint32_t start_ms = 0;         // monotonic instant the light started
    std::uint32_t end_ms = 0;           // monotonic instant the frame was assembled
    ReadoutMode mode_used = ReadoutMode::Progressive;
};

enum class ExposeResult { Done, Stopped, Failed };

class CameraLink {
public:
    CameraLink();
    ~CameraLink();

    // Opens the camera interface named by `choice` ("sim" or "usb:VID:PID"):
    // runs discovery, asks for the type word and measures the field transfer.
    // False with the reason in `why` when there is no camera to use.
    bool Open(const std::string& choice, std::string& why);
    // The same on a bus of the caller's (`name` is the choice it stands for).
    bool Open(std::unique_ptr<platform::CameraBus> bus, const std::string& name, std::string& why);
    void Close();
    bool IsOpen() const { return open_; }

    // One main-chip exposure. `why` holds the reason of a failure.
    ExposeResult Expose(const ExposureRequest& request, StopFlag& stop, Frame& frame, std::string& why);
    // One guider-chip exposure of `ms` milliseconds: 500 × 290 samples.
    ExposeResult ExposeGuider(int ms, StopFlag& stop, Frame& frame, std::string& why);

    // Sets the autoguider socket's relays to `bits` (west 1, south 2, north 4, east 8).
    bool SetRelays(std::uint8_t bits, std::string& why);
    // Moves the filter wheel to `position` (1 … 8).
    bool SelectFilter(int position, std::string& why);

    // The measured transfer time of one full field, in milliseconds.
    int FieldTransferMs() const { return camera_.link_ms(); }

private:
    bool WaitReleased(std::uint32_t deadline, StopFlag& stop);
    // The correction of the step between the two fields of a full frame, with
    // the program's choice of method.
    void CorrectFields(unsigned short* plane);
    std::mutex lock_;  // held while a command block is on its way
    Camera camera_;
    std::unique_ptr<platform::CameraBus> bus_;
    bool open_ = false;
    // The frames are assembled here, not in the program's planes.
    std::vector<unsigned short> plane_, work_, guider_, guider_work_;
    bool smooth_with_row_below_ = false;  // direction of the next vertical smoothing
};

// The frame with each `bin` × `bin` block of samples replaced by their mean
// (rounded): (width / bin) × (height / bin) samples, the columns and rows that
// do not fill a block dropped. A bin of 1 or less returns the frame as it is.
Frame bin_frame(const Frame& frame, int bin);

// Text of a mode, as the driver's switch shows it.
const char* mode_label(ReadoutMode mode);

}  // namespace hvk_indi
