/*
 * Drives the move-telescope dialog (TMTDialog) and the socket dialog (TCBDialog) the way a user
 * does, over the recording camera link of scope_wire.h. Each case resets the telescope globals,
 * opens a dialog and calls Restart so that only the action's own traffic is recorded. It then
 * compares what went out, with the times cut off, and the message boxes the backend logged,
 * against the expected lists. The file also checks the dialogs' captions and radio buttons, that
 * CmControl opens a fresh dialog on each call, and how parse_whole_number accepts or refuses typed
 * text.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "camera/commands.h"
#include "scope/telescope.h"
#include "scope/telescope_dialog.h"
#include "scope_wire.h"
#include "support/transcript.h"

namespace {

using platform::ScrollCode;
using Lines = std::vector<std::string>;
using D = TMTDialog;

// Reads the wire lines and the backend's "box" events; it adds no state of its own to WireFixture.
class TelescopeDialogs : public scope_test::WireFixture {
protected:
    // What went out, without the times.
    Lines Sent() const {
        Lines out;
        // Each wire line is "<t> <rest>", so cutting at the first space drops the clock time: "200
        // read 33" becomes "read 33".
        for (const std::string& l : WireLines()) out.push_back(l.substr(l.find(' ') + 1));
        return out;
    }
    Lines BoxTexts() const {
        Lines out;
        // Box events pile up over the whole test, so callers count them before an action and
        // compare only the new ones.
        for (const std::string& b : backend.Events("box")) out.push_back(json_field(b, "text"));
        return out;
    }
};

// The exact texts of the two refusal boxes; a case expects one of them when its input is out of
// range or not a whole number.
const char* const kObjectBox = "Object out of range - try again";
const char* const kCoordBox =
    "Invalid Co-ordinates set.\n\nRange is R.A. 0hr 00min, to 23hr 59mins\n        Dec  -89deg 00min, to +89deg "
    "59mins";

// Types into the go-to fields and presses a button.
std::function<void(D&)> object(const char* messier, const char* ngc) {
    return [=](D& d) {
        d.SetDlgItemText(D::kMessier, messier);
        d.SetDlgItemText(D::kCNGC, ngc);
        d.EvCommand(D::kGoToObject);
    };
}
// Fills all four coordinate fields, including empty or lettered ones, before pressing GoTo
// Co-ordinates, so each field's own check is exercised.
std::function<void(D&)> coord(const char* h, const char* m, const char* deg, const char* dmin) {
    return [=](D& d) {
        d.SetDlgItemText(D::kRAhr, h);
        d.SetDlgItemText(D::kRAmin, m);
        d.SetDlgItemText(D::kDecdeg, deg);
        d.SetDlgItemText(D::kDecmin, dmin);
        d.EvCommand(D::kGoToCoord);
    };
}
// Sends the codes in order, each with position 50, as a held arrow or slider would.
std::function<void(D&)> scrolls(int id, std::vector<ScrollCode> codes) {
    return [=](D& d) {
        for (ScrollCode c : codes) d.EvScroll(id, c, 50);
    };
}

// With no replies queued, every read returns zero bytes. The first byte of the go-to answer is
// then not '0', so after "read 1" the reason is read as well, giving the final "read 33".
const Lines kGoM31 = {"P1 #:LM 0031#", "P1 #:LI#", "read 33", "P1 #:MS#", "read 1", "read 33"};

TEST_F(TelescopeDialogs, MoveTelescopeSendsWhatTheUserAskedFor) {
    struct Case {
        const char* name;
        bool swap_ew;
        std::function<void(D&)> act;
        Lines sent;
        Lines boxes;
    };
    // The cases mark the edges of the ranges. Messier 0 hands over to the NGC number, 110 is the
    // last Messier and 111 is refused, 7815 is the last NGC and 7816 is refused. A coordinate
    // go-to reads no object text, so it has no "read 33" before "#:MS#".
    const Case cases[] = {
        {"Messier 31 and NGC 224: the Messier", false, object("31", "224"), kGoM31, {}},
        {"Messier 0 and NGC 224", false, object("0", "224"),
         {"P1 #:LC 0224#", "P1 #:LI#", "read 33", "P1 #:MS#", "read 1", "read 33"}, {}},
        {"Messier 110 is the last", false, object("110", "0"),
         {"P1 #:LM 0110#", "P1 #:LI#", "read 33", "P1 #:MS#", "read 1", "read 33"}, {}},
        {"NGC 7815 is the last", false, object("0", "7815"),
         {"P1 #:LC 7815#", "P1 #:LI#", "read 33", "P1 #:MS#", "read 1", "read 33"}, {}},
        {"Messier 111 and NGC 0", false, object("111", "0"), {}, {kObjectBox}},
        {"NGC 7816", false, object("0", "7816"), {}, {kObjectBox}},
        {"negative Messier", false, object("-31", "0"), {}, {kObjectBox}},
        {"blanks around a number", false, object(" 31 ", "0"), kGoM31, {}},
        {"empty Messier field", false, object("", "224"), {}, {kObjectBox}},
        {"letters", false, object("M31", "0"), {}, {kObjectBox}},
        {"trailing garbage", false, object("31x", "0"), {}, {kObjectBox}},
        {"a mistyped NGC beside a good Messier", false, object("31", "22 4"), {}, {kObjectBox}},
        {"a sign alone", false, object("-", "0"), {}, {kObjectBox}},
        {"a number past int", false, object("99999999999", "0"), {}, {kObjectBox}},
        {"Jupiter", false, [](D& d) { d.EvCommand(D::kMercuryButton + 3); },
         {"P1 #:LS 0905#", "P1 #:LI#", "read 33", "P1 #:MS#", "read 1", "read 33"}, {}},
        {"Mars", false, [](D& d) { d.EvCommand(D::kMercuryButton + 2); },
         {"P1 #:LS 0904#", "P1 #:LI#", "read 33", "P1 #:MS#", "read 1", "read 33"}, {}},
        {"Pluto", false, [](D& d) { d.EvCommand(D::kPlutoButton); },
         {"P1 #:LS 0909#", "P1 #:LI#", "read 33", "P1 #:MS#", "read 1", "read 33"}, {}},
        {"coordinates", false, coord("5", "7", "-3", "2"),
         {"P1 #:Sr 05:07.0", "P1 #:Sd -03*02", "P1 #:LI#", "P1 #:MS#", "read 1", "read 33"}, {}},
        {"declination -89 59 accepted", false, coord("0", "0", "-89", "59"),
         {"P1 #:Sr 00:00.0", "P1 #:Sd -89*59", "P1 #:LI#", "P1 #:MS#", "read 1", "read 33"}, {}},
        {"declination -90 refused", false, coord("0", "0", "-90", "0"), {}, {kCoordBox}},
        {"declination +90 refused", false, coord("0", "0", "+90", "0"), {}, {kCoordBox}},
        {"hours 24 refused", false, coord("24", "0", "0", "0"), {}, {kCoordBox}},
        {"minutes 60 refused", false, coord("1", "60", "0", "0"), {}, {kCoordBox}},
        {"declination minutes -1 refused", false, coord("1", "0", "0", "-1"), {}, {kCoordBox}},
        {"empty hours refused", false, coord("", "10", "0", "0"), {}, {kCoordBox}},
        {"letters in the minutes refused", false, coord("1", "1o", "0", "0"), {}, {kCoordBox}},
        {"right arrow held", false, scrolls(D::kMoveEW, {ScrollCode::LineDown, ScrollCode::LineDown, ScrollCode::EndScroll}),
         {"P1 #:RS#", "P1 #:Me#", "P1 #:Qn#", "P1 #:Qs#", "P1 #:Qe#", "P1 #:Qw#"}, {}},
        {"right arrow after swap e/w", true, scrolls(D::kMoveEW, {ScrollCode::LineDown}), {"P1 #:RS#", "P1 #:Mw#"}, {}},
        {"left arrow", false, scrolls(D::kMoveEW, {ScrollCode::LineUp}), {"P1 #:RS#", "P1 #:Mw#"}, {}},
        {"up arrow", false, scrolls(D::kMoveNS, {ScrollCode::LineUp}), {"P1 #:RS#", "P1 #:Mn#"}, {}},
        {"down arrow at find rate", false,
         [](D& d) {
             // Find switches tele_speed to "#:RM#", so the down arrow sends that rate before
             // "#:Ms#".
             d.EvCommand(D::kFind);
             d.EvScroll(D::kMoveNS, ScrollCode::LineDown, 50);
         },
         {"P1 #:RM#", "P1 #:Ms#"}, {}},
        {"page and thumb do nothing", false,
         scrolls(D::kMoveEW, {ScrollCode::PageUp, ScrollCode::PageDown, ScrollCode::ThumbTrack,
                              ScrollCode::ThumbPosition, ScrollCode::EndScroll}),
         {}, {}},
        {"focus in, fast", false, scrolls(D::kFocus, {ScrollCode::LineUp, ScrollCode::LineDown, ScrollCode::EndScroll}),
         {"P1 #:FF#", "P1 #:F+#", "P1 #:FQ#"}, {}},
        {"focus out, slow", false,
         [](D& d) {
             // Slow sets focus_speed to "#:FS#", which is sent before the focus-out command.
             d.EvCommand(D::kSlow);
             d.EvScroll(D::kFocus, ScrollCode::LineDown, 50);
         },
         {"P1 #:FS#", "P1 #:F-#"}, {}},
        {"focus page does nothing", false, scrolls(D::kFocus, {ScrollCode::PageDown, ScrollCode::EndScroll}), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These globals outlive each dialog. Without the reset, a tele_moving left at 1 by an
        // earlier case would stop a new press from sending anything, as the second LineDown of
        // "right arrow held" shows by sending nothing.
        east_letter = c.swap_ew ? 'w' : 'e';
        west_letter = c.swap_ew ? 'e' : 'w';
        tele_moving = 0;
        tele_focussing = 0;
        std::strcpy(tele_speed, "#:RS#");
        std::strcpy(focus_speed, "#:FF#");
        // The count is taken before the dialog opens, so a box raised by Create or by the action
        // counts as new.
        const std::size_t boxes_before = BoxTexts().size();
        D d;
        ASSERT_TRUE(d.Create());
        // Restart after Create, so only what the action sends is compared, whatever Create itself
        // sends.
        Restart();
        c.act(d);
        EXPECT_EQ(Sent(), c.sent);
        const Lines boxes = BoxTexts();
        // Only the boxes this case raised; a case expecting none fails if any appears.
        EXPECT_EQ(Lines(boxes.begin() + static_cast<std::ptrdiff_t>(boxes_before), boxes.end()), c.boxes);
        d.Destroy();
    }
}

// All three actions raise a box and none reaches the mount: Messier 0 with NGC 0 is out of range,
// declination 90 is refused, and Help explains the fields.
TEST_F(TelescopeDialogs, RangeBoxesAndHelpHaveTheDialogsCaption) {
    D d;
    ASSERT_TRUE(d.Create());
    object("0", "0")(d);
    coord("0", "0", "90", "0")(d);
    d.EvCommand(D::kHelp);
    const auto boxes = backend.Events("box");
    ASSERT_EQ(boxes.size(), 3u);
    for (const auto& b : boxes) EXPECT_EQ(json_field(b, "caption"), "HVK_R4 - Control Telescope");
    EXPECT_EQ(json_field(boxes[2], "text"),
              "Enter a Messier or CNGC number and press the GoTo Object button.\n\nIf you enter both numbers the "
              "Messier will be favoured. To use CGNC numbers ensure the Messier number is 0");
    // Neither refused go-to put anything on the wire.
    EXPECT_TRUE(WireLines().empty());
}

// The radio buttons are set at Create from tele_speed and focus_speed, so they must be set before
// the dialog opens.
TEST_F(TelescopeDialogs, ShowsTheMountsTextAndTheRatesInUse) {
    std::strcpy(tele_speed, "#:RC#");
    std::strcpy(focus_speed, "#:FS#");
    D d;
    ASSERT_TRUE(d.Create());
    EXPECT_TRUE(d.IsDlgButtonChecked(D::kCentre));
    EXPECT_FALSE(d.IsDlgButtonChecked(D::kSlew));
    EXPECT_TRUE(d.IsDlgButtonChecked(D::kSlow));
    EXPECT_FALSE(d.IsDlgButtonChecked(D::kFast));

    // The object text is taken up to '#', and the second reply's leading '0' accepts the go-to, so
    // no reason is read.
    bus.wire->replies = {"M31 Andromeda Galaxy#", "0"};
    object("31", "0")(d);
    EXPECT_EQ(d.GetDlgItemText(D::kInfo), "M31 Andromeda Galaxy");

    struct Rate {
        int radio;
        const char* speed;
    };
    // This checks that each rate radio sets tele_speed and that exactly one of the ids from kSlew
    // to kGuide is checked; the inner loop relies on those ids being consecutive.
    for (const Rate r : {Rate{D::kSlew, "#:RS#"}, Rate{D::kFind, "#:RM#"}, Rate{D::kGuide, "#:RG#"}}) {
        d.EvCommand(r.radio);
        EXPECT_STREQ(tele_speed, r.speed);
        for (int id = D::kSlew; id <= D::kGuide; ++id) EXPECT_EQ(d.IsDlgButtonChecked(id), id == r.radio) << id;
    }
    d.EvCommand(D::kFast);
    EXPECT_STREQ(focus_speed, "#:FF#");
    EXPECT_TRUE(d.IsDlgButtonChecked(D::kFast));
}

// The relay bits used on the wire are east 8, west 1, north 4 and south 2; 0 releases them all. A
// second LineDown sends nothing while a move is held, and EndScroll sends "relay 0".
TEST_F(TelescopeDialogs, SocketDialogClosesTheRelaysWhileHeld) {
    struct Case {
        const char* name;
        bool swap_ew;
        int id;
        std::vector<ScrollCode> codes;
        Lines sent;
    };
    const Case cases[] = {
        {"right arrow held", false, TCBDialog::kMoveEW, {ScrollCode::LineDown, ScrollCode::LineDown, ScrollCode::EndScroll},
         {"relay 8", "relay 0"}},
        {"right arrow after swap e/w", true, TCBDialog::kMoveEW, {ScrollCode::LineDown}, {"relay 1"}},
        {"left arrow", false, TCBDialog::kMoveEW, {ScrollCode::LineUp}, {"relay 1"}},
        {"up arrow", false, TCBDialog::kMoveNS, {ScrollCode::LineUp, ScrollCode::EndScroll}, {"relay 4", "relay 0"}},
        {"down arrow", false, TCBDialog::kMoveNS, {ScrollCode::LineDown}, {"relay 2"}},
        {"page and thumb do nothing", false, TCBDialog::kMoveNS,
         {ScrollCode::PageUp, ScrollCode::PageDown, ScrollCode::ThumbPosition, ScrollCode::EndScroll}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        east_letter = c.swap_ew ? 'w' : 'e';
        west_letter = c.swap_ew ? 'e' : 'w';
        tele_moving = 0;
        TCBDialog d;
        ASSERT_TRUE(d.Create());
        Restart();
        for (ScrollCode code : c.codes) d.EvScroll(c.id, code, 50);
        EXPECT_EQ(Sent(), c.sent);
        d.Destroy();
    }
}

// Each link opens its own dialog resource, checked by its caption and its id in the event's JSON.
TEST_F(TelescopeDialogs, TheCommandOpensTheDialogOfTheLinkEachTimeAnew) {
    struct Case {
        char link;
        const char* id;
        const char* caption;
    };
    for (const Case c : {Case{'l', "18", "NOCT_rz2 Move Telescope"}, Case{'b', "19", "Move Telescope"}}) {
        SCOPED_TRACE(c.link);
        telescope = c.link;
        comfound = 1;   // prepared: the settings file is not read again
        const std::size_t before = backend.Events("dialog-open").size();
        CmControl();
        CmControl();
        const auto opened = backend.Events("dialog-open");
        ASSERT_EQ(opened.size(), before + 2);
        for (std::size_t i = before; i < opened.size(); ++i) {
            EXPECT_EQ(json_field(opened[i], "caption"), c.caption);
            // The "\"id\":<n>" fragment is searched in the raw event line rather than read through
            // json_field.
            EXPECT_NE(opened[i].find("\"id\":" + std::string(c.id)), std::string::npos) << opened[i];
        }
    }
}

// On refusal v keeps its sentinel 12345. Only optional blanks around an optional sign and decimal
// digits are accepted, and the value must fit an int: "2147483648" is refused, while "-2147483648"
// gives INT_MIN.
TEST(WholeNumbers, OnlyWholeDecimalNumbersAreNumbers) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    const Case cases[] = {{"0", true, 0},       {"31", true, 31},  {" 31 ", true, 31}, {"+89", true, 89},
                          {"-89", true, -89},   {"007", true, 7},  {"", false, 0},     {"  ", false, 0},
                          {"-", false, 0},      {"3 1", false, 0}, {"31x", false, 0},  {"x31", false, 0},
                          {"1.5", false, 0},    {"0x10", false, 0}, {"2147483648", false, 0},
                          {"-2147483648", true, -2147483647 - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int v = 12345;
        EXPECT_EQ(parse_whole_number(c.text, v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : 12345);
    }
}

}  // namespace
