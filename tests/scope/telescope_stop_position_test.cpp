// The move-telescope dialog's declination sign, its Stop and Read Position
// buttons, and the socket dialog's Stop, as the user drives them.
#include <cstring>
#include <string>
#include <vector>

#include "scope/mount_link.h"
#include "scope/telescope.h"
#include "scope/telescope_dialog.h"
#include "scope_wire.h"

namespace {

using platform::ScrollCode;
using Lines = std::vector<std::string>;
using D = TMTDialog;

// Drops the clock time from each wire line, as in the dialog tests.
class TelescopeButtons : public scope_test::WireFixture {
protected:
    Lines Sent() const {
        Lines out;
        for (const std::string& l : WireLines()) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }
};

// Degrees and minutes are separate fields: the minus on the degrees signs the
// whole declination, 0 degrees included.
TEST_F(TelescopeButtons, AMinusOnTheDegreesSignsTheWholeDeclination) {
    struct Case {
        const char* degrees;
        const char* minutes;
        const char* sent;   // the declination string on the wire
        int negative;       // set_Decneg afterwards
    };
    // A minus on a zero degree field must still make the declination southern, so "-0" and "-00"
    // send "-00*mm" and set set_Decneg, while "0" and "+0" send "+00*mm".
    const Case cases[] = {
        {"-0", "30", "P1 #:Sd -00*30", 1},  {"-0", "0", "P1 #:Sd -00*00", 1},  {" -0 ", "59", "P1 #:Sd -00*59", 1},
        {"-00", "1", "P1 #:Sd -00*01", 1},  {"0", "30", "P1 #:Sd +00*30", 0},  {"+0", "30", "P1 #:Sd +00*30", 0},
        {"-1", "30", "P1 #:Sd -01*30", 1},  {"1", "30", "P1 #:Sd +01*30", 0},  {"-89", "59", "P1 #:Sd -89*59", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.degrees) + " " + c.minutes);
        D d;
        ASSERT_TRUE(d.Create());
        // The RA is fixed, so sent[0] is always "P1 #:Sr 06:45.0" and only the declination varies
        // between cases.
        d.SetDlgItemText(D::kRAhr, "6");
        d.SetDlgItemText(D::kRAmin, "45");
        d.SetDlgItemText(D::kDecdeg, c.degrees);
        d.SetDlgItemText(D::kDecmin, c.minutes);
        Restart();
        d.EvCommand(D::kGoToCoord);
        const Lines sent = Sent();
        // Guards the indexing below.
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[0], "P1 #:Sr 06:45.0");
        EXPECT_EQ(sent[1], c.sent);
        EXPECT_EQ(set_Decneg, c.negative);
        d.Destroy();
    }
    // No case is out of range, so none may raise a box.
    EXPECT_TRUE(backend.Events("box").empty());
}

// The typed declination, sign included, is kept after the dialog is destroyed and shown again in a
// new one.
TEST_F(TelescopeButtons, AReopenedDialogShowsTheSouthernZeroAsTyped) {
    {
        D d;
        ASSERT_TRUE(d.Create());
        d.SetDlgItemText(D::kRAhr, "1");
        d.SetDlgItemText(D::kRAmin, "2");
        d.SetDlgItemText(D::kDecdeg, "-0");
        d.SetDlgItemText(D::kDecmin, "30");
        d.EvCommand(D::kGoToCoord);
        d.Destroy();
    }
    D again;
    ASSERT_TRUE(again.Create());
    EXPECT_EQ(again.GetDlgItemText(D::kDecdeg), "-0");
    EXPECT_EQ(again.GetDlgItemText(D::kDecmin), "30");
    Restart();
    again.EvCommand(D::kGoToCoord);
    ASSERT_GE(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1], "P1 #:Sd -00*30");
    again.Destroy();
}

TEST_F(TelescopeButtons, StopHaltsTheMountAndTheArrowsStartAfresh) {
    D d;
    ASSERT_TRUE(d.Create());
    Restart();
    d.EvScroll(D::kMoveEW, ScrollCode::LineDown, 50);   // held: the east move runs
    d.EvCommand(D::kStop);
    EXPECT_EQ(tele_moving, 0);
    d.EvScroll(D::kMoveNS, ScrollCode::LineUp, 50);     // a new press starts a new move
    // Stop sends "#:Q#" and clears tele_moving, so the next press sends the rate "#:RS#" again
    // before "#:Mn#".
    EXPECT_EQ(Sent(), (Lines{"P1 #:RS#", "P1 #:Me#", "P1 #:Q#", "P1 #:RS#", "P1 #:Mn#"}));
    d.Destroy();
}

