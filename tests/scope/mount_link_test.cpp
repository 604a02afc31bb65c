// The mount links on the wire: what each operation of scope::MountLink sends
// through the camera, when, and how long it blocks; which link the telescope
// setting selects; the LX200 position answers.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "guide/guider_dialog.h"
#include "scope/mount_link.h"
#include "scope/telescope.h"
#include "scope_wire.h"

namespace {

using Lines = std::vector<std::string>;
using scope::Direction;
using scope::FocusDirection;
using scope::FocusSpeed;
using scope::MountLink;
using scope::Rate;
using scope::Target;

class MountLinks : public scope_test::WireFixture {};

// The declination sign comes from `negative`, apart from the degrees, so south by less than a
// degree can be asked for. The cases also pass negative degrees with `negative` false and expect
// "-03".
Target coordinates(int h, int m, int deg, int dmin, bool negative) {
    Target t;
    t.kind = Target::Kind::Coordinates;
    t.ra_hours = h;
    t.ra_minutes = m;
    t.dec_degrees = deg;
    t.dec_minutes = dmin;
    t.dec_negative = negative;
    return t;
}

// Builds a catalogue or planet target, which carries only a kind and a number.
Target object(Target::Kind kind, int number) {
    Target t;
    t.kind = kind;
    t.number = number;
    return t;
}

// Every expected catalogue go-to ends with this tail after its "LI" line: a 33-byte read and the
// MS slew at 200 ms, then reads of 1 and 33 bytes at 700 ms. This is why those cases block for 700
// ms.
const Lines kGoToReads = {"200 read 33", "200 P1 #:MS#", "700 read 1", "700 read 33"};

Lines with_goto_reads(Lines first) {
    first.insert(first.end(), kGoToReads.begin(), kGoToReads.end());
    return first;
}

// Each expected line starts with the milliseconds elapsed in that case. `blocks_ms` is the total
// time the call is expected to take.
TEST_F(MountLinks, EveryOperationOnTheWire) {
    struct Case {
        const char* name;
        std::function<void()> run;
        Lines sent;
        std::uint32_t blocks_ms;
    };
    MountLink& lx = scope::lx200_link();
    MountLink& relays = scope::relay_link();
    // The LX200 pulse timing is 20 ms after the rate, then the pulse length, then 4 ms. East for
    // 1000 ms sends Me at 20, Qe at 1020 and blocks 1024 ms, and a negative length acts as zero.
    // The socket pulse timing is 10 + 500 + 300 = 810 ms. The relay bits are west 1, south 2,
    // north 4 and east 8. Planets go out as "LS 09" plus their two-digit number. A coordinate
    // go-to blocks only 2 ms.
    const Case cases[] = {
        // LX200: the guide rate, 20 ms, the move for the pulse's length, the stop, 4 ms.
        {"LX200 pulse east", [&] { lx.pulse(Direction::East, 1000); }, {"0 P1 #:RG#", "20 P1 #:Me#", "1020 P1 #:Qe#"}, 1024},
        {"LX200 pulse west", [&] { lx.pulse(Direction::West, 150); }, {"0 P1 #:RG#", "20 P1 #:Mw#", "170 P1 #:Qw#"}, 174},
        {"LX200 pulse north", [&] { lx.pulse(Direction::North, 40); }, {"0 P1 #:RG#", "20 P1 #:Mn#", "60 P1 #:Qn#"}, 64},
        {"LX200 pulse south", [&] { lx.pulse(Direction::South, 0); }, {"0 P1 #:RG#", "20 P1 #:Ms#", "20 P1 #:Qs#"}, 24},
        {"LX200 negative pulse as zero", [&] { lx.pulse(Direction::East, -1000); },
         {"0 P1 #:RG#", "20 P1 #:Me#", "20 P1 #:Qe#"}, 24},
        {"LX200 move at slew rate", [&] { lx.start_move(Direction::North, Rate::Slew); }, {"0 P1 #:RS#", "0 P1 #:Mn#"}, 0},
        {"LX200 move at find rate", [&] { lx.start_move(Direction::West, Rate::Find); }, {"0 P1 #:RM#", "0 P1 #:Mw#"}, 0},
        {"LX200 move at centring rate", [&] { lx.start_move(Direction::East, Rate::Centre); }, {"0 P1 #:RC#", "0 P1 #:Me#"}, 0},
        {"LX200 move at guide rate", [&] { lx.start_move(Direction::South, Rate::Guide); }, {"0 P1 #:RG#", "0 P1 #:Ms#"}, 0},
        {"LX200 move stop", [&] { lx.stop_move(); }, {"0 P1 #:Qn#", "0 P1 #:Qs#", "0 P1 #:Qe#", "0 P1 #:Qw#"}, 0},
        {"LX200 focus in, fast", [&] { lx.start_focus(FocusDirection::In, FocusSpeed::Fast); }, {"0 P1 #:FF#", "0 P1 #:F+#"}, 0},
        {"LX200 focus out, slow", [&] { lx.start_focus(FocusDirection::Out, FocusSpeed::Slow); }, {"0 P1 #:FS#", "0 P1 #:F-#"}, 0},
        {"LX200 focus stop", [&] { lx.stop_focus(); }, {"0 P1 #:FQ#"}, 0},
        {"LX200 stop everything", [&] { lx.stop_all(); }, {"0 P1 #:Q#"}, 0},
        {"LX200 Messier 31", [&] { lx.go_to(object(Target::Kind::Messier, 31)); },
         with_goto_reads({"0 P1 #:LM 0031#", "0 P1 #:LI#"}), 700},
        {"LX200 NGC 224", [&] { lx.go_to(object(Target::Kind::Ngc, 224)); },
         with_goto_reads({"0 P1 #:LC 0224#", "0 P1 #:LI#"}), 700},
        {"LX200 Jupiter, fifth from the Sun", [&] { lx.go_to(object(Target::Kind::Planet, 5)); },
         with_goto_reads({"0 P1 #:LS 0905#", "0 P1 #:LI#"}), 700},
        {"LX200 Mercury", [&] { lx.go_to(object(Target::Kind::Planet, 1)); },
         with_goto_reads({"0 P1 #:LS 0901#", "0 P1 #:LI#"}), 700},
        {"LX200 Pluto", [&] { lx.go_to(object(Target::Kind::Planet, 9)); },
         with_goto_reads({"0 P1 #:LS 0909#", "0 P1 #:LI#"}), 700},
        {"LX200 coordinates, signed degrees", [&] { lx.go_to(coordinates(5, 7, -3, 2, false)); },
         {"0 P1 #:Sr 05:07.0", "0 P1 #:Sd -03*02", "0 P1 #:LI#", "1 P1 #:MS#", "2 read 1", "2 read 33"}, 2},
        {"LX200 coordinates, -0 deg 30 min", [&] { lx.go_to(coordinates(23, 59, 0, 30, true)); },
         {"0 P1 #:Sr 23:59.0", "0 P1 #:Sd -00*30", "0 P1 #:LI#", "1 P1 #:MS#", "2 read 1", "2 read 33"}, 2},
        {"LX200 coordinates, +0 deg 30 min", [&] { lx.go_to(coordinates(0, 0, 0, 30, false)); },
         {"0 P1 #:Sr 00:00.0", "0 P1 #:Sd +00*30", "0 P1 #:LI#", "1 P1 #:MS#", "2 read 1", "2 read 33"}, 2},
        {"LX200 coordinates, sign given apart", [&] { lx.go_to(coordinates(12, 0, 45, 0, true)); },
         {"0 P1 #:Sr 12:00.0", "0 P1 #:Sd -45*00", "0 P1 #:LI#", "1 P1 #:MS#", "2 read 1", "2 read 33"}, 2},
        {"LX200 position", [&] { lx.position(); }, {"0 P1 #:GR#", "200 read 33", "200 P1 #:GD#", "400 read 33"}, 400},
        // The socket: 10 ms, the relay closed for the pulse, released, 300 ms.
        {"socket pulse east", [&] { relays.pulse(Direction::East, 500); }, {"10 relay 8", "510 relay 0"}, 810},
        {"socket pulse west", [&] { relays.pulse(Direction::West, 100); }, {"10 relay 1", "110 relay 0"}, 410},
        {"socket pulse north", [&] { relays.pulse(Direction::North, 100); }, {"10 relay 4", "110 relay 0"}, 410},
        {"socket pulse south", [&] { relays.pulse(Direction::South, 0); }, {"10 relay 2", "10 relay 0"}, 310},
        {"socket move at any rate", [&] { relays.start_move(Direction::North, Rate::Slew); }, {"1 relay 4"}, 1},
        {"socket move east", [&] { relays.start_move(Direction::East, Rate::Guide); }, {"1 relay 8"}, 1},
        {"socket move stop", [&] { relays.stop_move(); }, {"0 relay 0"}, 0},
        {"socket stop everything", [&] { relays.stop_all(); }, {"0 relay 0"}, 0},
        {"socket has no focuser, go-to or position",
         [&] {
             // The socket link ignores focus and go-to, and reports an invalid position. The case
             // expects no wire lines and no elapsed time.
             relays.start_focus(FocusDirection::In, FocusSpeed::Fast);
             relays.stop_focus();
             relays.go_to(object(Target::Kind::Messier, 31));
             EXPECT_FALSE(relays.position().valid);
         },
         {}, 0},
    };
    // The expected time stamps start at zero in every case, which is what Restart is called for
    // before each run.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Port 1 is what makes the mount lines read "P1".
        Port = 1;
        Restart();
        c.run();
        EXPECT_EQ(WireLines(), c.sent);
        EXPECT_EQ(Elapsed(), c.blocks_ms);
    }
}

