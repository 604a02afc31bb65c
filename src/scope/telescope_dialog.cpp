/*
 * Opens the telescope control window and turns its buttons, edit fields and scroll bars into calls
 * on a scope::MountLink. CmControl finds the camera when needed, prepares the link and then
 * chooses the window: TCBDialog for a link that has a mount but no go-to, and TMTDialog for every
 * other link, including no mount. TMTDialog reads its fields with parse_whole_number, keeps the
 * last good numbers in file-scope variables so a reopened window shows them again, checks their
 * ranges and builds a scope::Target for the link's go_to. Both windows use scroll bars as
 * press-and-hold arrows, guarded by the shared tele_moving and tele_focussing, so one hold sends
 * one start and one stop. The windows stay in a list, and closed ones are deleted only when the
 * next window opens.
 */
#include "scope/telescope_dialog.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "camera/commands.h"
#include "camera/transport.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "platform/host.h"
#include "scope/telescope.h"
#include "settings/settings.h"

// It remembers a minus typed in front of zero degrees, so EvInitDialog can show "-0" again. It is
// a number on its own because zero degrees carries no sign.
int set_Decneg = 0;

namespace {

// ---- The numbers last read from the move-telescope dialog ----
int set_Messier = 0;                // Messier number (default 0)
int set_CNGC = 0;                   // NGC number (default 0)
int set_RAhr = 0, set_RAmin = 0;    // right ascension hours, minutes (default 0)
int set_Decdeg = 0, set_Decmin = 0; // declination degrees (signed), minutes (default 0)

using platform::ControlKind;
using platform::ScrollCode;

// Title of the dialog's message boxes.
constexpr const char* kCaption = "HVK_R4 - Control Telescope";

// The open telescope windows. A closed one is deleted when the next opens; none
// is deleted at exit, when the platform it was made on may already be gone.
std::vector<platform::TDialog*>& windows() {
    // Holds raw pointers made with new in CmControl. The list owns them until open_window deletes
    // the closed ones.
    static std::vector<platform::TDialog*> open;
    return open;
}

// Closed windows are swept out before the new one is added, so the list never grows past the
// windows open at once plus the new one.
void open_window(platform::TDialog* dialog) {
    auto& all = windows();
    for (auto it = all.begin(); it != all.end();) {
        if ((*it)->IsOpen()) {
            ++it;
        } else {
            delete *it;
            it = all.erase(it);
        }
    }
    all.push_back(dialog);
    dialog->Create();
}

// A press-and-hold scroll bar acts as two arrows: a line arrow starts, the end
// of scrolling stops; page and thumb do nothing. The scroll position stays in
// the middle of a range so the arrows always respond.
constexpr int kArrowRange = 100;
// Nothing in EvScroll moves the position, so it stays at 50 of 0…100. Both line arrows therefore
// always stay active.
void arrows(platform::TDialog& d, int id) {
    d.SetScrollRange(id, 0, kArrowRange);
    d.SetScrollPos(id, kArrowRange / 2);
}

// A minus sign in front of a number's text (the number itself may be 0).
bool typed_negative(const std::string& text) {
    // Leading spaces and tabs are skipped: "  -0" is negative, while "5" and an empty text are
    // not.
    const auto at = text.find_first_not_of(" \t");
    return at != std::string::npos && text[at] == '-';
}

platform::DialogTemplate mt_template() {
    using D = TMTDialog;
    platform::DialogTemplate t;
    t.resource = D::kResource;
    t.caption = "NOCT_rz2 Move Telescope";
    t.width = 292;
    t.height = 204;
    // The order follows the button ids kMercuryButton + i and the kPlanets table in EvCommand, so
    // all three must change together.
    const char* planets[] = {"Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Pluto"};
    t.controls = {
        {-1, ControlKind::GroupBox, "GoTo", {4, 2, 186, 118}},
        {-1, ControlKind::StaticText, "Messier Object", {10, 14, 66, 24}},
        {D::kMessier, ControlKind::Edit, "", {68, 12, 110, 24}},
        {-1, ControlKind::StaticText, "CNGC Object", {10, 30, 66, 40}},
        {D::kCNGC, ControlKind::Edit, "", {68, 28, 110, 40}},
        {D::kGoToObject, ControlKind::Button, "GoTo Object", {118, 18, 180, 34}},
    };
    for (int i = 0; i < 8; ++i) {
        // Four buttons to a row: i = 5 gives x = 10 + 43 = 53 and y = 46 + 16 = 62, the second
        // button of the second row.
        const int x = 10 + (i % 4) * 43, y = 46 + (i / 4) * 16;
        t.controls.push_back({D::kMercuryButton + i, ControlKind::Button, planets[i], {x, y, x + 41, y + 14}});
    }
    const std::vector<platform::ControlSpec> rest = {
        {-1, ControlKind::StaticText, "R.A.", {10, 82, 30, 92}},
        {D::kRAhr, ControlKind::Edit, "", {32, 80, 54, 92}},
        {-1, ControlKind::StaticText, "hrs", {56, 82, 72, 92}},
        {D::kRAmin, ControlKind::Edit, "", {74, 80, 96, 92}},
        {-1, ControlKind::StaticText, "mins", {98, 82, 118, 92}},
        {-1, ControlKind::StaticText, "Dec.", {10, 98, 30, 108}},
        {D::kDecdeg, ControlKind::Edit, "", {32, 96, 54, 108}},
        {-1, ControlKind::StaticText, "Deg", {56, 98, 72, 108}},
        {D::kDecmin, ControlKind::Edit, "", {74, 96, 96, 108}},
        {-1, ControlKind::StaticText, "mins", {98, 98, 118, 108}},
        {D::kGoToCoord, ControlKind::Button, "Go To ", {124, 86, 180, 102}},
        {-1, ControlKind::GroupBox, "Info from Scope", {4, 122, 186, 170}},
        {D::kInfo, ControlKind::StaticText, "", {10, 134, 180, 166}},
        {-1, ControlKind::GroupBox, "Move", {192, 2, 288, 118}},
        {D::kMoveNS, ControlKind::VScroll, "", {200, 12, 210, 62}},
        {D::kMoveEW, ControlKind::HScroll, "", {198, 68, 282, 78}},
        {D::kSlew, ControlKind::RadioButton, "Slew", {216, 14, 282, 24}, true},
        {D::kFind, ControlKind::RadioButton, "Find", {216, 26, 282, 36}},
        {D::kCentre, ControlKind::RadioButton, "Centre", {216, 38, 282, 48}},
        {D::kGuide, ControlKind::RadioButton, "Guide", {216, 50, 282, 60}},
        {-1, ControlKind::StaticText, "Focus", {198, 86, 230, 96}},
        {D::kFocus, ControlKind::VScroll, "", {232, 82, 242, 114}},
        {D::kFast, ControlKind::RadioButton, "fast", {248, 86, 282, 96}, true},
        {D::kSlow, ControlKind::RadioButton, "slow", {248, 100, 282, 110}},
        {D::kStop, ControlKind::Button, "Stop", {192, 124, 288, 142}},
        {D::kHelp, ControlKind::Button, "Help", {192, 150, 236, 166}},
        {D::kFinished, ControlKind::DefaultButton, "Finished", {242, 150, 288, 166}},
        {-1, ControlKind::GroupBox, "Mount Position", {4, 172, 186, 200}},
        {D::kPosition, ControlKind::StaticText, "", {10, 184, 180, 196}},
        {D::kReadPosition, ControlKind::Button, "Read Position", {192, 180, 288, 196}},
    };
    t.controls.insert(t.controls.end(), rest.begin(), rest.end());
    return t;
}

// The relay window only has the two move arrows, Stop and Finished, because that link has no
// rates, focuser, go-to or position.
platform::DialogTemplate cb_template() {
    using D = TCBDialog;
    platform::DialogTemplate t;
    t.resource = D::kResource;
    t.caption = "Move Telescope";
    t.width = 132;
    t.height = 112;
    t.controls = {
        {-1, ControlKind::StaticText, "Up", {8, 6, 40, 16}},
        {-1, ControlKind::StaticText, "Down", {8, 62, 40, 72}},
        {D::kMoveNS, ControlKind::VScroll, "", {44, 4, 54, 74}},
        {-1, ControlKind::StaticText, "Left", {62, 26, 90, 36}},
        {-1, ControlKind::StaticText, "Right", {100, 26, 128, 36}},
        {D::kMoveEW, ControlKind::HScroll, "", {62, 38, 128, 48}},
        {D::kStop, ControlKind::Button, "Stop", {8, 88, 60, 104}},
        {D::kFinished, ControlKind::DefaultButton, "Finished", {72, 88, 124, 104}},
    };
    return t;
}

}  // namespace

