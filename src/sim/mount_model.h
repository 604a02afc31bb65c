// The telescope mount as the simulated cameras see it: an offset of the sky
// on the main sensor, in main-sensor pixels, that changes with time.
//
// The sky drifts slowly (imperfect tracking and polar alignment), moves at the
// guide rate while a guide motion is active (the autoguider relays, or later
// LX200 move commands), and has backlash in declination: when the y motion
// reverses, the gears first cross a gap of dec_backlash pixels of motor travel
// during which the sky does not move. The mount starts with its declination
// gears engaged for south motion.
//
// The offset is piecewise linear in time. The model keeps the corner points
// ("knots") so the mean offset over an exposure can be computed exactly: one
// per change of motion, however often the offset is asked for.
//
// The mount also knows where it points (right ascension and declination). Its
// two axes move the sky along the camera's axes turned by the camera angle,
// the way an ordinary guiding setup is wired: motion east moves the sky
// towards +x, north towards +y, at angle 0, so a star that slipped towards -x
// comes back under an east correction and one that slipped towards -y under
// a north correction. A go-to
// points the mount at new coordinates and shows a new field of stars (a new
// field number, whose seed comes from the coordinates); so does the end of a
// single move that carried the sky further than recentre_px, since the stars
// scattered around the first field do not reach that far.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace sim {

// Autoguider relay bits (the value byte of the relay command), as the
// interface's socket is wired. A set bit closes the relay and moves the mount
// at the guide rate in that direction.
inline constexpr std::uint8_t kRelayWest = 0x01;
inline constexpr std::uint8_t kRelaySouth = 0x02;
inline constexpr std::uint8_t kRelayNorth = 0x04;
inline constexpr std::uint8_t kRelayEast = 0x08;

// The axis motion of each relay: right ascension +1 west, -1 east;
// declination +1 south, -1 north. Opposite relays closed together cancel.
// (On the sensor the sky moves against the axis: east and north towards +x and +y.)
inline int RelayXDirection(std::uint8_t bits) {
    return ((bits & kRelayWest) ? 1 : 0) - ((bits & kRelayEast) ? 1 : 0);
}
inline int RelayYDirection(std::uint8_t bits) {
    return ((bits & kRelaySouth) ? 1 : 0) - ((bits & kRelayNorth) ? 1 : 0);
}

struct MountParams {
    double drift_x_px_per_s = 0.0;
    double drift_y_px_per_s = 0.0;
    double guide_rate_px_per_s = 3.0;
    double dec_backlash_px = 0.0;
    // Pointing: arc seconds of sky per main-sensor pixel, the angle of the
    // camera's axes against the mount's, and where the mount points at start.
    double pixel_scale_arcsec = 2.5;
    double camera_angle_deg = 0.0;
    double start_ra_hours = 0.0;
    double start_dec_deg = 40.0;
    // A manual move that carried the sky further than this shows a new field.
    double recentre_px = 150.0;
};

// Where the mount points: right ascension in hours (0 ... 24), declination in degrees.
struct Pointing {
    double ra_hours = 0.0;
    double dec_deg = 0.0;
};

struct SkyOffset {
    double x = 0.0;
    double y = 0.0;
};

class MountModel {
public:
    explicit MountModel(const MountParams& params = {}, std::int64_t start_ms = 0);

    const MountParams& params() const { return params_; }
    // New rates take effect from time t; the motion before t is kept.
    void SetParams(const MountParams& params, std::int64_t t);

    // Starts or stops guide motion: x_dir and y_dir are -1, 0 or +1.
    void SetGuideMotion(int x_dir, int y_dir, std::int64_t t);
    // Starts or stops motion at a rate of its own (pixels per second): x_dir
    // +1 west, -1 east; y_dir +1 south, -1 north (the sky on the sensor moving
    // the other way).
    void SetMotion(int x_dir, int y_dir, double rate_px_per_s, std::int64_t t);
    // Stops the x (right ascension) or y (declination) axis by itself at the
    // given time, exactly there whenever the model is next asked (a timed
    // guide pulse). Any later SetMotion drops what is scheduled; a time at or
    // before the latest time seen stops the axis at that latest time.
    void ScheduleStop(bool x_axis, std::int64_t at);
    void SetRelays(std::uint8_t bits, std::int64_t t) {
        SetGuideMotion(RelayXDirection(bits), RelayYDirection(bits), t);
    }
    int x_direction() const { return x_dir_; }
    int y_direction() const { return y_dir_; }

