/*
 * Turns message numbers into modal boxes, runs the modeless progress window, and provides the
 * stopping message pump and the interruptible wait that long loops call between steps. Texts come
 * from one table indexed by number, and file_messages adds the reason last_file_failure kept from
 * the failed write. The progress window reads the shared globals progress, progress_caption and
 * changecaption, which RunProgress and other code set before asking it to update. clear_messages
 * and one_sec_delay both idle in the platform pump; a key or mouse press either runs stop_actions,
 * which clears the run and guiding flags and closes the self-guiding window, or cuts the wait
 * short.
 */
#include "core/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/replace_file.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "platform/host.h"

namespace {

// Indexed directly by message number, so entry 0 is a placeholder and only 1 … 59 are reachable
// through message_text; several numbers share the same text.
const char* const kMessages[60] = {
    "",
    "Warning!\nNo INI file found, please set defaults...",
    "RZ Interface not found.\n\nPort set to default.\n\nIf you have a RZ Camera make sure all the cables are "
    "plugged in and it is switched on. ",
    "Failed to Open Darkframe RZ File",
    "Sorry, chosen Darkframe is not an RZ File",
    "Failed to Open Flatfield RZ File",
    "Sorry, chosen Flatfield is not a RZ File",
    "Image not Colour Converted",
    "Failed to create temp bitmap",
    "Unable to create temp bitmap file header",
    "Unable to create temp bitmap file",
    "Failed to Open RZ File",
    "Sorry, you didn't choose a valid RZ File",
    "Unable to load FITS file",
    "Unable to load FITS file, File was not saved by this program",
    "Unable to load FITS file, File was not saved by this program",
    "Sorry, you didn't choose an RZ File",
    "Failed to Save RZ File",
    "Unable to create/overwrite RZ File",
    "Unable to create/overwrite RZ File",
    "Unable to load INI file, please delete and try again",
    "Unable to save INI file, please check disk space",
    "Unable to create file, check disk space",
    "Unable to load INI file, please delete and try again",
    "Unable to save INI file, please check disk space",
    "Image not Colour Converted",
    "Unable to contact camera, please check cables",
    "Unable to load INI file, please delete and try again",
    "Unable to save INI file, please check disk space",
    "Unable to create file, check disk space",
    "Sorry, Merging only available in standard Geometry. Ensure Image is not stretched to fit window or in RZ "
    "geometry.",
    "Sorry, you are already in Merging mode.",
    "Cannot open bitmap file",
    "Sorry. Guide star lost.\n\nStar may have moved more than 10 pixels, or has different intensity to previous "
    "reading (+/-5%)",
    "Sorry. Cannot find suitable guide star\n\nStar must be at least +/-5% of next brightest.",
    "Sorry, Can Only Select Star in Standard or 150% Display Options.",
    "Sorry. No Connection to Telescope",
    "Sorry, you cannot run Photometry, Row Plot and Merging at the same time",
    "Sorry, Photometry only available in standard Geometry. Ensure Image is not stretched to fit window or in RZ "
    "geometry.",
    "Sorry, you are already in Photometry mode. Click left Mouse button when on object you wish to measure",
    "Sorry, outside Image area - try again",
    "You didn't choose an RZ or a suitable FITS File",
    "Unable to load INI file, defaults set",
    "Sorry, Merging only available in standard Geometry. Ensure Image is not stretched to fit window or in RZ "
    "geometry.",
    "Sorry, you are already in Merging mode.",
    "Failed to Open RZ or suitable FITs File",
    "Sorry, chosen Comparison file is not an RZ or FITs File",
    "Sorry, Rowplot is only available in Standard Geometry",
    "Sorry, Row Plot only available in standard Geometry. Ensure Image is not stretched to fit window",
    "Unable to create file, check disk space",
    "",  // 50: the caller's text
    "Guiding Terminated",
    "Sorry! Mk 2 Controlbox not present. Self-guiding not available",
    "You must first take an image and pick a star",
    "Communication with telescope failed",
    "Telescope interface not set or camera not found",
    "",  // 56: an empty text
    "Selfguiding terminated - lost star",
    "Sorry, cannot oblige at this time",
    "Sorry, already guiding with external camera",
};

}  // namespace

// Null whenever no self-guiding window is open; stop_actions destroys the window and nulls this
// only while selfguiding is set.
platform::TDialog* info_window = nullptr;

const char* message_text(int number) {
    // Zero, negatives and anything past the last index give an empty text instead of reading
    // outside kMessages, so 60 returns "".
    if (number < 1 || number > 59) return "";
    return kMessages[number];
}

int messages(int number, const char* details) {
    // The text is assembled in a buffer of 500 characters; a caller's text
    // keeps its first 498.
    std::string text;
    // Number 50 ignores the table. A null details leaves the text empty, and strnlen reads at most
    // 498 characters, so a 600-character text shows its first 498.
    if (number == 50) {
        if (details) text.assign(details, strnlen(details, 498));
    } else {
        text = message_text(number);
    }
    return platform::message_box(text, "HVK_R4", platform::Buttons::Ok, platform::Icon::None);
}

int file_messages(int number) {
    std::string text = message_text(number);
    // Each ReplaceFile::Open clears the reason, so a reason is added only when the most recent
    // open, write or commit recorded one.
    if (!last_file_failure().empty()) text += "\n\n" + last_file_failure();
    return platform::message_box(text, "HVK_R4", platform::Buttons::Ok, platform::Icon::None);
}

