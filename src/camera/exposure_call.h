// The exposure call: one main-camera exposure asked for with explicit values
// (readout mode, milliseconds, field or binning, where the frame goes, how the
// wait is watched) and answered with the frame. It opens no window and reads
// none of the run's or the dialogs' variables; the exposure run, focus mode,
// the guide-frame reads and any other driver of the camera call it.
//
// An exposure is two halves, usable apart when the caller has work between
// them (the exposure run ends self-guiding and shows its caption between the
// wait and the read): `expose` clears the sensor and waits, `read_frame`
// sends the read command and places the reply. `take_exposure` does both.
#pragma once
#include <cstdint>
#include <functional>

enum class ReadoutMode {
    Binned,  // both fields binned 2 × 1 in the camera: 376 × 290 at the start of the plane
    Field,   // one field of 752 × 290 into every other row of a 752 × 580 plane
    Focus,   // the 128 × 128 frame at (x, y) on the sensor, at the start of the plane
    Guide,   // the same frame while a main exposure integrates: only the vertical registers are cleared
};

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
                                       // -1: the mode's rule (Binned below 1000 ms, others up to 1000 ms)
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
};

// Clears the sensor and waits the exposure out (or until the check says
// stop). The frame returned carries only the start and the end of the wait.
ExposureFrame expose(const ExposureRequest& request);
// Sends the read command of the request and places the reply in its plane.
ExposureFrame read_frame(const ExposureRequest& request);
// One exposure: `expose`, then `read_frame` unless the wait was stopped.
ExposureFrame take_exposure(const ExposureRequest& request);

// Longest sleep between two clears of the vertical registers in a wait, ms.
constexpr std::uint32_t kClearInterval = 10000;
