// The simulated camera interface, device side: the interlaced main camera,
// the guider camera, the sky they look at, the mount that moves that sky,
// the serial ports (telescope, filter wheel) and the autoguider relays.
//
// This class is the model only; the command blocks that reach it over the
// wire are decoded by sim::Protocol (protocol.h), which calls the methods here.
//
// Time comes from an injected clock (milliseconds, wrapping at 2^32 like the
// program's platform clock). Each sensor row remembers when it was last reset
// and collects light from then until it is read, so a read sees exactly the
// exposure the program's timing produced.
//
// Main sensor: 752 x 580 pixels, interlaced. Even sensor rows (0, 2, ...) form
// field 1, odd rows field 2; the read commands address the 290 rows of a field.
// Guider sensor: 500 x 290 pixels, 8 bits per pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "sim/mount_errors.h"
#include "sim/mount_model.h"
#include "sim/star_field.h"

namespace sim {

inline constexpr int kMainWidth = 752;
inline constexpr int kMainHeight = 580;
inline constexpr int kFieldRows = 290;
inline constexpr int kGuiderWidth = 500;
inline constexpr int kGuiderHeight = 290;
inline constexpr int kMaxFilters = 8;

// One read command's parameters as the device understands them.
struct ReadRequest {
    int camera = 0;    // 0 main, 1 guider
    int field = 3;     // 1 field 1 (even rows), 2 field 2 (odd rows), 3 both summed
    int x = 0;         // first column, unbinned pixels
    int y = 0;         // first row of the 290-row field grid
    int width = kMainWidth;   // unbinned pixels
    int height = kFieldRows;  // rows
    int bin_x = 1;
    int bin_y = 1;
    std::uint32_t delay_ms = 0;  // wait before reading (read-after-delay command)
};

struct SerialWrite {
    std::uint32_t time_ms = 0;
    std::vector<std::uint8_t> data;
};

struct RelayEvent {
    std::uint32_t time_ms = 0;
    std::uint8_t bits = 0;
};

// The device logs the relay changes and the serial writes it receives, for
// tests to read: the most recent kLogWindow of each (per port), so a long run
// holds no more than a short one.
inline constexpr std::size_t kLogWindow = 1024;
// Bytes a serial port holds for the program to read; bytes arriving at a full
// port are lost, as in a full receive buffer.
inline constexpr std::size_t kSerialInputBytes = 4096;
// How far back the mount's path is remembered for averaging the sky over an
// exposure: an hour, longer than any exposure.
inline constexpr std::int64_t kMountHistoryMs = 3600 * 1000;
// A sky that moves during an exposure is rendered in slices, each covering at
// most this much of its path (pixels), and no more than kMaxTrailSlices of them.
inline constexpr double kTrailStepPx = 0.5;
inline constexpr int kMaxTrailSlices = 200;

struct HotPixel {
    int x = 0, y = 0;        // main sensor pixel
    double e_per_s = 0.0;    // extra dark current of that pixel
};

class CameraModel {
public:
    // Every parameter has a working default; tests set what they need.
    // Signal of a main-sensor pixel read after t seconds of integration, in ADU:
    //   bias + gain * ((stars + sky) * t * response + (dark + hot) * t + noise)
    // where response is 1 for field 1 and field2_response for field 2 (times the
    // current filter's transmission), and noise is Gaussian with the read noise
    // and, when shot_noise is set, the photon noise of the collected electrons.
    // Each pixel is limited to 0 ... 65535; binned and combined samples are
    // sums of such pixels, again limited to 65535.
    struct Params {
        std::uint64_t seed = 20240611;

        // Sky
        int star_count = 300;
        double brightest_magnitude = 5.5;
        double faintest_magnitude = 14.5;
        double reference_magnitude = 10.0;
        double reference_flux_e_per_s = 40000.0;
        double star_margin_px = 200.0;   // stars also lie this far outside the sensor
        double sky_e_per_px_s = 20.0;
        double seeing_fwhm_px = 2.5;
        double defocus_px = 0.0;         // FWHM widening independent of the focuser
        bool moving_object = false;      // a faint object drifting a few pixels a minute (seeded)
        bool variable_star = false;      // a star whose brightness swings over minutes (seeded)

        // Focuser: stars widen by defocus_px_per_step * |position - best|
        int focuser_position = 5000;
        int focuser_best_position = 5000;
        double defocus_px_per_step = 0.05;
        // Play in the focuser's gears: after the motor turns round it runs this
        // many steps before the drawtube follows (0: none).
        int focuser_backlash_steps = 0;

        // Main sensor
        double gain_adu_per_e = 1.0;
        double bias_adu = 300.0;
        double read_noise_e = 8.0;
        bool shot_noise = true;
        double dark_e_per_px_s = 2.0;
        int hot_pixel_count = 8;
        double hot_pixel_min_e_per_s = 400.0;
        double hot_pixel_max_e_per_s = 4000.0;
        double field2_response = 0.97;   // field 2 collects a few per cent less light
        std::uint16_t ccd_type = 410;    // type word answered to the type request

