/*
 * Builds this subsystem's slice of the command table: each entry ties a command id to a menu, its
 * menu text with shortcut hint, a handler, an optional enabler and the handler's name, and the
 * slice also binds keystrokes to four of those ids. Handlers come from the display window, undo,
 * mouse and night-vision code.
 */
#include "display/display_commands.h"

#include "core/messages.h"
#include "display/display_window.h"
#include "display/image_change.h"
#include "display/mouse.h"
#include "display/night_vision.h"

namespace {
// Gives the focus-frame reset entry a named handler of its own in this file, next to the other
// entries' handlers.
void CmFocusFrameReset() { focus_frame_reset(); }

}  // namespace

// The entries come first, then the key bindings; Ctrl+P, Ctrl+W and Ctrl+U match the hints in
// their menu texts.
CommandSlice display_command_slice() {
    // Entries with a null enabler get no enable or check state from the table; PaintIt sits under
    // the internal menu with empty text.
    return {{
        {CM_PICKSTAR, MenuId::File, 130, "Pic&k Guide Star\tCTL+P", false, CmPickStar, CePickStar, "CmPickStar",
         ""},
        {CM_FOCUSFRAME, MenuId::File, 140, "Focus Frame Centre\tCTL+W", false, CmFocusFrame, nullptr, "CmFocusFrame",
         ""},
        {CM_FOCUSFRAMERESET, MenuId::File, 150, "Default Focus Frame Centre", true, CmFocusFrameReset, nullptr, "CmFocusFrameReset",
         ""},
        {CM_UNDO, MenuId::Edit, 220, "&Undo Last Filter\tCTL+U", false, undo_restore_option, CeUndo, "undo_restore_option",
         ""},
        {CM_COPY, MenuId::Edit, 230, "&Copy\tShift+Ins", false, CmCopy, CeCopy, "CmCopy",
         ""},
        {CM_FIT, MenuId::View, 240, "&Fit to window", false, CmFit, CeFit, "CmFit",
         ""},
        {CM_GEO, MenuId::View, 250, "Resample to rz2 &Geometry", false, CmGeo, CeGeo, "CmGeo",
         ""},
        {CM_BIG, MenuId::View, 260, "Enlarge by 50%", false, CmBig, CeBig, "CmBig",
         ""},
        {CM_COLPAL, MenuId::View, 270, "False Colour P&alette", false, CmColPal, CeColPal, "CmColPal",
         ""},
        {CM_STRETCHPAL, MenuId::View, 280, "&Auto contrast stretch image", false, CmStretchPal, CeStretchPal, "CmStretchPal",
         ""},
        {CM_NIGHTVISION, MenuId::View, 365, "Night &Vision (Red)\tCtrl+Shift+N", false, CmNightVision, CeNightVision,
         "CmNightVision", "Turn the whole program red on black to keep your eyes adapted to the dark"},
        {CM_MIRROR, MenuId::View, 300, "&Mirror Image", true, CmMirror, nullptr, "CmMirror",
         ""},
        {CM_PAINTIT, MenuId::Internal, 660, "", false, PaintIt, nullptr, "PaintIt",
         ""},
    }, {{ctrl_key('P'), CM_PICKSTAR}, {ctrl_key('W'), CM_FOCUSFRAME}, {ctrl_key('U'), CM_UNDO}, {platform::KeyStroke{'N', true, false, true}, CM_NIGHTVISION}}};
}