// 'l' selects the LX200 link and 'b' the relay link. Both 'n' and 'q' give a third link that has
// no mount.
TEST_F(MountLinks, TheSettingChoosesTheLinkAndNoneSendsNothing) {
    telescope = 'l';
    EXPECT_EQ(&scope::mount_link(), &scope::lx200_link());
    EXPECT_TRUE(scope::mount_link().abilities().go_to);
    telescope = 'b';
    EXPECT_EQ(&scope::mount_link(), &scope::relay_link());
    EXPECT_TRUE(scope::mount_link().abilities().wake_before_first_training);
    EXPECT_FALSE(scope::mount_link().abilities().go_to);
    // For either letter, every operation of this link must leave the wire silent, take no time,
    // report an invalid position and return an empty info text.
    for (const char none : {'n', 'q'}) {
        SCOPED_TRACE(none);
        telescope = none;
        MountLink& link = scope::mount_link();
        EXPECT_NE(&link, &scope::lx200_link());
        EXPECT_NE(&link, &scope::relay_link());
        EXPECT_FALSE(link.abilities().mount);
        Restart();
        link.pulse(Direction::East, 500);
        link.start_move(Direction::North, Rate::Slew);
        link.stop_move();
        link.start_focus(FocusDirection::In, FocusSpeed::Fast);
        link.stop_focus();
        link.go_to(object(Target::Kind::Messier, 31));
        link.stop_all();
        EXPECT_FALSE(link.position().valid);
        EXPECT_EQ(link.info(), "");
        EXPECT_TRUE(WireLines().empty());
        EXPECT_EQ(Elapsed(), 0u);
    }
}