    // Moves the sky instantly by (dx, dy) at time t (a slew or a jump).
    void Jump(double dx, double dy, std::int64_t t);

    // Where the mount points at time t; during a go-to, on the way at a steady pace.
    Pointing PointingAt(std::int64_t t);
    // Stops all motion and slews to the target, arriving at arrive_t; the new
    // field shows from t.
    void GoTo(const Pointing& target, std::int64_t t, std::int64_t arrive_t);
    bool Slewing(std::int64_t t) const { return t < slew_end_; }
    // Where a go-to is bound (or the last one went).
    Pointing slew_target() const { return origin_; }
    // Makes the mount take where it points now for `p` (a sync on a known
    // object): the sky on the sensor and the field stay as they are. A go-to
    // under way ends first where it has got to.
    void Sync(const Pointing& p, std::int64_t t);
    // Ends a go-to where it has got to at time t (nothing when none is under way).
    void StopSlew(std::int64_t t);
    // The field of stars in view: 0 the starting one, a new number for each
    // new field, and the seed of its stars.
    int field_number() const { return field_number_; }
    std::uint64_t field_seed() const { return field_seed_; }

    // Offset at time t (t must not go back before the latest time seen).
    SkyOffset OffsetAt(std::int64_t t);
    // Mean offset over [t0, t1]; the offset at t1 when t1 <= t0. Times before
    // the oldest remembered knot use that knot's offset.
    SkyOffset AverageOffset(std::int64_t t0, std::int64_t t1);

    // How far the sky travels along its path over [t0, t1], in pixels; jumps
    // (slews, a new field) cover no path and count nothing.
    double PathLength(std::int64_t t0, std::int64_t t1);

    // Drops knots no longer needed for averages starting at or after t.
    void ForgetBefore(std::int64_t t);
    std::size_t knot_count() const { return knots_.size(); }

private:
    struct Knot {
        double t;  // milliseconds
        double x, y;
    };
    // Brings the path up to time t, carrying out the scheduled stops on the way.
    void AdvanceTo(std::int64_t t);
    // Brings the path up to time t with the motion as it is.
    void AdvanceSteady(std::int64_t t);
    // Sets the axes' directions and rate from the latest time seen.
    void ChangeMotion(int x_dir, int y_dir, double rate_px_per_s, std::int64_t t);
    SkyOffset Interpolate(double t) const;
    // Pointing from the field's origin and the axes' travel since.
    Pointing Settled() const;
    // Makes `p` the origin of a new field with the sky offset back at zero.
    void NewField(const Pointing& p, std::int64_t t);

    MountParams params_;
    std::vector<Knot> knots_;
    int x_dir_ = 0;
    int y_dir_ = 0;
    double move_rate_ = -1.0;   // pixels per second; negative: the guide rate
    // When each axis stops by itself (no stop: kNever).
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    std::int64_t x_stop_at_ = kNever, y_stop_at_ = kNever;
    // Pointing: the origin of the field in view, how far the axes have moved
    // since (pixels, +x west, +y south), and the go-to under way.
    Pointing origin_;
    double travel_x_ = 0.0, travel_y_ = 0.0;
    double move_from_x_ = 0.0, move_from_y_ = 0.0;   // travel when the current move started
    Pointing slew_from_;
    std::int64_t slew_start_ = 0, slew_end_ = 0;
    int field_number_ = 0;
    std::uint64_t field_seed_ = 0;
    // Position inside the declination gear gap: 0 = engaged for north motion,
    // dec_backlash_px = engaged for south motion.
    double gap_ = 0.0;
    // The velocity of the last piece of the path (pixels per second), and
    // whether its end may move on when the motion goes on unchanged.
    double piece_vx_ = 0.0, piece_vy_ = 0.0;
    bool extendable_ = false;
};

}  // namespace sim
