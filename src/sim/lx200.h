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
//   :RS# :RM# :RC# :RG#        rate: slew, find, centre, guide
//   :Mn# :Ms# :Me# :Mw#        move in that direction at the rate until stopped
//   :Qn# :Qs# :Qe# :Qw# :Q#    stop that axis; stop all (a go-to too, where it has got to)
//   :F+# :F-# :FQ# :FF# :FS#   focuser out, in, stop, fast, slow
//   :Sr HH:MM.T#  :Sd sDD*MM#  target coordinates; reply '1' valid, '0' invalid
//                              (HH:MM:SS and sDD*MM:SS are taken too)
//   :LM nnnn# :LS nnnn# :LC nnnn#  select a Messier, star-list, NGC object
//   :LI#                       reply: the selected object's text and '#'
//   :MS#                       slew to the target: reply '0', or '1', the
//                              reason and '#' (below the horizon, nothing selected)
//   :GR# :GD#                  reply: where the mount points, "HH:MM.T#", "sDD*MM#"
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "sim/camera_model.h"
#include "sim/sky_catalogue.h"

namespace sim {

class Lx200 {
public:
    explicit Lx200(CameraModel& device) : device_(device) {}

    // Listens on a serial port of the camera interface (replaces any handler there).
    void Attach(int port);
    // Bytes the program wrote to `port`.
    void Receive(int port, const std::uint8_t* data, std::size_t n);

    // Inspection.
    char rate() const { return rate_; }   // 'S', 'M', 'C' or 'G'
    std::optional<Pointing> target() const { return target_; }
    const CatalogueObject* selected() const { return selected_; }
    double RatePxPerS(char rate) const;

private:
    void Execute(int port, const std::string& command);
    void Reply(int port, const std::string& text);
    void Move();
    void GoTo(int port);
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
    const CatalogueObject* selected_ = nullptr;
};

// Parses "HH:MM.T" or "HH:MM:SS" into hours; "sDD*MM" or "sDD*MM:SS" into degrees.
bool ParseRightAscension(const std::string& text, double& hours);
bool ParseDeclination(const std::string& text, double& degrees);

}  // namespace sim