TEST_F(TelescopeButtons, TheSocketDialogsStopReleasesEveryRelay) {
    TCBDialog d;
    ASSERT_TRUE(d.Create());
    Restart();
    d.EvScroll(TCBDialog::kMoveNS, ScrollCode::LineUp, 50);
    d.EvCommand(TCBDialog::kStop);
    EXPECT_EQ(tele_moving, 0);
    d.EvScroll(TCBDialog::kMoveEW, ScrollCode::LineUp, 50);
    // The socket Stop sends "relay 0" and clears tele_moving, so the left arrow can close relay 1
    // right away.
    EXPECT_EQ(Sent(), (Lines{"relay 4", "relay 0", "relay 1"}));
    d.Destroy();
}

TEST_F(TelescopeButtons, ReadPositionAsksTheMountOnlyWhenPressed) {
    D d;
    ASSERT_TRUE(d.Create());
    Restart();
    bus.wire->replies = {"05:35.3#", "-05*23#"};
    d.EvCommand(D::kReadPosition);
    // Each query waits 200 ms before its 33-byte read. The replies "05:35.3#" and "-05*23#" become
    // 5 h 35.3 m and -5° 23′.
    EXPECT_EQ(WireLines(), (Lines{"0 P1 #:GR#", "200 read 33", "200 P1 #:GD#", "400 read 33"}));
    EXPECT_EQ(d.GetDlgItemText(D::kPosition), "R.A. 05h 35.3m   Dec. -05 deg 23 min");

    bus.wire->replies = {"No object#", ""};
    d.EvCommand(D::kReadPosition);
    // An answer that is not a coordinate makes the position invalid, and its fixed text is shown.
    EXPECT_EQ(d.GetDlgItemText(D::kPosition), "No position from the mount");

    // Painting and the other buttons never ask.
    Restart();
    d.EvCommand(D::kFind);
    d.EvCommand(D::kSlow);
    d.Invalidate();
    // Rate radios and repainting must not query the mount; only Read Position does.
    EXPECT_TRUE(WireLines().empty());
    d.Destroy();
}

TEST_F(TelescopeButtons, TheButtonsFollowWhatTheLinkCanDo) {
    struct Case {
        char link;
        bool stop, position;
    };
    // With no telescope ('n'), both buttons are disabled, since neither can reach a mount.
    for (const Case c : {Case{'l', true, true}, Case{'n', false, false}}) {
        SCOPED_TRACE(c.link);
        telescope = c.link;
        D d(scope::mount_link());
        ASSERT_TRUE(d.Create());
        EXPECT_EQ(d.IsControlEnabled(D::kStop), c.stop);
        EXPECT_EQ(d.IsControlEnabled(D::kReadPosition), c.position);
        d.Destroy();
    }
}

// Rounding happens before formatting. 23.99999 h is 1439.9994 min, which rounds to 1440.0 and
// wraps to 00h 00.0m. 89.99999° becomes +90 00. -0.0001° rounds to zero minutes and shows '+',
// while -0.5° keeps its '-' as "-00 deg 30 min".
TEST(PositionText, RoundsAsTheMountCounts) {
    struct Case {
        bool valid;
        double ra, dec;
        const char* text;
    };
    const Case cases[] = {
        {true, 5 + 35.3 / 60, -(5 + 23 / 60.0), "R.A. 05h 35.3m   Dec. -05 deg 23 min"},
        {true, 23.99999, 89.99999, "R.A. 00h 00.0m   Dec. +90 deg 00 min"},
        {true, 12.0, -0.0001, "R.A. 12h 00.0m   Dec. +00 deg 00 min"},
        {true, 0.5, -0.5, "R.A. 00h 30.0m   Dec. -00 deg 30 min"},
        {false, 0, 0, "No position from the mount"},
    };
    for (const Case& c : cases) {
        scope::Position p;
        p.valid = c.valid;
        p.ra_hours = c.ra;
        p.dec_degrees = c.dec;
        EXPECT_EQ(position_text(p), c.text);
    }
}

}  // namespace
