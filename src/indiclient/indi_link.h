// The mount link through an INDI server: guide pulses as the mount's timed
// guide properties, press-and-hold moves at the slew rates, the focuser, go-to
// of typed coordinates, Messier and NGC objects and planets, and the mount's
// place and state for "Info from Scope". The server and devices come from
// autosave/indi.ini. Every wait on the server is bounded; a server that cannot
// be reached is named with the reason in a message box and in the info text,
// and the program goes on without the mount.
#pragma once

#include <cstdint>
#include <string>

#include "indiclient/indi_client.h"
#include "indiclient/indi_config.h"
#include "indiclient/sky.h"
#include "scope/mount_link.h"

namespace indiclient {

class IndiLink final : public scope::MountLink {
public:
    IndiLink();
    scope::Abilities abilities() const override;
    void pulse(scope::Direction direction, int milliseconds) override;
    void start_move(scope::Direction direction, scope::Rate rate) override;
    void stop_move() override;
    void start_focus(scope::FocusDirection direction, scope::FocusSpeed speed) override;
    void start_focus_for(scope::FocusDirection direction, scope::FocusSpeed speed, int milliseconds) override;
    void stop_focus() override;
    void go_to(const scope::Target& target) override;
    void stop_all() override;
    scope::Position position() override;
    std::string info() override;

    // Drops the connection and reads indi.ini again at the next use (after the
    // settings dialog has changed it).
    void reset();

    // Where a target lies at the equinox of Julian day `jd`, or why it cannot
    // be reached ("NGC 7000 is not in ..."); the name in `name`.
    // NGC numbers outside the Messier catalogue are looked up in `ngc_catalogue`.
    static bool target_place(const scope::Target& target, double jd, sky::Equatorial& place, std::string& name,
                             std::string& why, const std::string& ngc_catalogue);

private:
    Connection connection_;
    mutable IndiConfig config_;          // read from indi.ini at the first use and at each connection
    mutable bool config_loaded_ = false;
    std::string mount_;             // the mount device in use
    std::string info_;              // the text "Info from Scope" shows
    bool failing_ = false;          // the last attempt to connect failed (its box has been shown)
    std::int64_t retry_after_ms_ = 0;   // real-clock time before which no new attempt is made

    bool ensure();
    void fail(const std::string& reason);
    std::string server() const;
    bool has(const std::string& device, const std::string& property) const;
    std::string focuser() const;
    // A press (milliseconds < 0: a second's worth of steps, or the timer's
    // own press length) or a timed move of that many milliseconds.
    void focus_move(scope::FocusDirection direction, scope::FocusSpeed speed, int milliseconds);
};

// The steps a focuser that moves by steps is sent for a timed move of
// `milliseconds` (at least one step), at the configured rate of that speed.
double focus_steps(const IndiConfig& config, scope::FocusSpeed speed, int milliseconds);

// The program's INDI link (one for the whole run).
IndiLink& indi_link();

}  // namespace indiclient
