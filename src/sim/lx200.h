// The simulated mount's LX200 side: the bytes the program writes to a serial
// port of the camera interface reach this handset, which frames them into
// commands, carries them out on the mount model (through CameraModel) and
// queues its replies on the same port for the program to read.
//
// Framing: ':' starts a command, '#' ends it; a '#' also ends a command left
// unfinished, so ":Sr 05:07.0" followed by "#:Sd ..." sets the right
// ascension when the second string's '#' arrives. Inside a command ':' is
// text. Bytes outside a command are ignored, as are commands the handset does
// not know.
//
// Commands:
//   0x06 (the acknowledge byte, alone)  reply: the alignment, 'P' polar or 'A' alt-az
//   :RS# :RM# :RC# :RG#        rate: slew, find, centre, guide
//   :Mn# :Ms# :Me# :Mw#        move in that direction at the rate until stopped
//   :Mgn1000# (n s e w, 0 ... 9999 ms)  a guide pulse: that axis moves at the
//                              guide rate for so long, then stops by itself
//   :Qn# :Qs# :Qe# :Qw# :Q#    stop that axis; stop all (a go-to too, where it has got to)
//   :F+# :F-# :FQ# :FF# :FS#   focuser out, in, stop, fast, slow
//   :Sr HH:MM.T#  :Sd sDD*MM#  target coordinates; reply '1' valid, '0' invalid
//                              (HH:MM:SS and sDD*MM:SS, sDD*MM'SS are taken too)
//   :LM nnnn# :LS nnnn# :LC nnnn#  select a Messier, star-list, NGC object
//   :LI#                       reply: the selected object's text and '#'
//   :MS#                       slew to the target: reply '0', or '1', the
//                              reason and '#' (below the horizon, nothing selected)
//   :CM#                       sync: the mount takes where it points for the
//                              target; reply: the object's text (or
//                              "Coordinates matched") and '#'
//   :D#                        reply: one bar (0x7F) for each started ten
//                              degrees a go-to still has to go, and '#'
//   :U#                        switch between low and high precision
//   :GR# :GD#                  reply: where the mount points, "HH:MM.T#",
//                              "sDD*MM#" (high precision "HH:MM:SS#", "sDD*MM'SS#")
//   :Gr# :Gd#                  reply: the target, in the same formats
//   :Gt# :Gg# :GM#             reply: site latitude "sDD*MM#", longitude
//                              (counted westwards) "sDDD*MM#", site name
//   :GG# :GL# :Ga# :GC# :GS#   reply: hours to add for UTC "sHH#", local time
//                              "HH:MM:SS#" (24 h, 12 h), date "MM/DD/YY#",
//                              sidereal time "HH:MM:SS#"
//   :Gc# :GT#                  reply: clock format "24#", tracking rate "60.1#"
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "sim/camera_model.h"
#include "sim/lx200_format.h"
#include "sim/sky_catalogue.h"

namespace sim {

// What the handset knows besides the camera model's parameters (which hold
// the rates, the site's latitude and the sidereal time at the start).
struct HandsetSettings {
    char alignment = 'P';                 // 'P' polar (equatorial), 'A' alt-az
    bool high_precision = false;          // the precision at power-on
    std::string site_name = "HVK sim";
    double longitude_deg = 0.0;           // counted eastwards
    double zone_hours = 0.0;              // local time = UTC + zone_hours
    std::int64_t calendar_start_ms = 1767225600000;   // Unix time at device time 0 (2026-01-01)
};

// One exchange: the command as received (":GR#", or "\x06" for the
// acknowledge byte) and everything answered to it.
using Lx200Trace = std::function<void(const std::string& request, const std::string& answer)>;

class Lx200 {
public:
    explicit Lx200(CameraModel& device) : device_(device) {}

    void SetSettings(const HandsetSettings& settings);
    const HandsetSettings& settings() const { return settings_; }
    // Called after each command the handset has carried out.
    void SetTrace(Lx200Trace trace) { trace_ = std::move(trace); }

    // Listens on a serial port of the camera interface (replaces any handler there).
    void Attach(int port);
    // Bytes the program wrote to `port`.
    void Receive(int port, const std::uint8_t* data, std::size_t n);

    // Inspection.
    char rate() const { return rate_; }   // 'S', 'M', 'C' or 'G'
    std::optional<Pointing> target() const { return target_; }
    const CatalogueObject* selected() const { return selected_; }
    double RatePxPerS(char rate) const;
    bool high_precision() const { return high_precision_; }

private:
    void Execute(int port, const std::string& command);
    void Dispatch(int port, const std::string& command);
    void Reply(int port, const std::string& text);
    void Move();
    void GoTo(int port);
    void Pulse(char direction, int ms);
    bool ExecuteQuery(int port, const std::string& what);
    std::int64_t Now() { return device_.elapsed_ms(); }

    CameraModel& device_;
    std::map<int, std::string> pending_;   // per port: the command being received
    std::map<int, bool> in_command_;
    char rate_ = 'S';
    int x_dir_ = 0, y_dir_ = 0;            // +1 west / south, -1 east / north
    bool focuser_fast_ = true;
    int focuser_dir_ = 0;
    std::optional<double> target_ra_, target_dec_;
    std::optional<Pointing> target_;
    bool target_is_object_ = false;   // the target is the selected object's place
    const CatalogueObject* selected_ = nullptr;
    HandsetSettings settings_;
    bool high_precision_ = false;
    // Guide pulses under way: when each axis's pulse ends, and its direction.
    std::int64_t x_pulse_end_ = 0, y_pulse_end_ = 0;
    int x_pulse_dir_ = 0, y_pulse_dir_ = 0;
    Lx200Trace trace_;
    std::string answered_;   // the answer to the command being carried out
};

}  // namespace sim