// Trims whitespace at both ends, allows one sign and then requires digits only. " -12 " gives -12.
// "+", "1.5" and an empty text fail, as does anything beyond int's range. On failure value is left
// unchanged.
bool parse_whole_number(const std::string& text, int& value) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t j = text.size();
    while (j > i && std::isspace(static_cast<unsigned char>(text[j - 1]))) --j;
    const std::string core = text.substr(i, j - i);
    std::size_t digits_from = (!core.empty() && (core[0] == '+' || core[0] == '-')) ? 1 : 0;
    if (core.size() <= digits_from) return false;
    for (std::size_t k = digits_from; k < core.size(); ++k) {
        if (!std::isdigit(static_cast<unsigned char>(core[k]))) return false;
    }
    errno = 0;
    const long v = std::strtol(core.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    value = static_cast<int>(v);
    return true;
}

std::string position_text(const scope::Position& p) {
    if (!p.valid) return "No position from the mount";
    // Right ascension to a tenth of a minute, declination to a minute, as the mount gives them.
    const long tenths = std::lround(p.ra_hours * 600.0) % (24 * 600);
    const long minutes = std::lround(std::fabs(p.dec_degrees) * 60.0);
    // The sign is '-' only when the rounded minutes are not zero, so -0.004 degrees shows as "+00
    // deg 00 min" and not as a negative zero. For example, -5.51 degrees rounds to 331 minutes,
    // shown as "-05 deg 31 min".
    const char sign = p.dec_degrees < 0 && minutes > 0 ? '-' : '+';
    char text[80];
    std::snprintf(text, sizeof text, "R.A. %02ldh %02ld.%ldm   Dec. %c%02ld deg %02ld min", tenths / 600,
                  tenths / 10 % 60, tenths % 10, sign, minutes / 60, minutes % 60);
    return text;
}