        // The USB link (full speed). Every command block spends
        // command_latency_ms on the wire before the device acts on it; reply
        // bytes move at link_bytes_per_s, and a transfer ends on a whole
        // millisecond (the 1 ms frames of the bus). A full field of 436160
        // bytes thus takes 437 ms, a binned frame of 218080 bytes 219 ms.
        // 0 for either: that part of the link takes no time.
        int command_latency_ms = 1;
        int link_bytes_per_s = 1000000;

        // Filter wheel on a serial port
        int filter_port = 2;
        int filter_position = 1;
        std::array<double, kMaxFilters> filter_transmission{1, 1, 1, 1, 1, 1, 1, 1};

        // Mount (pixels of the main sensor)
        double drift_x_px_per_s = 0.02;
        double drift_y_px_per_s = -0.01;
        double guide_rate_px_per_s = 3.0;   // 7.5"/s at 2.5"/px: half the sidereal rate
        double dec_backlash_px = 2.0;
        double pixel_scale_arcsec = 2.5;
        double camera_angle_deg = 0.0;      // camera axes against the mount's axes
        double start_ra_hours = 0.0;        // where the mount points at start
        double start_dec_deg = 40.0;
        double recentre_px = 150.0;         // a longer single move shows a new field
        // The LX200 rates besides the guide rate: centre 16 times sidereal,
        // find 1 degree per second, slew 4 degrees per second.
        double centre_rate_px_per_s = 96.0;
        double find_rate_px_per_s = 1440.0;
        double slew_rate_deg_per_s = 4.0;
        // The site: latitude, and local sidereal time at the device's start.
        double site_latitude_deg = 52.0;
        double start_lst_hours = 0.0;

        // Focuser speeds, in steps per second
        double focuser_fast_steps_per_s = 200.0;
        double focuser_slow_steps_per_s = 20.0;

        // Guider camera: its view of the sky and its own electronics (8-bit counts)
        double guider_rotation_deg = 7.0;
        double guider_scale = 0.6;        // guider pixels per main-sensor pixel
        double guider_offset_x = 0.0;
        double guider_offset_y = 0.0;
        double guider_gain_counts_per_e = 0.01;
        double guider_bias_counts = 12.0;
        double guider_read_noise_counts = 1.5;
        double guider_dark_e_per_px_s = 5.0;
    };

    using NowFn = std::function<std::uint32_t()>;
    using SleepUntilFn = std::function<void(std::uint32_t)>;
    using SerialWriteHandler = std::function<void(const std::uint8_t* data, std::size_t n)>;
    using RelayHandler = std::function<void(std::uint8_t bits)>;

    // The sensors start integrating at construction time.
    CameraModel(const Params& params, NowFn now_ms, SleepUntilFn sleep_until);

    const Params& params() const { return params_; }
    // Replaces every parameter. The star field and hot pixels are rebuilt from
    // the seed, the focuser and filter take the positions in `params`; the
    // sensors' integration, the mount position and the port logs are kept.
    void SetParams(const Params& params);

    // --- Sensors ---------------------------------------------------------
    void WipeSensor();        // resets every main-sensor row (starts an exposure)
    void ClearVertical();     // clears the vertical registers: counted only
    void ClearGuider();       // resets every guider row
    // Checks a read request against the sensor geometry.
    static bool IsValidRead(const ReadRequest& request);
    // Performs a read: waits request.delay_ms on the clock, then takes the
    // requested rows (resetting them) and returns the reply bytes; empty when
    // the request is invalid. Moving the bytes to the host is the link's part
    // (TransferReply), so it is timed by whoever reads the reply.
    std::vector<std::uint8_t> ReadFrame(const ReadRequest& request);
    static std::size_t ReplyBytes(const ReadRequest& request);

    // --- The USB link ------------------------------------------------------
    // Clock time a reply of `bytes` takes to reach the host.
    std::uint32_t ReplyTransferMs(std::size_t bytes) const;
    // Waits on the clock while a command block travels to the device.
    void CommandArrives();
    // Waits on the clock while `bytes` of a reply travel to the host.
    void TransferReply(std::size_t bytes);

    std::uint16_t ccd_type() const { return params_.ccd_type; }

    // --- Relays and mount ------------------------------------------------
    void SetRelays(std::uint8_t bits);
    std::uint8_t relays() const { return relays_; }
    const std::deque<RelayEvent>& relay_events() const { return relay_events_; }
    void SetRelayHandler(RelayHandler handler) { relay_handler_ = std::move(handler); }
    SkyOffset sky_offset();          // current offset of the sky on the main sensor
    MountModel& mount() { return mount_; }
    // Periodic error, seeing jitter and the cloud switch, on top of the mount.
    MountErrors& mount_errors() { return errors_; }
    std::int64_t elapsed_ms();       // device time since construction (never wraps)

