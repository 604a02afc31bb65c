/*
 * Builds the measuring tools' part of the command table from one list of records. Each record ties
 * a command id to a menu, a position number, the menu text, the function that runs it and that
 * function's name as text, and can carry a status line. The list ends with two accelerators:
 * Ctrl+H opens the histogram and Ctrl+L the label tool.
 */
#include "analysis/analysis_commands.h"

#include "analysis/blink.h"
#include "analysis/histogram.h"
#include "analysis/label.h"
#include "analysis/photometry.h"
#include "analysis/plots.h"

namespace {
}  // namespace

// The two MenuId::Internal entries have no menu text; the blink dialog sends them with
// send_command to flip between the current image and the comparison.
CommandSlice analysis_command_slice() {
    return {{
        {CM_COMPARISON, MenuId::File, 90, "Load Comparison Image", true, CmFileComparison, nullptr, "CmFileComparison",
         ""},
        {CM_PHOTOMETRY, MenuId::View, 310, "&Photometry of Image", true, CmPhotometry, nullptr, "CmPhotometry",
         "Photometry of image - caution, use with unstretched images "},
        {CM_BLINK, MenuId::View, 320, "Blink Comparison", true, blink_comparison, nullptr, "blink_comparison",
         ""},
        {CM_3D, MenuId::View, 330, "3-D &Intensity Plot", false, Cm3D, nullptr, "Cm3D",
         ""},
        {CM_ROWINT, MenuId::View, 340, "Intensity Plot of Current R&ow", true, CmRowInt, nullptr, "CmRowInt",
         ""},
        {CM_LABEL, MenuId::Label, 370, "&Label", false, label_image, nullptr, "label_image",
         ""},
        {CM_HISTOGRAM, MenuId::Histogram, 600, "&Histogram", false, CmHistogram, nullptr, "CmHistogram",
         ""},
        {CM_BLINK_ORIGINAL, MenuId::Internal, 670, "", false, BlinkOriginal, nullptr, "BlinkOriginal",
         ""},
        {CM_BLINK_COMPARISON, MenuId::Internal, 680, "", false, BlinkComparison, nullptr, "BlinkComparison",
         ""},
    }, {{ctrl_key('H'), CM_HISTOGRAM}, {ctrl_key('L'), CM_LABEL}}};
}
