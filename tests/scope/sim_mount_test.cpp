// The telescope link and dialogs against the simulated camera interface's
// mount: the program's wire code runs unchanged, and the mount answers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "camera/commands.h"
#include "camera/transport.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_serial_trace.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"
#include "scope/telescope.h"
#include "scope/telescope_dialog.h"
#include "sim/sky_catalogue.h"
#include "support/transcript.h"

namespace {

using platform::ScrollCode;

// A mount that moves only when told: no drift, no backlash.
sim::CameraModel::Params steady() {
    // Starts from the model's default parameters and removes drift and backlash, so sky offsets
    // change only through commands and can be compared to within 1e-9.
    sim::CameraModel::Params p;
    p.drift_x_px_per_s = 0.0;
    p.drift_y_px_per_s = 0.0;
    p.dec_backlash_px = 0.0;
    return p;
}

// The real link code talks to the simulated bus's mount on the LX200 link at port 1. Serial()
// reads back the traffic through the backend's serial trace.
class SimMount : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install(&backend);
        platform::install_camera_bus(&bus);
        // The trace records each serial transfer as a "serial" event with "dir" and "bytes"
        // fields. TearDown stops it before uninstalling the platform, undoing SetUp in reverse.
        platform::headless::start_serial_trace(backend);
        // Exactly one camera interface, the simulated one, must be found before the link can be
        // used.
        ASSERT_EQ(CollectingUSBHidInfo(), 1);
        telescope = 'l';
        Port = 1;
    }
    void TearDown() override {
        platform::headless::stop_serial_trace();
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        platform::install(nullptr);
    }
    sim::CameraModel& device() { return bus.device(); }
    // Waits on the platform clock, so the simulated mount's slews and timed moves advance by ms.
    void Wait(std::uint32_t ms) { platform::sleep_until(platform::now_ms() + ms); }
    // The serial lines of the transcript as "out <bytes>" / "in <bytes>", without the zeros
    // that pad a read of a short answer.
    std::vector<std::string> Serial() const {
        std::vector<std::string> out;
        for (const std::string& l : backend.Events("serial")) {
            std::string bytes = json_field(l, "bytes");
            // Repeated trimming turns a padded answer "0u0000u0000" into "0". Zeros inside the
            // bytes are kept; only trailing ones go.
            const std::string zero = "u0000";   // a zero byte, as json_field unescapes it
            while (bytes.size() >= zero.size() && bytes.compare(bytes.size() - zero.size(), zero.size(), zero) == 0)
                bytes.resize(bytes.size() - zero.size());
            out.push_back(json_field(l, "dir") + " " + bytes);
        }
        return out;
    }

    platform::headless::HeadlessBackend backend;
    platform::usb::SimBus bus{steady()};
};

TEST_F(SimMount, GoToMessier31PointsThereAndShowsTheMountsText) {
    const int field = device().mount().field_number();
    TMTDialog d;
    ASSERT_TRUE(d.Create());
    d.SetDlgItemText(TMTDialog::kMessier, "31");
    d.EvCommand(TMTDialog::kGoToObject);
    EXPECT_EQ(d.GetDlgItemText(TMTDialog::kInfo), "M31 Andromeda Galaxy");
    EXPECT_STREQ(scope_error, "");
    EXPECT_NE(device().mount().field_number(), field);
    // The answer "0" to "#:MS#" is the mount accepting the slew, so no reason is read afterwards.
    const std::vector<std::string> expected = {"out #:LM 0031#", "out #:LI#", "in M31 Andromeda Galaxy#",
                                               "out #:MS#", "in 0"};
    EXPECT_EQ(Serial(), expected);
    // The slew of some 8 degrees at 4 degrees a second is over after 3 s.
    Wait(3000);
    const sim::CatalogueObject* m31 = sim::FindObject('M', 31);
    ASSERT_NE(m31, nullptr);
    // PointingAt gives the mount's position at the device's own elapsed time, so the slew's
    // progress counts.
    const sim::Pointing p = device().mount().PointingAt(device().elapsed_ms());
    EXPECT_NEAR(p.ra_hours, m31->ra_hours, 1e-9);
    EXPECT_NEAR(p.dec_deg, m31->dec_deg, 1e-9);
    d.Destroy();
}