// Only the four lowercase letters map to a direction. Any other character, including an uppercase
// one, gives an empty optional.
TEST_F(MountLinks, LettersNameTheDirectionsSent) {
    EXPECT_EQ(scope::direction_of('n'), Direction::North);
    EXPECT_EQ(scope::direction_of('s'), Direction::South);
    EXPECT_EQ(scope::direction_of('e'), Direction::East);
    EXPECT_EQ(scope::direction_of('w'), Direction::West);
    EXPECT_FALSE(scope::direction_of('x').has_value());
    EXPECT_FALSE(scope::direction_of('N').has_value());
    // After "Swap e/w direction" the logical east is the letter 'w': west goes out.
    east_letter = 'w';
    west_letter = 'e';
    Restart();
    // With the letters swapped, direction_of(east_letter) yields West, so the pulse sends Mw and
    // Qw.
    scope::lx200_link().pulse(*scope::direction_of(east_letter), 100);
    EXPECT_EQ(WireLines(), (Lines{"0 P1 #:RG#", "20 P1 #:Mw#", "120 P1 #:Qw#"}));
}

// Right ascension is accepted as hh:mm.t or hh:mm:ss, for example "05:35.3#" gives 5 + 35.3/60 ≈
// 5.5883 h. An answer fails when it is empty, has 24 h or more, lacks the closing '#', lies past
// ±90° or is text.
TEST_F(MountLinks, LX200PositionFromTheMountsAnswers) {
    struct Case {
        const char* name;
        std::vector<std::string> replies;   // the answers to "#:GR#" and "#:GD#"
        bool valid;
        double ra, dec;
    };
    // The "bytes left" case shows that leading leftovers are skipped: "1105:35.3#" reads as 5 h
    // 35.3 min and "0M31#+41*16#" as +41° 16′.
    const Case cases[] = {
        {"tenths of a minute", {"05:35.3#", "-05*23#"}, true, 5 + 35.3 / 60, -(5 + 23 / 60.0)},
        {"seconds", {"23:59:59#", "+89*59:30#"}, true, 23 + (59 + 59 / 60.0) / 60, 89 + 59 / 60.0 + 30 / 3600.0},
        {"the handset's degree mark", {"00:00.0#", "+45\xDF" "30#"}, true, 0, 45.5},
        {"south of the equator by minutes", {"12:00.0#", "-00*30#"}, true, 12, -0.5},
        {"bytes left from an earlier answer", {"1105:35.3#", "0M31#+41*16#"}, true, 5 + 35.3 / 60, 41 + 16 / 60.0},
        {"no answer", {"", ""}, false, 0, 0},
        {"right ascension out of range", {"24:00.0#", "+00*00#"}, false, 0, 0},
        {"declination without its end", {"05:35.3#", "-05*23"}, false, 0, 0},
        {"declination past the pole", {"05:35.3#", "+90*01#"}, false, 0, 0},
        {"text instead", {"No object#", "No object#"}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each position() call consumes two queued replies, first the RA answer and then the
        // declination answer.
        bus.wire->replies.assign(c.replies.begin(), c.replies.end());
        const scope::Position p = scope::lx200_link().position();
        EXPECT_EQ(p.valid, c.valid);
        if (c.valid) {
            // The expected values come from the same division, so a tight tolerance suffices.
            EXPECT_NEAR(p.ra_hours, c.ra, 1e-9);
            EXPECT_NEAR(p.dec_degrees, c.dec, 1e-9);
        }
    }
}

// The guider dialog's move arrows go to the link the setting chooses, and a
// mouse release in the dialog stops that link's move.
TEST_F(MountLinks, GuiderArrowsMoveThroughTheLinkInUse) {
    struct Case {
        const char* name;
        char link;
        std::function<void(TGHVDialog&)> act;
        Lines sent;
    };
    using C = platform::ScrollCode;
    // On the LX200 link, LineUp on the vertical bar moves north and LineDown on the horizontal bar
    // moves east. On the socket link, these give relay 1 for horizontal LineUp and relay 2 for
    // vertical LineDown.
    const Case cases[] = {
        {"LX200, held and released", 'l',
         [](TGHVDialog& d) {
             d.EvScroll(TGHVDialog::kMoveV, C::LineUp, 0);
             d.EvScroll(TGHVDialog::kMoveV, C::EndScroll, 0);
         },
         {"P1 #:RS#", "P1 #:Mn#", "P1 #:Qn#", "P1 #:Qs#", "P1 #:Qe#", "P1 #:Qw#"}},
        {"LX200, a mouse release stops the move", 'l',
         [](TGHVDialog& d) {
             d.EvScroll(TGHVDialog::kMoveH, C::LineDown, 0);
             // The left-button release stops the move first, so the later EndScroll adds no second
             // set of stops.
             d.EvLButtonUp(600, 400);
             d.EvScroll(TGHVDialog::kMoveH, C::EndScroll, 0);
         },
         {"P1 #:RS#", "P1 #:Me#", "P1 #:Qn#", "P1 #:Qs#", "P1 #:Qe#", "P1 #:Qw#"}},
        {"socket, held and released", 'b',
         [](TGHVDialog& d) {
             d.EvScroll(TGHVDialog::kMoveH, C::LineUp, 0);
             d.EvScroll(TGHVDialog::kMoveH, C::EndScroll, 0);
         },
         {"relay 1", "relay 0"}},
        {"socket, a right-button release releases the relays", 'b',
         [](TGHVDialog& d) {
             d.EvScroll(TGHVDialog::kMoveV, C::LineDown, 0);
             // No EndScroll follows here, so the right-button release alone must release the
             // relays.
             d.EvRButtonUp(600, 400);
         },
         {"relay 2", "relay 0"}},
        {"no telescope: nothing", 'n',
         [](TGHVDialog& d) {
             d.EvScroll(TGHVDialog::kMoveV, C::LineUp, 0);
             d.EvScroll(TGHVDialog::kMoveV, C::EndScroll, 0);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        telescope = c.link;
        // Reset here so the final check reflects only this case.
        tele_moving = 0;
        TGHVDialog d;
        ASSERT_TRUE(d.Create());
        Restart();
        c.act(d);
        Lines sent;
        // Keeps only the mount commands and relay writes, dropping the read lines, and strips the
        // time stamp.
        for (const std::string& l : WireLines())
            if (l.find(" P1 ") != std::string::npos || l.find(" relay ") != std::string::npos)
                sent.push_back(l.substr(l.find(' ') + 1));
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(tele_moving, 0);
        d.Destroy();
    }
}

}  // namespace
