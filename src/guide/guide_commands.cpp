/*
 * Adds the guiding commands to the command table: the guider camera dialog, training, starting
 * auto-guiding, two internal guide commands, the guide-log viewer and the guiding graph, with
 * Ctrl+G bound to the guider camera. Training and starting are enabled only while a telescope link
 * is set.
 */
#include "guide/guide_commands.h"

#include "core/state.h"
#include "guide/guide_graph.h"
#include "guide/guide_log_viewer.h"
#include "guide/guider_dialog.h"
#include "guide/guiding.h"
#include "scope/scope_state.h"

namespace {
// Training and starting need a telescope link to send corrections to.
platform::CommandState CeTrain() { return {telescope != 'n', false}; }
// Both enablers allow the command only while telescope is not 'n'; the second field stays false,
// so the item is never shown checked.
platform::CommandState CeStart() { return {telescope != 'n', false}; }

}  // namespace

// The two MenuId::Internal entries have no label and no hint, so they are reached only through
// their ids.
CommandSlice guide_command_slice() {
    return {{
        {CM_GUIDERCAMERA, MenuId::File, 120, "AutoGuider Camera \tCTL+G", false, HV_Guider_Control, nullptr, "HV_Guider_Control",
         "Load the AutoGuider Camera Control Dialog"},
        {CM_TRAINGUIDE, MenuId::File, 160, "Train Auto-Guiding", false, CmTrainGuide, CeTrain, "CmTrainGuide",
         ""},
        {CM_STARTGUIDE, MenuId::File, 170, "Start Auto-Guiding", false, CmStartGuide, CeStart, "CmStartGuide",
         ""},
        {CM_GUIDE_TELESCOPE, MenuId::Internal, 640, "", false, GuideTelescope, nullptr, "GuideTelescope",
         ""},
        {CM_GUIDER_STANDALONE, MenuId::Internal, 650, "", false, Guider_Start_Standalone, nullptr, "Guider_Start_Standalone",
         ""},
        // The guiding graph and the guide-log viewer.
        {CM_OPEN_GUIDE_LOG, MenuId::File, 175, "Open &Guide Log...", false, CmOpenGuideLog, nullptr, "CmOpenGuideLog",
         "Open a guide log and show its runs in the guiding graph"},
        {CM_GUIDE_GRAPH, MenuId::View, 362, "G&uiding Graph", false, CmGuideGraph, CeGuideGraph, "CmGuideGraph",
         "Show the guiding graph in a window of its own"},
    }, {{ctrl_key('G'), CM_GUIDERCAMERA}}};
}