void CmControl() {
    // The mount is reached through the camera: find it first when nothing has
    // yet. A mount behind an INDI server needs no camera.
    if (!camera().found() && telescope != 'i') CollectingUSBHidInfo();
    // Message 23 is shown when the settings file cannot be read. Port is chosen here before either
    // window sends anything.
    comm_check_with_message(23);
    scope::MountLink& link = scope::mount_link();
    const scope::Abilities a = link.abilities();
    // The relay link, with a mount but no go-to, gets the small window. LX200, INDI and no mount
    // at all get the full one, in which Stop and Read Position follow the link's abilities.
    if (a.mount && !a.go_to) {
        open_window(new TCBDialog(link));
    } else {
        open_window(new TMTDialog(link));
    }
}

// ---- TMTDialog ----------------------------------------------------------------

TMTDialog::TMTDialog(scope::MountLink& link) : platform::TDialog(mt_template()), link_(link) {}

// Without a link given, the full window drives the LX200 link, whatever the telescope setting.
TMTDialog::TMTDialog() : TMTDialog(scope::lx200_link()) {}

void TMTDialog::EvInitDialog() {
    SetDlgItemInt(kMessier, set_Messier);
    SetDlgItemInt(kCNGC, set_CNGC);
    SetDlgItemInt(kRAhr, set_RAhr);
    SetDlgItemInt(kRAmin, set_RAmin);
    // SetDlgItemInt(0) would drop the minus, and GoToCoordinates reads that minus back through
    // typed_negative.
    if (set_Decneg && set_Decdeg == 0) {
        SetDlgItemText(kDecdeg, "-0");
    } else {
        SetDlgItemInt(kDecdeg, set_Decdeg);
    }
    SetDlgItemInt(kDecmin, set_Decmin);
    arrows(*this, kMoveEW);
    arrows(*this, kMoveNS);
    arrows(*this, kFocus);
    const scope::Abilities a = link_.abilities();
    EnableControl(kStop, a.mount);
    EnableControl(kReadPosition, a.position);
    ShowState();
}

void TMTDialog::ShowState() {
    // Only what changed is set, so showing the state from a paint causes no further paint.
    const std::string info = link_.info();
    if (GetDlgItemText(kInfo) != info) SetDlgItemText(kInfo, info);
    // The same character test manual_rate uses. The loops rely on kSlew … kGuide and kFast … kSlow
    // being consecutive ids.
    const int rate = tele_speed[3] == 'S' ? kSlew : tele_speed[3] == 'M' ? kFind : tele_speed[3] == 'C' ? kCentre : kGuide;
    for (int id = kSlew; id <= kGuide; ++id) {
        if (IsDlgButtonChecked(id) != (id == rate)) CheckDlgButton(id, id == rate);
    }
    const int focus = focus_speed[3] == 'F' ? kFast : kSlow;
    for (int id = kFast; id <= kSlow; ++id) {
        if (IsDlgButtonChecked(id) != (id == focus)) CheckDlgButton(id, id == focus);
    }
}

