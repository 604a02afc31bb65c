#include "ui/commands.h"

#include <cstring>

#include "ui/main_window.h"

namespace {

using W = TNoct_rz4Window;
constexpr auto F = MenuId::File;
constexpr auto E = MenuId::Edit;
constexpr auto V = MenuId::View;
constexpr auto C = MenuId::Contrast;
constexpr auto S = MenuId::Filters;
constexpr auto M = MenuId::Merging;
constexpr auto H = MenuId::Help;
constexpr auto I = MenuId::Internal;
constexpr auto T = MenuId::ToolbarOnly;

// In menu order; the first entry with an id wins.
const std::vector<CommandEntry> kTable = {
    {24332, F, "&Open...\tCTL+O", false, &W::CmFileOpen, nullptr, "CmFileOpen"},
    {24333, F, "&Save...\tCTL+S", false, &W::CmFileSave, nullptr, "CmFileSave"},
    {24334, F, "Save as &Tiff file...", false, &W::CmTifSave, nullptr, "CmTifSave"},
    {24335, F, "S&ave as FITS file...", false, &W::CmFITSSave, nullptr, "CmFITSSave"},
    {24336, F, "&Quick Save as FITS...\tCtl+Q ", true, &W::CmSaveAsFits, nullptr, "CmSaveAsFits"},
    {13, F, "&Delete File...", false, &W::CmFileDelete, nullptr, "CmFileDelete"},
    {19, F, "&Load/Edit AutoSave FITS text", false, &W::CmEditFITSText, nullptr, "CmEditFITSText"},
    {104, F, "Select Dark &Frame...", false, &W::CmDarkFile, nullptr, "CmDarkFile"},
    {122, F, "Select Auto-Flat File...", false, &W::CmFlatField, nullptr, "CmFlatField"},
    {124, F, "Load Comparison Image", true, nullptr, nullptr, "CmFileComparison"},
    {121, F, "Set Program Defa&ults", false, &W::CmINI, nullptr, "CmINI"},
    {12, F, "HVK R4 Camera &Interface\tCTL+Z", false, &W::HV_Control, nullptr, "HV_Control"},
    {27, F, "AutoGuider Camera \tCTL+G", false, nullptr, nullptr, "HV_Guider_Control"},
    {21, F, "Pic&k Guide Star\tCTL+P", false, &W::CmPickStar, &W::CePickStar, "CmPickStar"},
    {25, F, "Focus Frame Centre\tCTL+W", false, &W::CmFocusFrame, nullptr, "CmFocusFrame"},
    {26, F, "Default Focus Frame Centre", true, &W::CmFocusFrameReset, nullptr, "CmFocusFrameReset"},
    {22, F, "Train Auto-Guiding", false, nullptr, &W::CeTrain, "CmTrainGuide"},
    {23, F, "Start Auto-Guiding", false, nullptr, &W::CeStart, "CmStartGuide"},
    {24, F, "Telescope &Control", true, nullptr, &W::CeControl, "CmControl"},
    {114, F, "P&rint setup...", false, &W::CmPrintSetup, nullptr, "CmPrintSetup"},
    {116, F, "&Print...", true, &W::CmPrint, nullptr, "CmPrint"},
    {CM_EXIT, F, "E&xit", false, &W::CmExit, nullptr, "Exit"},

    {9, E, "&Undo Last Filter\tCTL+U", false, &W::undo_restore_option, nullptr, "undo_restore_option"},
    {24359, E, "&Copy\tShift+Ins", false, &W::CmCopy, &W::CeCopy, "CmCopy"},

    {301, V, "&Fit to window", false, &W::CmFit, &W::CeFit, "CmFit"},
    {303, V, "Resample to rz2 &Geometry", false, &W::CmGeo, &W::CeGeo, "CmGeo"},
    {123, V, "Enlarge by 50%", false, &W::CmBig, &W::CeBig, "CmBig"},
    {118, V, "False Colour P&alette", false, &W::CmColPal, &W::CeColPal, "CmColPal"},
    {119, V, "&Auto contrast stretch image", false, &W::CmStretchPal, &W::CeStretchPal, "CmStretchPal"},
    {726, V, "Max Palette Stretch\tCTL+M", false, nullptr, nullptr, "CmStretchMax"},
    {302, V, "&Mirror Image", true, &W::CmMirror, nullptr, "CmMirror"},
    {14, V, "&Photometry of Image", true, nullptr, nullptr, "CmPhotometry"},
    {125, V, "Blink Comparison", true, nullptr, nullptr, "blink_comparison"},
    {15, V, "3-D &Intensity Plot", false, nullptr, nullptr, "Cm3D"},
    {16, V, "Intensity Plot of Current R&ow", true, nullptr, nullptr, "CmRowInt"},
    {17, V, "Processing &History", false, &W::Info, nullptr, "Info"},
    {20, V, "&Show/Edit Current Image FITS details", false, &W::CmViewFITSText, nullptr, "CmViewFITSText"},

    {8, MenuId::Label, "&Label", false, nullptr, nullptr, "label_image"},

    {1, C, "&Normal Stretch\tCTL+N", false, nullptr, nullptr, "CmContrastNormal"},
    {2, C, "&Power Law Stretch", false, nullptr, nullptr, "CmContrastPower"},
    {101, C, "&Sine Law Stretch", false, nullptr, nullptr, "CmContrastSine"},
    {120, C, "&Remove Background\tCTL+B ", false, nullptr, nullptr, "CmContrastBackGround"},
    {117, C, "N&on-Linear Stretch", false, nullptr, nullptr, "CmContrastOrvek"},
    {102, C, "&Logarithmic Stretch", false, nullptr, nullptr, "CmContrastLog"},
    {103, C, "&Antilogarithmic Stretch", false, nullptr, nullptr, "CmContrastAntiLog"},
    {105, C, "&Invert image to Negative", false, nullptr, nullptr, "CmContrastInvert"},

    {106, S, "&Unsharp masking HPF", false, nullptr, nullptr, "unsharp_enhance"},
    {107, S, "&High Pass, Low Power", false, nullptr, nullptr, "highlow_enhance"},
    {108, S, "High Pass, High &Power", false, nullptr, nullptr, "highhigh_enhance"},
    {109, S, "&Smoother/Sharper Filter", true, nullptr, nullptr, "smoothsharp_enhance"},
    {3, S, "&Median Filter - Noise Reduction", false, nullptr, nullptr, "median_enhance"},
    {4, S, "&Gaussian Smoother Filter", false, nullptr, nullptr, "gaussian_enhance"},
    {5, S, "Low Pass &Weighted Mean &Smoother", true, nullptr, nullptr, "lowpass_enhance"},
    {7, S, "&Bas Relief Generator", false, nullptr, nullptr, "basrelief_enhance"},
    {18, S, "Gradient &Filter", false, nullptr, nullptr, "gradient_enhance"},
    {CM_VERTICAL_SMOOTHING, S, "&Vertical Smoothing", false, &W::venetian_enhance, nullptr, "venetian_enhance"},

    {110, M, "&Subtract Image (Dark Frame)", false, nullptr, nullptr, "Subtract_Image"},
    {115, M, "Apply &Flat Field", true, nullptr, nullptr, "Flat_Image"},
    {111, M, "Merge two Images &together", false, nullptr, nullptr, "Add_Image"},
    {126, M, "Average &with current Image", false, nullptr, nullptr, "Average_Image"},

    {6, MenuId::Histogram, "&Histogram", false, &W::CmHistogram, nullptr, "CmHistogram"},

    {112, H, "Help in using HVK_R4_USB", false, &W::Help_Using, nullptr, "Help_Using"},
    {113, H, "About HVK_R4_USB", false, &W::Help_About, nullptr, "Help_About"},

    {888, I, "", false, nullptr, nullptr, "contrast_stretch"},
    {889, I, "", false, nullptr, nullptr, "GuideTelescope"},
    {890, I, "", false, nullptr, nullptr, "Guider_Start_Standalone"},
    {891, I, "", false, &W::PaintIt, nullptr, "PaintIt"},
    {925, I, "", false, nullptr, nullptr, "BlinkOriginal"},
    {926, I, "", false, nullptr, nullptr, "BlinkComparison"},
    {1901, T, "", false, nullptr, nullptr, "CmMaxStretchOn"},
    {1902, T, "", false, nullptr, nullptr, "CmMaxStretchOff"},
};

struct Hint {
    int id;
    const char* text;
};
const Hint kHints[] = {
    {1, "Adjust the Contrast manually. setting max and min values"},
    {2, "Power Law contrast stretch"},
    {3, "Median Filter - use to reduce electronic noise in image"},
    {12, "Main Camera Control"},
    {14, "Photometry of image - caution, use with unstretched images "},
    {24, "Control a LX200 telescope or Autoguider port"},
    {27, "Load the AutoGuider Camera Control Dialog"},
    {104, "Select a file to be used as a dark frame for automatic processing"},
    {106, "Apply an unsharp mask - good for enhancing planetary detail"},
    {110, "Subtract a dark frame from currently displayed image"},
    {111, "Merge current image with one already saved"},
    {115, "Apply a flatfield to the currently displayed image"},
    {117, "Apply a non-linear stretch - good for nebulae"},
    {120, "Automatically make background black"},
    {121, "View and change most program variables"},
    {122, "Select a Flatfield frame to be used for automatic processing"},
    {1901, "Use Max Palette Stretch on all Images"},
    {1902, "Only use Max Palette Stretch on Focus Images"},
    {24332, "Get an image from Disk"},
    {24333, "Save Image in Raw data format"},
    {24335, "Save Image as a FITs file"},
};

platform::KeyStroke ctrl(char c) { return platform::KeyStroke{c, true, false, false}; }
platform::KeyStroke alt(char c) { return platform::KeyStroke{c, false, true, false}; }

// Alt+x and Alt+X are one key stroke here: letters are upper-case codes.
const std::vector<platform::AcceleratorSpec> kAccelerators = {
    {ctrl('Z'), 12}, {ctrl('G'), 27},  {alt('X'), CM_EXIT}, {ctrl('H'), 6},     {ctrl('L'), 8},
    {ctrl('Q'), 24336}, {ctrl('P'), 21}, {ctrl('W'), 25},      {ctrl('S'), 24333}, {ctrl('U'), 9},
    {ctrl('N'), 1},  {ctrl('B'), 120}, {ctrl('O'), 24332},  {ctrl('M'), 726},
};

struct ToolEntry {
    int bitmap;
    int command;
    int separator;
};
const ToolEntry kToolbar[] = {
    {24333, 24333, 0}, {24336, 24335, 0}, {24332, 24332, 0}, {0, 0, 8},
    {1000, 12, 0},     {1001, 27, 0},     {0, 0, 6},
    {1002, 1901, 0},   {1003, 1902, 0},   {0, 0, 8},
    {121, 121, 0},     {0, 0, 6},
    {1903, 14, 0},     {0, 0, 6},
    {1, 1, 0},         {117, 117, 0},     {2, 2, 0},         {120, 120, 0}, {106, 106, 0}, {3, 3, 0},
    {0, 0, 6},
    {110, 110, 0},     {115, 115, 0},     {111, 111, 0},
};
constexpr ToolEntry kTelescopeButton = {24, 24, 0};

}  // namespace

