// The INDI link inside the program: telescope 'i' selects it for every caller
// of the mount link (guide pulses, the telescope command's dialog), the
// settings file keeps 'i', targets become places, and a server that cannot be
// reached is named once, with its reason, without stopping the program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../scope/scope_wire.h"
#include "indiclient/indi_commands.h"
#include "indiclient/indi_config.h"
#include "indiclient/indi_link.h"
#include "scope/scope_state.h"
#include "scope/telescope.h"
#include "scope/telescope_dialog.h"
#include "settings/settings_rows.h"

namespace {

using scope::Direction;
using scope::Target;

// A mount link that notes what it is asked.
class NoteLink final : public scope::MountLink {
public:
    std::vector<std::string> calls;
    scope::Abilities abilities() const override {
        scope::Abilities a;
        a.mount = a.rates = a.go_to = a.position = true;
        return a;
    }
    void pulse(Direction d, int ms) override { calls.push_back("pulse " + std::to_string(int(d)) + " " + std::to_string(ms)); }
    void start_move(Direction d, scope::Rate r) override {
        calls.push_back("move " + std::to_string(int(d)) + " " + std::to_string(int(r)));
    }
    void stop_move() override { calls.push_back("stop move"); }
    void start_focus(scope::FocusDirection, scope::FocusSpeed) override { calls.push_back("focus"); }
    void stop_focus() override { calls.push_back("stop focus"); }
    void go_to(const Target& t) override { calls.push_back("go to " + std::to_string(t.number)); }
    void stop_all() override { calls.push_back("stop all"); }
    scope::Position position() override { return {}; }
    std::string info() override { return "noted"; }
};

class IndiLinkInProgram : public scope_test::WireFixture {
protected:
    void SetUp() override {
        scope_test::WireFixture::SetUp();
        saved_ = telescope;
    }
    void TearDown() override {
        telescope = saved_;
        install_indi_link();
        std::remove(indiclient::indi_ini_path().c_str());
        indiclient::indi_link().reset();
        scope_test::WireFixture::TearDown();
    }
    char saved_ = 'n';
};

TEST_F(IndiLinkInProgram, TelescopeISelectsTheInstalledLinkForEveryCaller) {
    NoteLink noted;
    telescope = 'i';
    scope::set_indi_link(nullptr);
    EXPECT_FALSE(scope::mount_link().abilities().mount) << "no INDI link installed: no mount";
    scope::set_indi_link(&noted);
    EXPECT_EQ(&scope::mount_link(), &noted);
    // A guide pulse goes to the link as a value, and nothing goes out of the
    // camera's serial port.
    Restart();
    drive_slew('n', 300);
    drive_slew('w', 40);
    EXPECT_EQ(noted.calls, (std::vector<std::string>{"pulse 0 300", "pulse 3 40"}));
    EXPECT_TRUE(WireLines().empty()) << WireLines().front();
    // The telescope command opens the move-telescope dialog on it.
    comfound = 1;
    const std::size_t before = backend.Events("dialog-open").size();
    CmControl();
    const auto opened = backend.Events("dialog-open");
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_NE(opened.back().find("\"id\":18"), std::string::npos) << opened.back();
    // And the installer of the program hands in the INDI link.
    install_indi_link();
    EXPECT_EQ(&scope::mount_link(), &indiclient::indi_link());
}

TEST_F(IndiLinkInProgram, TheSettingsFileKeepsTheIndiChoice) {
    const SettingsRow* row = nullptr;
    for (const SettingsRow& r : scope_settings_rows()) {
        if (std::string(r.name) == "telescope") row = &r;
    }
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->size, 1) << "the record's layout stays as it is";
    for (const char c : {'i', 'l', 'b', 'n'}) {
        telescope = 'x';
        const unsigned char byte = static_cast<unsigned char>(c);
        EXPECT_EQ(row->codec.get(&byte), SettingsGot::Ok) << c;
        EXPECT_EQ(telescope, c);
        unsigned char out = 0;
        row->codec.put(&out);
        EXPECT_EQ(out, byte);
    }
    const unsigned char bad = 'x';
    EXPECT_EQ(row->codec.get(&bad), SettingsGot::Invalid);
}

