/*
 * Gathers the Contrast, Filters and Merging commands into one command slice, along with the View
 * menu's Max Palette Stretch, an internal contrast-stretch command and two toolbar-only commands.
 * Each entry ties a command id and a menu to a number, a label, a flag, the handler defined in the
 * contrast, filter, merge or smoothing code, a null field, the handler's name as a string and a
 * hint text. A second list binds three Ctrl keys to command ids.
 */
#include "process/process_commands.h"

#include "process/contrast.h"
#include "process/contrast_dialogs.h"
#include "process/filters.h"
#include "process/merge.h"
#include "process/vertical_smoothing.h"

// The text after a tab in a label only displays the key, as in "\tCTL+N". The binding itself comes
// from the key list at the end, so a label and its entry in that list must change together. Three
// labels carry a key: Ctrl+N for the normal stretch, Ctrl+B for background removal and Ctrl+M for
// the palette stretch. The background entry's label ends in a space after "CTL+B". The internal
// CM_CONTRAST_STRETCH entry has an empty label. Its string name, "contrast_stretch", differs from
// its handler CmContrastStretch, while every other entry's name repeats its handler's. Entries
// with an empty hint are the Sine, Log, Antilog and Invert stretches, six of the filters and the
// averaging command.
CommandSlice process_command_slice() {
    return {{
        {CM_STRETCHMAX, MenuId::View, 290, "Max Palette Stretch\tCTL+M", false, CmStretchMax, nullptr, "CmStretchMax",
         ""},
        {CM_CONTRASTNORMAL, MenuId::Contrast, 380, "&Normal Stretch\tCTL+N", false, CmContrastNormal, nullptr, "CmContrastNormal",
         "Adjust the Contrast manually. setting max and min values"},
        {CM_CONTRASTPOWER, MenuId::Contrast, 390, "&Power Law Stretch", false, CmContrastPower, nullptr, "CmContrastPower",
         "Power Law contrast stretch"},
        {CM_CONTRASTSINE, MenuId::Contrast, 400, "&Sine Law Stretch", false, CmContrastSine, nullptr, "CmContrastSine",
         ""},
        {CM_CONTRASTBACKGROUND, MenuId::Contrast, 410, "&Remove Background\tCTL+B ", false, CmContrastBackGround, nullptr, "CmContrastBackGround",
         "Automatically make background black"},
        {CM_CONTRASTORVEK, MenuId::Contrast, 420, "N&on-Linear Stretch", false, CmContrastOrvek, nullptr, "CmContrastOrvek",
         "Apply a non-linear stretch - good for nebulae"},
        {CM_CONTRASTLOG, MenuId::Contrast, 430, "&Logarithmic Stretch", false, CmContrastLog, nullptr, "CmContrastLog",
         ""},
        {CM_CONTRASTANTILOG, MenuId::Contrast, 440, "&Antilogarithmic Stretch", false, CmContrastAntiLog, nullptr, "CmContrastAntiLog",
         ""},
        {CM_CONTRASTINVERT, MenuId::Contrast, 450, "&Invert image to Negative", false, CmContrastInvert, nullptr, "CmContrastInvert",
         ""},
        {CM_UNSHARP, MenuId::Filters, 460, "&Unsharp masking HPF", false, unsharp_enhance, nullptr, "unsharp_enhance",
         "Apply an unsharp mask - good for enhancing planetary detail"},
        {CM_HIGHLOW, MenuId::Filters, 470, "&High Pass, Low Power", false, highlow_enhance, nullptr, "highlow_enhance",
         ""},
        {CM_HIGHHIGH, MenuId::Filters, 480, "High Pass, High &Power", false, highhigh_enhance, nullptr, "highhigh_enhance",
         ""},
        {CM_SMOOTHSHARP, MenuId::Filters, 490, "&Smoother/Sharper Filter", true, smoothsharp_enhance, nullptr, "smoothsharp_enhance",
         ""},
        {CM_MEDIAN, MenuId::Filters, 500, "&Median Filter - Noise Reduction", false, median_enhance, nullptr, "median_enhance",
         "Median Filter - use to reduce electronic noise in image"},
        {CM_GAUSSIAN, MenuId::Filters, 510, "&Gaussian Smoother Filter", false, gaussian_enhance, nullptr, "gaussian_enhance",
         ""},
        {CM_LOWPASS, MenuId::Filters, 520, "Low Pass &Weighted Mean &Smoother", true, lowpass_enhance, nullptr, "lowpass_enhance",
         ""},
        {CM_BASRELIEF, MenuId::Filters, 530, "&Bas Relief Generator", false, basrelief_enhance, nullptr, "basrelief_enhance",
         ""},
        {CM_GRADIENT, MenuId::Filters, 540, "Gradient &Filter", false, gradient_enhance, nullptr, "gradient_enhance",
         ""},
        {CM_VERTICAL_SMOOTHING, MenuId::Filters, 550, "&Vertical Smoothing", false, venetian_enhance, nullptr, "venetian_enhance",
         ""},
        {CM_SUBTRACT, MenuId::Merging, 560, "&Subtract Image (Dark Frame)", false, Subtract_Image, nullptr, "Subtract_Image",
         "Subtract a dark frame from currently displayed image"},
        {CM_FLATIMAGE, MenuId::Merging, 570, "Apply &Flat Field", true, Flat_Image, nullptr, "Flat_Image",
         "Apply a flatfield to the currently displayed image"},
        {CM_ADDIMAGE, MenuId::Merging, 580, "Merge two Images &together", false, Add_Image, nullptr, "Add_Image",
         "Merge current image with one already saved"},
        {CM_AVERAGE, MenuId::Merging, 590, "Average &with current Image", false, Average_Image, nullptr, "Average_Image",
         ""},
        {CM_CONTRAST_STRETCH, MenuId::Internal, 630, "", false, CmContrastStretch, nullptr, "contrast_stretch",
         ""},
        {CM_MAXSTRETCH_ON, MenuId::ToolbarOnly, 690, "Max Palette Stretch On", false, CmMaxStretchOn, nullptr, "CmMaxStretchOn",
         "Use Max Palette Stretch on all Images"},
        {CM_MAXSTRETCH_OFF, MenuId::ToolbarOnly, 700, "Max Palette Stretch Off", false, CmMaxStretchOff, nullptr, "CmMaxStretchOff",
         "Only use Max Palette Stretch on Focus Images"},
    }, {{ctrl_key('N'), CM_CONTRASTNORMAL}, {ctrl_key('B'), CM_CONTRASTBACKGROUND}, {ctrl_key('M'), CM_STRETCHMAX}}};
}