TEST_F(SimMount, AGoToBelowTheHorizonIsRefusedWithTheMountsReason) {
    const int field = device().mount().field_number();
    move_telescope('s', 2);   // Canopus never rises at the simulated site
    // The object text and the refusal reason land in separate globals, and the unchanged field
    // number shows that no slew began.
    EXPECT_STREQ(move_error, "Canopus MAG -0.7");
    EXPECT_STREQ(scope_error, "Object Below Horizon");
    EXPECT_EQ(device().mount().field_number(), field);
}

TEST_F(SimMount, CoordinatesGoWhereTyped) {
    // RA 1h 33m and Dec +30° 39′ should come out as 1.55 hours and 30.65 degrees.
    move_to_coord(1, 33, 30, 39);
    Wait(30000);
    const sim::Pointing p = device().mount().PointingAt(device().elapsed_ms());
    EXPECT_NEAR(p.ra_hours, 1.0 + 33.0 / 60.0, 1e-9);
    EXPECT_NEAR(p.dec_deg, 30.0 + 39.0 / 60.0, 1e-9);
}

TEST_F(SimMount, AOneSecondGuidePulseMovesTheStarsByTheGuideRate) {
    struct Case {
        char link, letter;
        double x, y;
    };
    // At the guide rate, a 1000 ms pulse shifts the stars by r pixels along one axis.
    const double r = steady().guide_rate_px_per_s;   // pixels per second
    const Case cases[] = {
        // The corrections for a star that slipped towards -x or -y (e, n) bring it back.
        {'l', 'e', r, 0}, {'l', 'w', -r, 0}, {'l', 'n', 0, r}, {'l', 's', 0, -r},
        {'b', 'e', r, 0}, {'b', 'w', -r, 0}, {'b', 'n', 0, r}, {'b', 's', 0, -r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.link) + c.letter);
        telescope = c.link;
        const sim::SkyOffset before = device().sky_offset();
        // drive_slew blocks for the whole pulse, so the offset read afterwards is final.
        drive_slew(c.letter, 1000);
        const sim::SkyOffset after = device().sky_offset();
        EXPECT_NEAR(after.x - before.x, c.x, 1e-9);
        EXPECT_NEAR(after.y - before.y, c.y, 1e-9);
    }
}