TEST(IndiTargets, EachKindBecomesAPlaceOrAReason) {
    const std::string kNoCatalogue = "/nonexistent/ngc.kscat";   // as on a machine without one
    const double jd = 2461041.5;   // 2026-01-01 00:00 UT
    auto make = [](Target::Kind kind, int number) {
        Target t;
        t.kind = kind;
        t.number = number;
        return t;
    };
    Target typed;
    typed.kind = Target::Kind::Coordinates;
    typed.ra_hours = 5;
    typed.ra_minutes = 30;
    typed.dec_degrees = 0;
    typed.dec_minutes = 30;
    typed.dec_negative = true;   // typed as -0 deg 30 min
    struct Case {
        const char* name;
        Target target;
        bool ok;
        const char* says;   // the name, or a piece of the reason
    };
    const Case cases[] = {
        {"typed -0 30", typed, true, "the coordinates"},
        {"Messier 31", make(Target::Kind::Messier, 31), true, "M31"},
        {"Messier 111", make(Target::Kind::Messier, 111), false, "Messier 111 does not exist"},
        {"NGC 224", make(Target::Kind::Ngc, 224), true, "NGC 224 (M31)"},
        {"NGC 7000", make(Target::Kind::Ngc, 7000), false, "NGC 7000 is not known here: only the NGC numbers"},
        {"Jupiter", make(Target::Kind::Planet, 5), true, "Jupiter"},
        {"the Earth", make(Target::Kind::Planet, 3), false, "no planet number 3"},
    };
    for (const Case& c : cases) {
        sky::Equatorial place{-1, -99};
        std::string name, why;
        EXPECT_EQ(indiclient::IndiLink::target_place(c.target, jd, place, name, why, kNoCatalogue), c.ok) << c.name;
        EXPECT_NE((c.ok ? name : why).find(c.says), std::string::npos) << c.name << ": " << name << why;
        if (c.ok) {
            EXPECT_GE(place.ra_hours, 0) << c.name;
            EXPECT_LE(std::fabs(place.dec_degrees), 90) << c.name;
        }
    }
    sky::Equatorial place;
    std::string name, why;
    ASSERT_TRUE(indiclient::IndiLink::target_place(typed, jd, place, name, why, kNoCatalogue));
    EXPECT_DOUBLE_EQ(place.ra_hours, 5.5);
    EXPECT_DOUBLE_EQ(place.dec_degrees, -0.5) << "a minus on 0 degrees is south";
    // Messier objects go to the equinox of the date, not J2000.
    ASSERT_TRUE(indiclient::IndiLink::target_place(make(Target::Kind::Messier, 31), jd, place, name, why, kNoCatalogue));
    const sky::Equatorial of_date = sky::precess(*sky::messier_j2000(31), sky::kJ2000, jd);
    EXPECT_DOUBLE_EQ(place.ra_hours, of_date.ra_hours);
    EXPECT_GT(place.ra_hours - sky::messier_j2000(31)->ra_hours, 0.02) << "26 years of precession move M31 east";
}

TEST_F(IndiLinkInProgram, AnUnreachableServerIsNamedOnceWithItsReason) {
    // Port 1 of the loopback interface: nothing listens there, so the
    // connection is refused at once; no server is started.
    indiclient::IndiConfig config;
    config.port = 1;
    config.mount = "Telescope Simulator";
    std::string reason;
    ASSERT_TRUE(indiclient::save_indi_ini(config, reason)) << reason;
    indiclient::indi_link().reset();
    install_indi_link();
    telescope = 'i';
    scope::MountLink& link = scope::mount_link();
    const std::size_t boxes = backend.Events("box").size();
    link.go_to([] {
        Target t;
        t.kind = Target::Kind::Messier;
        t.number = 31;
        return t;
    }());
    const auto shown = backend.Events("box");
    ASSERT_EQ(shown.size(), boxes + 1);
    EXPECT_NE(shown.back().find("INDI server 127.0.0.1:1: cannot connect: Connection refused"), std::string::npos)
        << shown.back();
    EXPECT_EQ(link.info(), "INDI server 127.0.0.1:1: cannot connect: Connection refused");
    // A guiding loop pulsing on: no box per pulse, no position, the same reason.
    for (int i = 0; i < 5; ++i) link.pulse(Direction::North, 100);
    EXPECT_FALSE(link.position().valid);
    EXPECT_EQ(backend.Events("box").size(), boxes + 1);
    EXPECT_NE(link.info().find("Connection refused"), std::string::npos);
}

TEST(IndiLinkAbilities, AFocuserOnlyWhenOneIsNamed) {
    for (const char* focuser : {"", "Focuser Simulator"}) {
        indiclient::IndiConfig config;
        config.focuser = focuser;
        std::string reason;
        ASSERT_TRUE(indiclient::save_indi_ini(config, reason)) << reason;
        indiclient::indi_link().reset();
        const scope::Abilities a = indiclient::indi_link().abilities();
        EXPECT_TRUE(a.mount && a.go_to && a.rates && a.position);
        EXPECT_EQ(a.focuser, *focuser != '\0') << focuser;
        EXPECT_FALSE(a.wake_before_first_training);
    }
    std::remove(indiclient::indi_ini_path().c_str());
    indiclient::indi_link().reset();
}

}  // namespace