void TMTDialog::EvPaint(platform::DC&) { ShowState(); }

bool TMTDialog::ReadNumber(int id, int& value) const { return parse_whole_number(GetDlgItemText(id), value); }

void TMTDialog::GoToObject() {
    // A field that holds no whole number is out of range: a mistyped number
    // must not send the mount to object 0.
    int messier = 0, ngc = 0;
    // Both fields must parse, or neither stored number changes and nothing is sent.
    const bool typed = ReadNumber(kMessier, messier) && ReadNumber(kCNGC, ngc);
    if (typed) {
        set_Messier = messier;
        set_CNGC = ngc;
    }
    scope::Target target;
    // Messier wins when it is in range. M 31 with NGC 224 goes to M 31, M 0 with NGC 224 goes to
    // NGC 224, and M 200 with NGC 0 only shows the message.
    if (typed && set_Messier >= 1 && set_Messier <= 110) {
        target.kind = scope::Target::Kind::Messier;
        target.number = set_Messier;
        link_.go_to(target);
    } else if (typed && set_CNGC >= 1 && set_CNGC <= 7815) {
        target.kind = scope::Target::Kind::Ngc;
        target.number = set_CNGC;
        link_.go_to(target);
    } else {
        platform::message_box("Object out of range - try again", kCaption);
    }
}

void TMTDialog::GoToCoordinates() {
    int hr = 0, min = 0, deg = 0, dmin = 0;
    const bool typed = ReadNumber(kRAhr, hr) && ReadNumber(kRAmin, min) && ReadNumber(kDecdeg, deg) &&
                       ReadNumber(kDecmin, dmin);
    if (typed) {
        set_RAhr = hr;
        set_RAmin = min;
        set_Decdeg = deg;
        set_Decmin = dmin;
        // Degrees and minutes are two fields: a minus on the degrees is the sign
        // of the whole declination, so -0 deg 30 min is south of the equator.
        set_Decneg = deg < 0 || typed_negative(GetDlgItemText(kDecdeg)) ? 1 : 0;
    }
    // Ninety degrees is refused here, so declinations run from -89° 59' to +89° 59'.
    if (typed && set_RAhr >= 0 && set_RAhr <= 23 && set_RAmin >= 0 && set_RAmin <= 59 && set_Decdeg >= -89 &&
        set_Decdeg <= 89 && set_Decmin >= 0 && set_Decmin <= 59) {
        scope::Target target;
        target.kind = scope::Target::Kind::Coordinates;
        target.ra_hours = set_RAhr;
        target.ra_minutes = set_RAmin;
        target.dec_degrees = set_Decdeg;
        target.dec_minutes = set_Decmin;
        target.dec_negative = set_Decneg != 0;
        link_.go_to(target);
    } else {
        platform::message_box(
            "Invalid Co-ordinates set.\n\nRange is R.A. 0hr 00min, to 23hr 59mins\n        Dec  -89deg 00min, to "
            "+89deg 59mins",
            kCaption);
    }
}

// Blocks for the link's query, which for LX200 takes two 200 ms waits.
void TMTDialog::ReadPosition() { SetDlgItemText(kPosition, position_text(link_.position())); }

