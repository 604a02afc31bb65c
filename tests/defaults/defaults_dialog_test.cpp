/*
 * Drives the Set Program Defaults dialog through a script of clicks and typed text, then checks
 * the globals, the edit boxes, the settings file and any message boxes. RunDialog opens the dialog
 * on its own. Start builds the whole application, whose CM_DEFAULTS command opens the dialog and
 * then saves or rebuilds the toolbar. Each script must be loaded before the dialog or command that
 * consumes it. The SettingsTest base supplies root, the settings-file helpers and Boxes().
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "camera/commands.h"
#include "core/command_ids.h"
#include "core/messages.h"
#include "core/state.h"
#include "defaults/defaults_dialog.h"
#include "files/auto_save.h"
#include "files/fits.h"
#include "guide/guide_settings.h"
#include "scope/scope_state.h"
#include "settings/settings.h"
#include "settings/settings_support.h"
#include "ui/app.h"
#include "ui/commands.h"

namespace {

using D = TINIDialog;

// Owns the application and the last dialog between steps. TearDown destroys the application before
// the base fixture runs its own cleanup.
class DefaultsDialog : public SettingsTest {
protected:
    void TearDown() override {
        app.reset();
        SettingsTest::TearDown();
    }
    // InitInstance loads the settings file, or writes it if missing, and builds the main window,
    // so start-up behaviour is tested through this call.
    void Start() {
        app = std::make_unique<TNoct_rz4App>();
        app->InitInstance();
    }
    TNoct_rz4Window& window() { return *app->MainWindow(); }
    void Script(const std::string& text) {
        std::string error;
        ASSERT_TRUE(backend.LoadScript(text, error)) << error;
    }
    // Runs the dialog on its own; `lines` are what the user does, after which
    // the dialog is closed with Cancel unless the lines closed it.
    void RunDialog(const std::string& lines, bool cancel = true) {
        // Script lines address dialog resource 17, the number the template test checks. A trailing
        // click on 2 closes the dialog through Cancel, so the dialog returns after the scripted
        // actions.
        Script(lines + (cancel ? "dialog 17 click 2\n" : ""));
        dialog = std::make_unique<TINIDialog>();
        result = dialog->Execute();
    }
    // These read the dialog after Execute has returned, so they show the state it was left in when
    // it closed.
    bool Checked(int id) const { return dialog->IsDlgButtonChecked(id); }
    std::string Text(int id) const { return dialog->GetDlgItemText(id); }
    bool HasTelescopeButton() const {
        for (const auto& b : app->View()->Toolbar()) {
            if (b.command == CM_TELESCOPE) return true;
        }
        return false;
    }

    std::unique_ptr<TNoct_rz4App> app;
    std::unique_ptr<TINIDialog> dialog;
    int result = 0;
};

std::string click(int id) { return "dialog 17 click " + std::to_string(id) + "\n"; }
std::string type(int id, const std::string& text) {
    return "dialog 17 type " + std::to_string(id) + " " + text + "\n";
}

// Builds the control template without opening the dialog and checks that each id appears once with
// its label.
TEST_F(DefaultsDialog, TemplateHasEveryControlOnce) {
    const auto t = ini_dialog_template();
    EXPECT_EQ(t.resource, 17);
    EXPECT_EQ(t.caption, "Set Program Defaults");
    std::map<int, std::string> labels;
    for (const auto& c : t.controls) {
        // Controls with id -1 are unnumbered labels and may repeat, so they are left out of the
        // duplicate check.
        if (c.id == -1) continue;
        EXPECT_TRUE(labels.emplace(c.id, c.label).second) << c.id;
    }
    const std::pair<int, const char*> expect[] = {
        {D::kMask11, "11 Pixels"}, {D::kBackLight, "Lt Gray"}, {D::kLX200, "Meade LX200 (Tm)"},
        {D::kSocket, "Autoguider Socket"}, {D::kCom2, "Com 2"}, {D::kGuiderTrain8, "8 Sec"},
        {D::kDelay15, "15 Seconds"}, {D::kIgnoreSmall, "Ignore drift < 1 pixel"},
        {D::kSwapEW, "Swap e/w direction"}, {D::kSetManually, "Set Manually"},
        {D::kSetAutoSaveDir, "Set AutoSave Dir"}, {D::kSetFilters, "Set Filter Details"},
        {platform::IDOK, "Save Changes"}, {platform::IDCANCEL, "Cancel"}, {D::kFilterName1 + 7, ""},
        {D::kGuiderHystY, ""}, {D::kLastNum, ""}, {D::kFilterPort, ""}};
    for (const auto& [id, label] : expect) {
        ASSERT_TRUE(labels.count(id)) << id;
        EXPECT_EQ(labels[id], label) << id;
    }
    // The first button of each of the seven radio groups starts its group.
    int groups = 0;
    // A radio button with group set starts a new group; counting those flags checks that the
    // controls form exactly seven groups.
    for (const auto& c : t.controls) groups += c.kind == platform::ControlKind::RadioButton && c.group;
    EXPECT_EQ(groups, 7);
}

TEST_F(DefaultsDialog, RadioButtonsSetTheirGlobals) {
    struct Case {
        int id;
        std::function<bool()> holds;
    };
    // Each case pairs a button with a check on the globals it should set. Background buttons set
    // both the letter and the three colour levels, for example red gives 'r' with 120, 40, 40.
    const Case cases[] = {
        {D::kMask7, [] { return star_mask == 7; }},
        {D::kMask13, [] { return star_mask == 13; }},
        {D::kMask15, [] { return star_mask == 15; }},
        {D::kBackRed, [] { return default_back == 'r' && back_r == 120 && back_g == 40 && back_b == 40; }},
        {D::kBackDark, [] { return default_back == 'g' && back_r == 90 && back_g == 90 && back_b == 90; }},
        {D::kBackLight, [] { return default_back == 'l' && back_r == 192 && back_g == 192 && back_b == 192; }},
        {D::kLX200, [] { return telescope == 'l'; }},
        {D::kSocket, [] { return telescope == 'b'; }},
        {D::kNoScope, [] { return telescope == 'n'; }},
        {D::kCom2, [] { return slewcom == '2'; }},
        {D::kCom1, [] { return slewcom == '1'; }},
        {D::kTrain4, [] { return slewdefault == 4; }},
        {D::kTrain8, [] { return slewdefault == 8; }},
        {D::kGuiderTrain1, [] { return guider_slewdefault == 1; }},
        {D::kDelay15, [] { return pause_secs == 15; }},
        {D::kDelay20, [] { return pause_secs == 20; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        back_changed = 0;
        // The condition must fail before the click, so a pass shows that the click itself set the
        // globals.
        ASSERT_FALSE(c.holds());
        RunDialog(click(c.id));
        EXPECT_TRUE(c.holds());
        EXPECT_TRUE(Checked(c.id));
        // back_changed is expected to be 1 only for ids in the numeric range kBackRed to
        // kBackDark, and 0 for every other button.
        EXPECT_EQ(back_changed, c.id >= D::kBackRed && c.id <= D::kBackDark ? 1 : 0);
    }
}

TEST_F(DefaultsDialog, CheckBoxesToggleTheirFlags) {
    const std::pair<int, int*> boxes[] = {
        {D::kFocusDelay, &focus_delay},     {D::kDisableInterrupts, &disable_interrupts},
        {D::kApplyCorrection, &apply_correction}, {D::kDebugMode, &Debug_Mode},
        {D::kFitsSbig, &FITS_SBIG},         {D::kUseSaved, &use_saved_values},
        {D::kIgnoreSmall, &ignore_small},   {D::kLosmandy, &Losmandy_pause},
        {D::kFilterWheel, &filter_wheel},
    };
    // Clicking a box twice must return its flag to the starting value, whatever that value was, so
    // the cases do not depend on each other's order.
    for (const auto& [id, flag] : boxes) {
        SCOPED_TRACE(id);
        const int before = *flag;
        RunDialog(click(id));
        EXPECT_EQ(*flag, before ? 0 : 1);
        EXPECT_EQ(Checked(id), *flag != 0);
        RunDialog(click(id));
        EXPECT_EQ(*flag, before);
    }
    // Turning debug mode on also sets Show_Interface_Details.
    RunDialog(click(D::kDebugMode));
    EXPECT_EQ(Debug_Mode, 1);
    EXPECT_EQ(Show_Interface_Details, 1);
}

TEST_F(DefaultsDialog, SwapBoxesExchangeTheDirectionLetters) {
    RunDialog(click(D::kSwapNS));
    // One swap starting from "nsew" exchanges only north and south.
    EXPECT_EQ(std::string({north_letter, south_letter, east_letter, west_letter}), "snew");
    EXPECT_TRUE(Checked(D::kSwapNS));
    EXPECT_FALSE(Checked(D::kSwapEW));
    // The letters persist between runs, so this run starts from "snew": swapping e/w and then n/s
    // again gives "nswe".
    RunDialog(click(D::kSwapEW) + click(D::kSwapNS));
    EXPECT_EQ(std::string({north_letter, south_letter, east_letter, west_letter}), "nswe");
    EXPECT_FALSE(Checked(D::kSwapNS));
    EXPECT_TRUE(Checked(D::kSwapEW));
    RunDialog(click(D::kSwapEW));
    EXPECT_EQ(std::string({north_letter, south_letter, east_letter, west_letter}), "nsew");
}

TEST_F(DefaultsDialog, SetManuallyReadsTheTwelveNumbers) {
    struct Case {
        int id;
        const char* typed;
        std::function<int()> value;
        int expect;
    };
    // The results show the rules. Hysteresis is capped at 20 (30 and 21 both become 20); backlash
    // has no cap; text that is not a whole number gives 0; surrounding spaces are accepted.
    const Case cases[] = {
        {D::kSlewX, "5", [] { return slewx; }, 5},
        {D::kSlewY, "-3", [] { return slewy; }, -3},
        {D::kBacklashX, "25", [] { return backlashx; }, 25},   // no limit here
        {D::kBacklashY, "abc", [] { return backlashy; }, 0},
        {D::kHystX, "30", [] { return hystx; }, 20},
        {D::kHystY, "12", [] { return hysty; }, 12},
        {D::kGuiderSlewX, "60", [] { return guider_slewx; }, 60},
        {D::kGuiderSlewY, "4x", [] { return guider_slewy; }, 0},
        {D::kGuiderBacklashX, "31", [] { return guider_backlashx; }, 31},
        {D::kGuiderBacklashY, "40000", [] { return guider_backlashy; }, 0},   // no short holds it
        {D::kGuiderHystX, "21", [] { return guider_hystx; }, 20},
        {D::kGuiderHystY, " 7 ", [] { return guider_hysty; }, 7},
    };
    std::string lines;
    for (const auto& c : cases) lines += type(c.id, c.typed);
    // Every edit is typed first and one Set Manually click reads all twelve.
    RunDialog(lines + click(D::kSetManually));
    for (const auto& c : cases) {
        EXPECT_EQ(c.value(), c.expect) << c.id;
        // Each edit box is refilled from the stored value, so a rejected entry shows 0 and a
        // capped one shows 20.
        EXPECT_EQ(Text(c.id), std::to_string(c.expect)) << c.id;
    }
}

TEST_F(DefaultsDialog, TypedTextNotAppliedIsLostAtTheNextClick) {
    // Clicking the filter wheel box applies neither typed value, and the edits are refilled from
    // the globals: "Blank" and slewx 2.
    RunDialog(type(D::kFilterName1, "Ha") + type(D::kSlewX, "9") + click(D::kFilterWheel));
    EXPECT_STREQ(Filterbox_Filter_Name[0], "Blank");
    EXPECT_EQ(Text(D::kFilterName1), "Blank");
    EXPECT_EQ(slewx, 2);
    EXPECT_EQ(Text(D::kSlewX), "2");
    EXPECT_EQ(filter_wheel, 1);
    // The telescope, interrupt and swap clicks apply the typed guiding values first.
    for (int id : {D::kLX200, D::kDisableInterrupts, D::kSwapNS, D::kSwapEW}) {
        // id % 100 gives each button a different value to type, so each check shows that this
        // click, not an earlier one, applied the typed slew.
        RunDialog(type(D::kSlewX, std::to_string(id % 100)) + click(id));
        EXPECT_EQ(slewx, id % 100) << id;
    }
}

TEST_F(DefaultsDialog, SetFilterDetails) {
    // A count outside 1 to 8, or text that is not a number, makes Max_Filters 7, for example "9",
    // "0", "-2" and "x". Counts inside the range are kept.
    const std::pair<const char*, int> counts[] = {{"9", 7}, {"0", 7}, {"-2", 7}, {"x", 7}, {"5", 5}, {"8", 8}, {"1", 1}};
    for (const auto& [typed, expect] : counts) {
        Max_Filters = 3;
        RunDialog(type(D::kMaxFilters, typed) + click(D::kSetFilters));
        EXPECT_EQ(Max_Filters, expect) << typed;
        EXPECT_EQ(Text(D::kMaxFilters), std::to_string(expect));
    }
    // Names are cut to eight characters: "Hydrogen-alpha" is stored as "Hydrogen". Filter 2's edit
    // is untouched and keeps its default name.
    RunDialog(type(D::kFilterName1, "Hydrogen-alpha") + type(D::kFilterName1 + 7, "OIII") + click(D::kSetFilters));
    EXPECT_STREQ(Filterbox_Filter_Name[0], "Hydrogen");
    EXPECT_STREQ(Filterbox_Filter_Name[7], "OIII");
    EXPECT_STREQ(Filterbox_Filter_Name[1], "Filter 2");
}

TEST_F(DefaultsDialog, FilterWheelTakesThePortTheTelescopeLeaves) {
    struct Case {
        int com;
        bool wheel;
        const char* shown;
        int wheel_port, telescope_port;
    };
    // The wheel takes whichever port the telescope does not use, for example Com 2 for the
    // telescope gives Port 1 and wheel port 0. With no wheel the label is empty and
    // filter_wheel_comport keeps its -1.
    const Case cases[] = {
        {D::kCom2, true, "on Com1", 0, 1},
        {D::kCom1, true, "on Com2", 1, 0},
        {D::kCom2, false, "", -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        filter_wheel = c.wheel ? 1 : 0;
        filter_wheel_comport = -1;
        RunDialog(click(c.com));
        EXPECT_EQ(Text(D::kFilterPort), c.shown);
        EXPECT_EQ(filter_wheel_comport, c.wheel_port);
        EXPECT_EQ(Port, c.telescope_port);
    }
}

// Values the dialog does not offer are shown as the fallback button named beside each assignment.
TEST_F(DefaultsDialog, ShowsTheGlobalsWhenItOpens) {
    star_mask = 10;         // not offered: "15 Pixels"
    default_back = 'x';     // "Dark Gray"
    telescope = 'q';        // "None"
    slewcom = '3';          // neither port offered
    slewdefault = 3;        // "8 Sec"
    guider_slewdefault = 2;
    pause_secs = 12;        // "20 Seconds"
    north_letter = 's', south_letter = 'n';
    auto_save_num = 42;
    std::strcpy(auto_save_subdir, "c:\\images");
    guider_backlashy = -4;
    // An empty script runs only the closing Cancel click, so the dialog shows exactly what it read
    // from the globals when it opened.
    RunDialog("");
    EXPECT_TRUE(Checked(D::kMask15));
    EXPECT_FALSE(Checked(D::kMask8));
    EXPECT_TRUE(Checked(D::kBackDark));
    EXPECT_TRUE(Checked(D::kNoScope));
    EXPECT_FALSE(Checked(D::kCom1));
    EXPECT_FALSE(Checked(D::kCom2));
    EXPECT_TRUE(Checked(D::kTrain8));
    EXPECT_TRUE(Checked(D::kGuiderTrain2));
    EXPECT_TRUE(Checked(D::kDelay20));
    EXPECT_TRUE(Checked(D::kSwapNS));
    // focus_delay is not set here, so this box shows its starting value, which must be set.
    EXPECT_TRUE(Checked(D::kFocusDelay));
    EXPECT_FALSE(Checked(D::kIgnoreSmall));
    EXPECT_EQ(Text(D::kLastNum), "42");
    EXPECT_EQ(Text(D::kAutoSaveDir), "c:\\images");
    EXPECT_EQ(Text(D::kGuiderBacklashY), "-4");
    EXPECT_EQ(Text(D::kMaxFilters), "7");
    EXPECT_EQ(Text(D::kFilterName1 + 1), "Filter 2");
    // The return value is the id of the button that closed the dialog.
    EXPECT_EQ(result, platform::IDCANCEL);
}

TEST_F(DefaultsDialog, AutoSaveFolderTexts) {
    std::filesystem::create_directories(root);
    struct Case {
        std::string typed;
        std::string subdir, dir;
        std::string made;   // host folder that must exist afterwards
    };
    // The typed text fills auto_save_subdir as written. A backslash-led or bare name lands under
    // c:\, and a host path is kept as typed. Each accepted folder is created on the host, with a
    // c: path mapped under root in lower case. Empty text leaves the subdirectory empty and sets
    // auto_save_dir to c:\AUTOSAVE.
    const Case cases[] = {
        {"\\images", "c:\\images", "c:\\images", root + "/images"},
        {"images", "c:\\images", "c:\\images", root + "/images"},
        {"c:\\Nights\\M42", "c:\\Nights\\M42", "c:\\Nights\\M42", root + "/nights/m42"},
        {root + "/host/deep", root + "/host/deep", root + "/host/deep", root + "/host/deep"},
        {"", "", "c:\\AUTOSAVE", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::strcpy(auto_save_subdir, "before");
        slewx = 2;
        // slewx is typed as 4 so the check below can show that the folder button also applies the
        // manual numbers.
        RunDialog(type(D::kAutoSaveDir, c.typed) + type(D::kSlewX, "4") + click(D::kSetAutoSaveDir));
        EXPECT_EQ(std::string(auto_save_subdir), c.subdir);
        EXPECT_EQ(std::string(auto_save_dir), c.dir);
        EXPECT_EQ(Text(D::kAutoSaveDir), c.subdir);
        if (!c.made.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(c.made));
        }
        EXPECT_EQ(slewx, 4);   // "Set Manually" runs too
        // An accepted folder raises no message box.
        EXPECT_TRUE(Boxes().empty());
    }
}

TEST_F(DefaultsDialog, RefusedFolderLeavesTheFolderAsItWas) {
    std::filesystem::create_directories(root);
    std::ofstream(root + "/plain") << "x";
    // Each refused text raises exactly one message box about the auto-save folder and leaves both
    // folder globals and the edit box unchanged.
    const std::string refused[] = {
        "d:\\images",                 // no such drive here
        "1:\\images",                 // not a drive letter
        root + "/plain/sub",          // cannot be made under a file
        std::string(78, 'a'),         // "c:\" and 78 characters do not fit
        "it's",                       // a quote cannot be kept in the settings file
    };
    int boxes = 0;
    for (const auto& typed : refused) {
        SCOPED_TRACE(typed);
        std::strcpy(auto_save_subdir, "c:\\kept");
        std::strcpy(auto_save_dir, "c:\\kept");
        RunDialog(type(D::kAutoSaveDir, typed) + click(D::kSetAutoSaveDir));
        EXPECT_STREQ(auto_save_subdir, "c:\\kept");
        EXPECT_STREQ(auto_save_dir, "c:\\kept");
        EXPECT_EQ(Text(D::kAutoSaveDir), "c:\\kept");
        // Boxes() keeps every message raised so far, so the count rises by one per refused text.
        ASSERT_EQ(static_cast<int>(Boxes().size()), ++boxes);
        EXPECT_NE(Boxes().back().find("auto-save folder"), std::string::npos) << Boxes().back();
    }
    // The text with a quote must not have created a folder.
    EXPECT_FALSE(std::filesystem::exists(root + "/it's"));
}

TEST_F(DefaultsDialog, SaveChangesReadsNoEditAndSaves) {
    Start();
    // The typed 7 is never applied: Save Changes stores the radio and box state but reads no edit,
    // so slewx keeps 2 in memory and in the file.
    Script(type(D::kSlewX, "7") + click(D::kMask11) + click(platform::IDOK));
    window().SendCommand(CM_DEFAULTS);
    EXPECT_EQ(slewx, 2);
    EXPECT_EQ(star_mask, 11);
    Record r = IniRecord();
    EXPECT_EQ(r.S16("star_mask"), 11);
    EXPECT_EQ(r.S16("slewx"), 2);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DefaultsDialog, CancelKeepsTheChangesForThisRunWithoutSaving) {
    Start();
    Script(click(D::kMask9) + click(platform::IDCANCEL));
    window().SendCommand(CM_DEFAULTS);
    EXPECT_EQ(star_mask, 9);
    // Cancel keeps the new star mask for this run, but the file still holds its previous value of
    // 8.
    EXPECT_EQ(IniRecord().S16("star_mask"), 8);
}

TEST_F(DefaultsDialog, BacklashTypedOutOfRangeIsRepairedAtTheNextLoad) {
    Start();
    Script(type(D::kBacklashX, "25") + click(D::kSetManually) + click(platform::IDOK));
    window().SendCommand(CM_DEFAULTS);
    EXPECT_EQ(backlashx, 25);
    EXPECT_EQ(IniRecord().S16("backlashx"), 25);
    // Next start: the default is in force and the load finds 25 out of range.
    backlashx = 0;
    // LoadINIFile returns 0 here and also writes the repaired value back, as the record now reads
    // 0.
    EXPECT_EQ(LoadINIFile(ini_file), 0);
    EXPECT_EQ(backlashx, 0);
    EXPECT_EQ(IniRecord().S16("backlashx"), 0);
}

TEST_F(DefaultsDialog, TelescopeButtonFollowsTheLink) {
    Start();
    EXPECT_FALSE(HasTelescopeButton());
    const auto without = app->View()->Toolbar();

    // Choosing a scope link and saving adds the telescope button once, at the end of the toolbar.
    Script(click(D::kLX200) + click(platform::IDOK));
    window().SendCommand(CM_DEFAULTS);
    auto bar = app->View()->Toolbar();
    ASSERT_EQ(bar.size(), without.size() + 1);
    EXPECT_EQ(bar.back().command, CM_TELESCOPE);

    // Again with the link kept: the button stays once, at its place.
    Script(click(D::kSocket) + click(platform::IDCANCEL));
    window().SendCommand(CM_DEFAULTS);
    bar = app->View()->Toolbar();
    ASSERT_EQ(bar.size(), without.size() + 1);
    EXPECT_EQ(bar.back().command, CM_TELESCOPE);

    Script(click(D::kNoScope) + click(platform::IDOK));
    window().SendCommand(CM_DEFAULTS);
    bar = app->View()->Toolbar();
    ASSERT_EQ(bar.size(), without.size());
    EXPECT_FALSE(HasTelescopeButton());
}

TEST_F(DefaultsDialog, StartUpLoadsTheSettingsFile) {
    // Starts from the current settings record, changes three fields and writes it out before
    // start-up, so InitInstance must read them.
    Record r = Record::Current();
    r.PutByte("telescope", 'l');
    r.PutByte("default_back", 'r');
    r.Put16("FITS_Diff", -2);
    WriteIni(r.bytes);
    Start();
    EXPECT_EQ(telescope, 'l');
    EXPECT_TRUE(HasTelescopeButton());
    // The 'r' background gives the brush levels 120, 40, 40, the same values the red radio button
    // sets.
    EXPECT_EQ(window().BkgndBrush, (platform::Color{120, 40, 40}));
    // The stored FITS_Diff becomes the UT offset in hours.
    EXPECT_EQ(ut_offset_hours(), -2);
}

TEST_F(DefaultsDialog, StartUpWritesAMissingSettingsFile) {
    Start();
    // The written file is one full settings record, and start-up also sets a UT offset.
    EXPECT_EQ(ReadIni().size(), static_cast<std::size_t>(kSettingsRecordSize));
    EXPECT_FALSE(HasTelescopeButton());
    EXPECT_TRUE(ut_offset_set());
}

TEST_F(DefaultsDialog, UnreadableSettingsFileIsReportedAndSavesFail) {
    // A folder stands where the settings file should be, so it can be neither read nor written.
    std::filesystem::create_directories(IniPath() + "/sub");   // a folder where the file should be
    Start();
    EXPECT_TRUE(Boxes().empty());   // start-up says nothing
    Script(click(platform::IDOK));
    window().SendCommand(CM_DEFAULTS);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    // Saving then raises two messages in order: message 20 first, then message 24.
    EXPECT_NE(boxes[0].find(message_text(20)), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[1].find(message_text(24)), std::string::npos) << boxes[1];
}

}  // namespace