const std::vector<CommandEntry>& command_table() { return kTable; }

const CommandEntry* find_command(int id) {
    for (const auto& e : kTable) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

const char* hint_text(int id) {
    for (const auto& h : kHints) {
        if (h.id == id) return h.text;
    }
    return "";
}

std::vector<platform::MenuSpec> build_menus() {
    struct Bar {
        MenuId id;
        const char* title;
    };
    static const Bar bar[] = {
        {MenuId::File, "&File"},         {MenuId::Edit, "&Edit"},          {MenuId::View, "&View"},
        {MenuId::Label, "&Label"},       {MenuId::Contrast, "&Contrast"},  {MenuId::Filters, "Filter&s "},
        {MenuId::Merging, "&Merging"},   {MenuId::Histogram, "&Histogram"}, {MenuId::Help, "Help"},
    };
    std::vector<platform::MenuSpec> menus;
    for (const auto& b : bar) {
        platform::MenuSpec m;
        m.title = b.title;
        for (const auto& e : kTable) {
            if (e.menu != b.id) continue;
            if (b.id == MenuId::Label || b.id == MenuId::Histogram) {
                m.command = e.id;   // a command item on the menu bar itself
                break;
            }
            m.items.push_back({e.id, e.text, e.separator_after});
        }
        menus.push_back(std::move(m));
    }
    return menus;
}

std::vector<platform::ToolButtonSpec> build_toolbar(bool with_telescope) {
    std::vector<platform::ToolButtonSpec> out;
    for (const auto& t : kToolbar) out.push_back({t.bitmap, t.command, t.separator, toolbar_icon(t.bitmap)});
    if (with_telescope) {
        out.push_back({kTelescopeButton.bitmap, kTelescopeButton.command, 0, toolbar_icon(kTelescopeButton.bitmap)});
    }
    return out;
}

const std::vector<platform::AcceleratorSpec>& accelerators() { return kAccelerators; }