TEST_F(SimMount, HoldingAnArrowMovesTheField) {
    struct Case {
        const char* name;
        char link;
        int rate_radio;   // move-telescope dialog only
        double x;         // sky shift, or NAN when a new field shows
    };
    const double r = steady().guide_rate_px_per_s;
    const Case cases[] = {
        {"LX200 at guide rate", 'l', TMTDialog::kGuide, 2 * r},
        {"LX200 at slew rate", 'l', TMTDialog::kSlew, NAN},
        {"socket", 'b', 0, 2 * r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        telescope = c.link;
        const int field = device().mount().field_number();
        const sim::SkyOffset before = device().sky_offset();
        std::unique_ptr<platform::TDialog> d;
        if (c.link == 'b') {
            d = std::make_unique<TCBDialog>();
        } else {
            d = std::make_unique<TMTDialog>();
        }
        ASSERT_TRUE(d->Create());
        // The socket case passes 0, so no rate radio is pressed.
        if (c.rate_radio) d->EvCommand(c.rate_radio);
        const int arrows = c.link == 'b' ? TCBDialog::kMoveEW : TMTDialog::kMoveEW;
        // Held for 2000 ms, a move at the guide rate shifts the stars by 2r. At slew rate the
        // mount goes far enough that a new field shows.
        d->EvScroll(arrows, ScrollCode::LineDown, 50);   // the right arrow: east
        Wait(2000);
        d->EvScroll(arrows, ScrollCode::EndScroll, 50);
        const sim::SkyOffset after = device().sky_offset();
        if (std::isnan(c.x)) {
            EXPECT_NE(device().mount().field_number(), field);
        } else {
            EXPECT_EQ(device().mount().field_number(), field);
            EXPECT_NEAR(after.x - before.x, c.x, 0.02);   // the 1 ms command latencies
            EXPECT_NEAR(after.y - before.y, 0.0, 1e-9);
        }
        d->Destroy();
    }
}

// LineUp drives the focuser outward, so its position rises and the stars blur by more than 5 px.
// An equal time of LineDown brings it back to within one step of best focus.
TEST_F(SimMount, TheFocuserWidensAndNarrowsTheStars) {
    TMTDialog d;
    ASSERT_TRUE(d.Create());
    const int best = device().focuser_position();
    const double sharp = sim::EffectiveFwhm(device().params().seeing_fwhm_px, device().current_defocus_px());
    d.EvScroll(TMTDialog::kFocus, ScrollCode::LineUp, 50);
    Wait(1000);
    d.EvScroll(TMTDialog::kFocus, ScrollCode::EndScroll, 50);
    EXPECT_GT(device().focuser_position(), best);
    const double wide = sim::EffectiveFwhm(device().params().seeing_fwhm_px, device().current_defocus_px());
    EXPECT_GT(wide, sharp + 5.0);
    d.EvScroll(TMTDialog::kFocus, ScrollCode::LineDown, 50);
    Wait(1000);
    d.EvScroll(TMTDialog::kFocus, ScrollCode::EndScroll, 50);
    EXPECT_NEAR(device().focuser_position(), best, 1);
    EXPECT_NEAR(sim::EffectiveFwhm(device().params().seeing_fwhm_px, device().current_defocus_px()), sharp, 0.1);
    d.Destroy();
}

// The expected text is built with position_text from M31's catalogue coordinates, so the dialog's
// text is checked against the formatting function and not a literal.
TEST_F(SimMount, ReadPositionShowsWhereTheMountPoints) {
    TMTDialog d;
    ASSERT_TRUE(d.Create());
    d.SetDlgItemText(TMTDialog::kMessier, "31");
    d.EvCommand(TMTDialog::kGoToObject);
    Wait(3000);
    d.EvCommand(TMTDialog::kReadPosition);
    const sim::CatalogueObject* m31 = sim::FindObject('M', 31);
    ASSERT_NE(m31, nullptr);
    scope::Position there;
    there.valid = true;
    there.ra_hours = m31->ra_hours;
    there.dec_degrees = m31->dec_deg;
    EXPECT_EQ(d.GetDlgItemText(TMTDialog::kPosition), position_text(there));
    d.Destroy();
}

// Stopping about half way should freeze the pointing: it must not move over the next 5 s and must
// stay more than 0.5 (degrees plus hours) from M31.
TEST_F(SimMount, StopEndsAGoToWhereItHasGot) {
    TMTDialog d;
    ASSERT_TRUE(d.Create());
    d.SetDlgItemText(TMTDialog::kMessier, "31");
    d.EvCommand(TMTDialog::kGoToObject);
    Wait(1000);   // about half way
    d.EvCommand(TMTDialog::kStop);
    const sim::Pointing stopped = device().mount().PointingAt(device().elapsed_ms());
    Wait(5000);
    const sim::Pointing later = device().mount().PointingAt(device().elapsed_ms());
    EXPECT_NEAR(later.ra_hours, stopped.ra_hours, 1e-9);
    EXPECT_NEAR(later.dec_deg, stopped.dec_deg, 1e-9);
    const sim::CatalogueObject* m31 = sim::FindObject('M', 31);
    ASSERT_NE(m31, nullptr);
    EXPECT_GT(std::fabs(later.dec_deg - m31->dec_deg) + std::fabs(later.ra_hours - m31->ra_hours), 0.5);
    d.Destroy();
}

}  // namespace