void TMTDialog::EvCommand(int id) {
    // The list skips 3, the Earth's place.
    static const int kPlanets[] = {1, 2, 4, 5, 6, 7, 8, 9};   // Mercury … Pluto by place from the Sun
    if (id == kFinished || id == platform::IDCANCEL) {
        Destroy(id);
        return;
    }
    if (id == kGoToObject) {
        GoToObject();
    } else if (id >= kMercuryButton && id <= kPlutoButton) {
        scope::Target planet;
        planet.kind = scope::Target::Kind::Planet;
        planet.number = kPlanets[id - kMercuryButton];
        link_.go_to(planet);
    } else if (id == kGoToCoord) {
        GoToCoordinates();
    } else if (id == kStop) {
        // Whatever was held is stopped: the next press of an arrow starts anew.
        link_.stop_all();
        // Clearing both flags lets the next press of an arrow send a fresh start after Stop has
        // halted everything.
        tele_moving = 0;
        tele_focussing = 0;
    } else if (id == kReadPosition) {
        ReadPosition();
    } else if (id >= kSlew && id <= kGuide) {
        static const char* const rates[] = {"#:RS#", "#:RM#", "#:RC#", "#:RG#"};
        // Five characters and the terminator fill the six bytes of tele_speed. The index order
        // Slew, Find, Centre, Guide matches the radio ids.
        std::strcpy(tele_speed, rates[id - kSlew]);
    } else if (id == kFast) {
        std::strcpy(focus_speed, "#:FF#");
    } else if (id == kSlow) {
        std::strcpy(focus_speed, "#:FS#");
    } else if (id == kHelp) {
        platform::message_box(
            "Enter a Messier or CNGC number and press the GoTo Object button.\n\nIf you enter both numbers the "
            "Messier will be favoured. To use CGNC numbers ensure the Messier number is 0",
            kCaption);
    } else {
        // Ids this window does not handle skip ShowState.
        return;
    }
    ShowState();
}

void TMTDialog::EvScroll(int id, ScrollCode code, int) {
    if (id == kMoveEW || id == kMoveNS) {
        if ((code == ScrollCode::LineUp || code == ScrollCode::LineDown) && !tele_moving) {
            const bool up = code == ScrollCode::LineUp;
            // On the horizontal bar the up/left arrow is the west letter, and on the vertical bar
            // it is north, after any swap in the settings.
            const char letter = id == kMoveEW ? (up ? west_letter : east_letter) : (up ? north_letter : south_letter);
            // A letter that is not n, s, e or w sends nothing, but tele_moving is still set, so
            // the EndScroll that follows calls stop_move.
            if (const auto d = scope::direction_of(letter)) link_.start_move(*d, manual_rate());
            // A held arrow repeats its line code, and this flag lets only the first one start a
            // move until EndScroll.
            tele_moving = 1;
        } else if (code == ScrollCode::EndScroll && tele_moving) {
            link_.stop_move();
            tele_moving = 0;
        }
    } else if (id == kFocus) {
        if ((code == ScrollCode::LineUp || code == ScrollCode::LineDown) && !tele_focussing) {
            // The up arrow focuses in and the down arrow focuses out, at the speed chosen by the
            // fast and slow buttons.
            link_.start_focus(code == ScrollCode::LineUp ? scope::FocusDirection::In : scope::FocusDirection::Out,
                              manual_focus_speed());
            tele_focussing = 1;
        } else if (code == ScrollCode::EndScroll && tele_focussing) {
            link_.stop_focus();
            tele_focussing = 0;
        }
    } else {
        return;
    }
    ShowState();
}

// ---- TCBDialog ----------------------------------------------------------------

TCBDialog::TCBDialog(scope::MountLink& link) : platform::TDialog(cb_template()), link_(link) {}

// Without a link given, the small window drives the relay link.
TCBDialog::TCBDialog() : TCBDialog(scope::relay_link()) {}

void TCBDialog::EvInitDialog() {
    arrows(*this, kMoveEW);
    arrows(*this, kMoveNS);
}

void TCBDialog::EvCommand(int id) {
    if (id == kFinished || id == platform::IDCANCEL) {
        Destroy(id);
    } else if (id == kStop) {
        link_.stop_all();
        // The relay window has no focuser, so only tele_moving is cleared.
        tele_moving = 0;
    }
}

void TCBDialog::EvScroll(int id, ScrollCode code, int) {
    if (id != kMoveEW && id != kMoveNS) return;
    if ((code == ScrollCode::LineUp || code == ScrollCode::LineDown) && !tele_moving) {
        const bool up = code == ScrollCode::LineUp;
        const char letter = id == kMoveEW ? (up ? west_letter : east_letter) : (up ? north_letter : south_letter);
        // Always the guide rate; the relay link ignores the rate and moves at the one speed its
        // relays give.
        if (const auto d = scope::direction_of(letter)) link_.start_move(*d, scope::Rate::Guide);
        tele_moving = 1;
    } else if (code == ScrollCode::EndScroll && tele_moving) {
        link_.stop_move();
        tele_moving = 0;
    }
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    set_CNGC, set_Decdeg, set_Decmin, set_Decneg, set_Messier, set_RAhr, set_RAmin};
// The windows made on the platform installed before are forgotten, not deleted.
const OnStateReset kWindows{[] { windows().clear(); }};
}  // namespace
