// Guiding and training with telescope 'i': every caller reaches the mount
// through the link the INDI client hands in. The link here forwards to the
// simulator's autoguider socket, so the simulated sky answers the pulses, and
// counts what it was given: both trainings find the mount's rates and the
// three ways of guiding hold the star as they do over the program's own links.
#include <gtest/gtest.h>

#include "camera/commands.h"
#include "guide/guide_calibration.h"
#include "guide/guider_dialog.h"
#include "indiclient/indi_commands.h"
#include "scope/mount_link.h"
#include "scope/scope_state.h"
#include "support/guiding_session.h"

namespace {

using guiding_session::Mode;
using guiding_session::Rig;

class ForwardingLink final : public scope::MountLink {
public:
    long pulses = 0, moves = 0;
    scope::Abilities abilities() const override {
        scope::Abilities a;   // as the INDI link says: no wake-up pulses before a training
        a.mount = a.rates = a.go_to = a.position = true;
        return a;
    }
    void pulse(scope::Direction d, int ms) override {
        ++pulses;
        scope::relay_link().pulse(d, ms);
    }
    void start_move(scope::Direction d, scope::Rate r) override {
        ++moves;
        scope::relay_link().start_move(d, r);
    }
    void stop_move() override { scope::relay_link().stop_move(); }
    void start_focus(scope::FocusDirection, scope::FocusSpeed) override {}
    void stop_focus() override {}
    void go_to(const scope::Target&) override {}
    void stop_all() override { scope::relay_link().stop_all(); }
    scope::Position position() override { return {}; }
    std::string info() override { return {}; }
};

class GuidingThroughIndi : public ::testing::Test {
protected:
    void TearDown() override {
        install_indi_link();
        telescope = 'n';
        set_main_calibration(MainCalibration{});
        set_guider_calibration(GuiderCalibration{});
    }
    void UseLink() {
        scope::set_indi_link(&link);
        telescope = 'i';
    }
    ForwardingLink link;
};

TEST_F(GuidingThroughIndi, BothTrainingsFindTheRates) {
    {
        Rig rig;
        UseLink();
        exp_range = 's';
        exp_value = 1;
        rig.PickMainStar();
        camera().assume_found(true);
        CmTrainGuide();
        EXPECT_EQ(slewx, 3) << rig.LastBox();
        EXPECT_EQ(link.pulses, 8) << "the main training's eight pulses";
    }
    {
        Rig rig;
        UseLink();
        const long before = link.pulses;
        rig.PickGuiderStar();
        rig.backend.OnDialog(TGHVDialog::kResource, [](platform::TDialog& d) {
            static_cast<TGHVDialog&>(d).Train();
            d.CloseWindow(platform::IDCANCEL);
        });
        HV_Guider_Control();
        EXPECT_EQ(guider_trained, 1) << rig.LastBox();
        EXPECT_EQ(link.pulses - before, 8) << "the guider training's eight pulses";
    }
}

TEST_F(GuidingThroughIndi, EveryWayOfGuidingHoldsTheStar) {
    double unguided = 0.0;
    {
        Rig rig;
        unguided = rig.Run(Mode::Unguided, 10).rms;
    }
    for (const Mode mode : {Mode::Main, Mode::Self, Mode::Guider}) {
        SCOPED_TRACE(guiding_session::ModeName(mode));
        Rig rig;
        UseLink();
        slewx = 3;
        slewy = 2;
        backlashy = 0;
        guider_slewx = 2;
        guider_slewy = 2;
        const long before = link.pulses;
        const guiding_session::Result r = rig.Run(mode, 10);
        EXPECT_FALSE(r.lost);
        EXPECT_GT(link.pulses - before, 10) << "the pulses went through the INDI choice's link";
        EXPECT_EQ(link.pulses - before, r.pulses) << "every pulse the mount felt came through it";
        EXPECT_LT(r.rms, unguided / 3.0) << "guided " << r.rms << " px, unguided " << unguided << " px";
    }
}

}  // namespace
