// The exposure call: one main-camera exposure asked for with explicit values
// (readout mode, milliseconds, field or binning, where the frame goes, how the
// wait is watched) and answered with the frame. It opens no window and reads
// none of the run's or the dialogs' variables; the exposure run, focus mode,
// the guide-frame reads and any other driver of the camera call it. The first
// long enough field read measures the camera's field transfer time
// (Camera::link_ms), and a wait with a check is the stopping pump's wait in
// progress (ticks, endticks). Without a camera argument the program's camera is used.
//
// An exposure is two halves, usable apart when the caller has work between
// them (the exposure run ends self-guiding and shows its caption between the
// wait and the read): `expose` clears the sensor and waits, `read_frame`
// sends the read command and places the reply. `take_exposure` does both.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class Camera;

// The main camera's readout modes. The first four are the camera dialog's
// modes, each a whole 376 × 290 or 752 × 580 frame (camera/readout_modes.h
// runs their sequences); the other three are single reads.
enum class ReadoutMode {
    Binned,       // "Binned": both fields binned 2 × 1 in the camera: 376 × 290 at the start of the plane
    FastHighRes,  // "High Res (Fast)": both fields summed into the even rows, the odd rows interpolated
    Progressive,  // "High Res(Progressive)": field 1, then field 2 of the same exposure
    Interlaced,   // "High Res(Interlaced)": both fields summed into the even rows, then a second
                  // exposure for field 2 in the odd rows
    Field,        // one field of 752 × 290 into every other row of a 752 × 580 plane
    Focus,        // the 128 × 128 frame at (x, y) on the sensor, at the start of the plane
    Guide,        // the same frame while a main exposure integrates: only the vertical registers are cleared
};
constexpr int kFrameModes = 4;  // Binned … Interlaced, the camera dialog's modes

// How the sensor is cleared before the exposure starts.
enum class SensorClear {
    None,
    Vertical,  // the vertical registers only (the main exposure goes on)
    Full,      // the vertical registers, then the whole sensor
};

// How a wait without a check clears the vertical registers: never, or at
// least every kClearInterval ms, before each sleep or after it.
enum class WaitClears { None, BeforeEachSleep, AfterEachSleep };

// The wait of an exposure in progress, as a check sees it.
class ExposureWait {
public:
    ExposureWait(std::uint32_t start, std::uint32_t deadline) : start_(start), deadline_(deadline) {}
    std::uint32_t start() const { return start_; }
    std::uint32_t deadline() const { return deadline_; }
    // Moves the end of the wait (an exposure that goes on in a new half);
    // the stopping pump idles no later than the new deadline.
    void restart(std::uint32_t now, std::uint32_t deadline);

private:
    std::uint32_t start_;
    std::uint32_t deadline_;
};

struct ExposureRequest {
    ReadoutMode mode = ReadoutMode::Binned;
    int ms = 0;                        // exposure in milliseconds
    int field = 3;                     // Field, Focus, Guide: 1 or 2 for one field, 3 for both
    int line = 0;                      // Field: the plane row the field's first row goes to (0 or 1)
    int x = 0, y = 0;                  // Focus, Guide: the frame's top-left on the sensor
    int delayed = -1;                  // 1: the camera waits `ms` before it sends, 0: it sends now,
                                       // -1: the mode's rule (camera_times_exposure)
    unsigned short* plane = nullptr;   // where the frame goes; nothing is placed when null
    int gain = 1;                      // Focus, Guide: each sample times this, limited to 65535
    SensorClear clear = SensorClear::Full;
    bool wait = true;                  // wait `ms` out before the read
    WaitClears clears = WaitClears::None;
    // After the clears, before the wait starts: false when the exposure is
    // not to be waited for (the caller's start failed).
    std::function<bool()> started;
    // Asked on every pass of the wait; it paces the wait itself (it handles
    // messages) and answers true to end the wait before its deadline. Without
    // it the wait sleeps.
    std::function<bool(ExposureWait&)> check;
};

struct ExposureFrame {
    unsigned short* plane = nullptr;  // where the frame is (the request's plane)
    int width = 0;                    // the frame's width and height in the plane
    int height = 0;
    std::uint32_t start = 0;          // the millisecond clock when the exposure started
    std::uint32_t end = 0;            // and when the frame had been read
    bool stopped = false;             // the check ended the wait early
    // Why the frame is not complete, in words; empty when the whole reply came.
    std::string failure;
};

// Whether the camera itself times an exposure of `ms` in this mode: its read
// command then carries the delay (binned below 1000 ms, the others up to 1000 ms).
bool camera_times_exposure(ReadoutMode mode, int ms);

// Clears the sensor and waits the exposure out (or until the check says
// stop). The frame returned carries only the start and the end of the wait.
ExposureFrame expose(Camera& camera, const ExposureRequest& request);
// Sends the read command of the request and places the reply in its plane.
// The frame modes read one field here, as Field does.
ExposureFrame read_frame(Camera& camera, const ExposureRequest& request);
// One exposure: `expose`, then `read_frame` unless the wait was stopped.
ExposureFrame take_exposure(Camera& camera, const ExposureRequest& request);

ExposureFrame expose(const ExposureRequest& request);
ExposureFrame read_frame(const ExposureRequest& request);
ExposureFrame take_exposure(const ExposureRequest& request);

// The guider camera's whole frame, read now: each byte v becomes the sample
// v × 256 in `plane` (500 × 290; nothing is placed when null).
ExposureFrame read_guider(Camera& camera, unsigned short* plane);
// Empties the guider sensor: a guider read whose reply is discarded, then two guider clears.
void empty_guider(Camera& camera);

// Longest sleep between two clears of the vertical registers in a wait, ms.
constexpr std::uint32_t kClearInterval = 10000;