// ---------------------------------------------------------------- progress window

namespace {
// The bar gets id kBar so EvInitDialog and ProgressUpdate can address it; the two labels get -1
// because nothing addresses them.
platform::DialogTemplate progress_template() {
    using platform::ControlKind;
    platform::DialogTemplate t;
    t.resource = TProgressDialog::kResource;
    t.caption = "Filter Progress";
    t.width = 180;
    t.height = 36;
    t.controls = {
        {-1, ControlKind::StaticText, "0%", {6, 12, 20, 22}},
        {TProgressDialog::kBar, ControlKind::HScroll, "", {22, 12, 150, 22}},
        {-1, ControlKind::StaticText, "100%", {152, 12, 176, 22}},
    };
    return t;
}
}  // namespace

TProgressDialog::TProgressDialog() : TDialog(progress_template()) {}

void TProgressDialog::EvInitDialog() {
    // The bar spans 0 … 256. The caption is taken at once, so a caption set before the window
    // existed still shows.
    SetScrollRange(kBar, 0, 256);
    SetScrollPos(kBar, 0);
    SetCaption(progress_caption);
}

// Reads the global progress rather than a parameter, so callers set progress first. The caption is
// copied only while changecaption is set, and clearing the flag leaves it alone until Caption sets
// a new one.
void TProgressDialog::ProgressUpdate() {
    SetScrollPos(kBar, progress);
    if (changecaption) {
        SetCaption(progress_caption);
        changecaption = 0;
    }
    platform::report_progress(Caption(), GetScrollPos(kBar));
}

// ---------------------------------------------------------------- stopping pump

std::uint32_t timeGetTime() { return platform::now_ms(); }

void focus_frame_reset() {
    focus_x = 312;
    focus_y = 65;
}

void (*run_stop_hook)() = nullptr;

// Order matters: continuous is cleared only when guiding was on, so guiding must be tested before
// it is zeroed, and the information window is closed only while selfguiding is still set.
void stop_actions() {
    no_images = 1;
    end_loop = 1;
    if (run_stop_hook) run_stop_hook();
    if (guiding) continuous = 0;
    guiding = 0;
    tracking = 0;
    endticks = ticks;
    platform::beep();
    focus_frame_reset();
    if (selfguiding) {
        if (info_window) {
            info_window->Destroy();
            info_window = nullptr;
        }
    }
    selfguiding = 0;
    selfguiding_darkframe = 0;
    switch_frame = 0;
    focus_stretch_only = 0;
}

void clear_messages(int /*place*/) {
    // The loops that call this poll the clock between calls; idling a few
    // milliseconds when nothing is waiting keeps them from spinning a core.
    std::uint32_t idle = 10;
    const std::uint32_t now = platform::now_ms();
    // The difference is taken in unsigned 32-bit arithmetic and read as signed, so a clock wrap
    // does no harm: with endticks 5 and now 4294967290, left is 11. A deadline already passed
    // leaves the full 10 ms idle, and one 4 ms away shortens it to 4.
    const auto left = static_cast<std::int32_t>(static_cast<std::uint32_t>(endticks) - now);
    if (left >= 0 && left < static_cast<std::int32_t>(idle)) idle = static_cast<std::uint32_t>(left);
    // Every press seen during this pump runs the whole of stop_actions, so two presses run it
    // twice.
    platform::pump([](platform::Press) { stop_actions(); }, idle);
}

// Waits in slices of at most 50 ms, so a two-second wait (deadline start + 2000) pumps about 40
// times. A press sets cut, and the next pass returns 1 before the deadline is checked. Zero
// seconds returns 0 without pumping.
int one_sec_delay(int seconds) {
    const std::uint32_t start = platform::now_ms();
    const std::uint32_t deadline = start + static_cast<std::uint32_t>(seconds) * 1000u;
    int cut = 0;
    for (;;) {
        const std::uint32_t now = platform::now_ms();
        if (cut || static_cast<std::int32_t>(now - deadline) >= 0) return cut;
        const std::uint32_t idle = std::min<std::uint32_t>(deadline - now, 50);
        const int n = platform::pump(
            [&cut](platform::Press) {
                platform::beep();
                cut = 1;
            },
            idle);
        (void)n;
    }
}

// hcurSave keeps whatever cursor was shown, and restore_cursor puts back that one. Two show calls
// in a row would therefore save the wait cursor itself.
void show_wait_cursor() { hcurSave = platform::set_cursor(platform::Cursor::Wait); }
void restore_cursor() { platform::set_cursor(hcurSave); }

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    info_window, run_stop_hook};
}  // namespace

// snprintf cuts the caption to the 63 characters progress_caption holds and always terminates it.
// changecaption makes the next ProgressUpdate take it; without a window it waits until Show.
void RunProgress::Caption(const std::string& text) {
    std::snprintf(progress_caption, sizeof progress_caption, "%s", text.c_str());
    changecaption = 1;
    if (dialog_) dialog_->ProgressUpdate();
}

void RunProgress::Show() {
    // The window is made once and kept; later calls only update it, until Destroy removes it.
    if (!dialog_) {
        dialog_ = std::make_unique<TProgressDialog>();
        dialog_->Create();
    }
    dialog_->ProgressUpdate();
}

// Does nothing when no window is up, so a run may report progress whether or not it showed the
// window.
void RunProgress::Update() {
    if (dialog_) dialog_->ProgressUpdate();
}