    // --- Serial ports ----------------------------------------------------
    // Bytes the program sent to `port`.
    void SerialWriteBytes(int port, const std::uint8_t* data, std::size_t n);
    // Up to n queued bytes of `port`, padded with zeros to n bytes.
    std::vector<std::uint8_t> SerialRead(int port, std::size_t n);
    // Makes bytes available for the program to read from `port`.
    void QueueSerialInput(int port, const std::uint8_t* data, std::size_t n);
    void QueueSerialInput(int port, std::string_view text);
    std::size_t SerialInputPending(int port) const;
    const std::deque<SerialWrite>& serial_writes(int port) const;
    // Called after every write to `port` is recorded, e.g. by a telescope model
    // that answers through QueueSerialInput.
    void SetSerialWriteHandler(int port, SerialWriteHandler handler);

    int filter_position() const { return filter_position_; }

    // --- Focuser -----------------------------------------------------------
    void SetFocuserPosition(int position) {
        focuser_position_ = focuser_motor_ = focuser_run_from_ = position;
        focuser_since_ = Now();
    }
    int focuser_position() const { return focuser_position_; }
    double current_defocus_px() const;   // total defocus FWHM term in use
    // Runs the focuser in (-1) or out (+1) at a speed until stopped; the
    // position counts whole steps taken.
    void StartFocuser(int direction, double steps_per_s);
    void StopFocuser();

    // --- Inspection ------------------------------------------------------
    StarField& star_field() { return star_field_; }
    const std::vector<HotPixel>& hot_pixels() const { return hot_pixels_; }
    SkyMapping guider_mapping() const;
    std::uint64_t wipe_count() const { return wipe_count_; }
    std::uint64_t clear_vertical_count() const { return clear_vertical_count_; }
    std::uint64_t guider_clear_count() const { return guider_clear_count_; }
    std::uint64_t read_count() const { return read_count_; }
    // Device time (elapsed_ms scale) of the last reset of a main / guider row.
    std::int64_t main_row_reset_ms(int sensor_row) const { return main_reset_.at(static_cast<std::size_t>(sensor_row)); }
    std::int64_t guider_row_reset_ms(int row) const { return guider_reset_.at(static_cast<std::size_t>(row)); }

private:
    struct Port {
        std::deque<SerialWrite> writes;
        std::deque<std::uint8_t> input;
        SerialWriteHandler handler;
    };

    std::int64_t Now();
    void Spend(std::uint32_t ms);   // lets ms pass on the clock
    void Rebuild();
    // Scatters the stars of the mount's field when it has changed.
    void FollowMountField();
    void RenderStarRates(std::vector<float>& rates, const RenderWindow& window,
                         const std::int64_t* reset, std::int64_t now, const SkyMapping* mapping);
    // How many slices an integration over [t0, t1] is rendered in.
    int TrailSlices(std::int64_t t0, std::int64_t t1);
    std::vector<std::uint8_t> ReadMain(const ReadRequest& r, std::int64_t now, std::uint64_t stream);
    std::vector<std::uint8_t> ReadGuider(const ReadRequest& r, std::int64_t now, std::uint64_t stream);
    void ForgetOldMountHistory();

    Params params_;
    NowFn now_ms_;
    SleepUntilFn sleep_until_;
    std::uint32_t last_raw_ms_ = 0;
    std::int64_t elapsed_ = 0;

    StarField star_field_;
    std::vector<HotPixel> hot_pixels_;
    std::vector<std::vector<std::size_t>> hot_by_row_;  // indices into hot_pixels_
    MountModel mount_;
    MountErrors errors_;
    std::uint64_t render_frame_ = 0;   // the read being rendered, for its jitter draw

    std::array<std::int64_t, kMainHeight> main_reset_{};
    std::array<std::int64_t, kGuiderHeight> guider_reset_{};

    std::uint8_t relays_ = 0;
    std::deque<RelayEvent> relay_events_;
    RelayHandler relay_handler_;
    std::map<int, Port> ports_;
    int filter_position_ = 1;
    int focuser_position_ = 0;
    int focuser_direction_ = 0;
    double focuser_speed_ = 0.0;
    std::int64_t focuser_since_ = 0;
    int focuser_motor_ = 0;      // the motor's position; the drawtube's is focuser_position_
    int focuser_run_from_ = 0;   // where the running motor started
    // Brings the position of a running focuser up to the clock.
    void AdvanceFocuser();
    int field_shown_ = 0;   // the mount's field the star field was scattered for

    std::uint64_t wipe_count_ = 0;
    std::uint64_t clear_vertical_count_ = 0;
    std::uint64_t guider_clear_count_ = 0;
    std::uint64_t read_count_ = 0;
};

}  // namespace sim
