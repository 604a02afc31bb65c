/*
 * Script lines drive the headless backend's modal and modeless dialogs, message boxes and file
 * dialogs, and the transcript records what happened as events a test can read back. The virtual
 * clock moves only when the program sleeps or pumps, and a pump stops early at the next scheduled
 * line. Lines that nothing can take end the run with exit code 2, which the death tests check in
 * child processes. The fixture installs the backend in SetUp and removes it in TearDown, so every
 * platform:: call in a test reaches it. The last tests cover free helpers: file filters, path
 * mapping and key names.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace {

using platform::ControlKind;
using platform::headless::HeadlessBackend;

// Resource 40 is what the script lines name as "dialog 40"; 103 and 104 are radio buttons of one
// group, and IDOK is the button whose command ends Execute.
platform::DialogTemplate sample_template() {
    platform::DialogTemplate t;
    t.resource = 40;
    t.caption = "Sample";
    t.width = 200;
    t.height = 100;
    t.controls = {
        {101, ControlKind::Edit, "", {5, 5, 60, 15}},
        {102, ControlKind::CheckBox, "Auto", {5, 20, 60, 30}},
        {103, ControlKind::RadioButton, "One", {5, 35, 60, 45}, true},
        {104, ControlKind::RadioButton, "Two", {5, 50, 60, 60}},
        {105, ControlKind::HScroll, "", {70, 5, 190, 15}},
        {106, ControlKind::Button, "Go", {70, 20, 120, 35}},
        {platform::IDOK, ControlKind::DefaultButton, "OK", {70, 60, 120, 75}},
    };
    return t;
}

// Records what the user did to it.
struct SampleDialog : platform::TDialog {
    SampleDialog() : TDialog(sample_template()) {}
    // Gives the scroll bar the range 0..20 at position 4 and the edit the text "12" before any
    // script line acts on them.
    void EvInitDialog() override {
        SetScrollRange(105, 0, 20);
        SetScrollPos(105, 4);
        SetDlgItemText(101, "12");
    }
    // Logs the command, reads the edit on IDOK, then passes the id to TDialog so the base can act
    // on it; after "click 1" that is what ends Execute with IDOK.
    void EvCommand(int id) override {
        log += "cmd " + std::to_string(id) + ";";
        if (id == platform::IDOK) typed = GetDlgItemText(101);
        TDialog::EvCommand(id);
    }
    // Only a linedown moves the bar (4 to 5); a thumb to 99 reports 20, the range's top, but
    // leaves the position alone, so the later "read" records 5.
    void EvScroll(int id, platform::ScrollCode code, int pos) override {
        log += std::string("scroll ") + std::to_string(id) + " " + platform::scroll_code_name(code) + " " +
               std::to_string(pos) + ";";
        if (code == platform::ScrollCode::LineDown) SetScrollPos(id, GetScrollPos(id) + 1);
    }
    void EvPaint(platform::DC& dc) override { dc.FillRect({0, 0, 10, 10}, {1, 2, 3}); }
    std::string log, typed;
};

class Headless : public ::testing::Test {
protected:
    void SetUp() override { platform::install(&backend); }
    void TearDown() override { platform::install(nullptr); }
    // An ASSERT inside a helper returns only from the helper, so a bad script is reported but the
    // test goes on.
    void Script(const std::string& s) {
        std::string e;
        ASSERT_TRUE(backend.LoadScript(s, e)) << e;
    }
    HeadlessBackend backend;
};

TEST_F(Headless, ModalDialogTakesItsLinesInOrder) {
    Script(
        "dialog 40 type 101 250\n"
        "dialog 40 click 102\n"
        "dialog 40 click 104\n"
        "dialog 40 scroll 105 linedown\n"
        "dialog 40 scroll 105 thumb 99\n"
        "dialog 40 read 105\n"
        "dialog 40 click 1\n");
    SampleDialog d;
    EXPECT_EQ(d.Execute(), platform::IDOK);
    EXPECT_EQ(d.typed, "250");
    EXPECT_TRUE(d.IsDlgButtonChecked(102));
    EXPECT_TRUE(d.IsDlgButtonChecked(104));
    EXPECT_FALSE(d.IsDlgButtonChecked(103));
    // "type 101 250" replaces the "12", so typed reads "250" when IDOK comes; type and read lines
    // log no command.
    EXPECT_EQ(d.log, "cmd 102;cmd 104;scroll 105 linedown 4;scroll 105 thumb 20;cmd 1;");
    const auto control = backend.Events("control");
    ASSERT_EQ(control.size(), 1u);
    EXPECT_NE(control[0].find("\"position\":5"), std::string::npos) << control[0];
    EXPECT_EQ(backend.Events("dialog-open").size(), 1u);
    EXPECT_NE(backend.Events("dialog-close")[0].find("\"result\":1"), std::string::npos);
}

TEST_F(Headless, RadioButtonsOfOneGroupExcludeEachOther) {
    // Clicking 104 after 103 leaves only 104 checked; "close CANCEL" ends Execute with IDCANCEL.
    Script("dialog 40 click 103\ndialog 40 click 104\ndialog 40 close CANCEL\n");
    SampleDialog d;
    EXPECT_EQ(d.Execute(), platform::IDCANCEL);
    EXPECT_FALSE(d.IsDlgButtonChecked(103));
    EXPECT_TRUE(d.IsDlgButtonChecked(104));
}

TEST_F(Headless, RegisteredDialogScriptDrivesTheDialog) {
    // The registered callback drives dialog 40 itself, with no script lines: it sets the text and
    // sends IDOK.
    backend.OnDialog(40, [](platform::TDialog& d) {
        d.SetDlgItemText(101, "7");
        d.EvCommand(platform::IDOK);
    });
    SampleDialog d;
    EXPECT_EQ(d.Execute(), platform::IDOK);
    EXPECT_EQ(d.typed, "7");
}

TEST_F(Headless, ModelessDialogTakesLinesAtTheIdleWindow) {
    SampleDialog d;
    // Create opens the dialog and returns, so each DoLine is handled at once rather than inside a
    // modal loop.
    d.Create();
    backend.DoLine("dialog 40 click 106");
    EXPECT_EQ(d.log, "cmd 106;");
    backend.DoLine("dialog 40 close 2");
    EXPECT_FALSE(d.IsOpen());
}

TEST_F(Headless, BoxLinesAnswerBoxesAndDefaultsOtherwise) {
    Script("box NO\n");
    // The one box line answers the first box; the second finds none and gets YES, its default for
    // YesNo, and both answers are recorded.
    EXPECT_EQ(platform::message_box("Save?", "Q", platform::Buttons::YesNo), platform::IDNO);
    EXPECT_EQ(platform::message_box("Again?", "Q", platform::Buttons::YesNo), platform::IDYES);
    const auto boxes = backend.Events("box");
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("\"answer\":\"NO\""), std::string::npos);
    EXPECT_NE(boxes[1].find("\"answer\":\"YES\""), std::string::npos);
}

TEST_F(Headless, FileLinesAnswerFileDialogs) {
    // Everything after "file " is the path, space and all; "file cancel" makes the dialog return
    // false.
    Script("file /tmp/some image.fit\nfile cancel\n");
    platform::FileDialogSpec spec;
    spec.title = "Open";
    std::string path;
    EXPECT_TRUE(platform::file_dialog(spec, path));
    EXPECT_EQ(path, "/tmp/some image.fit");
    EXPECT_FALSE(platform::file_dialog(spec, path));
}

TEST_F(Headless, SaveDialogAddsTheDefaultExtension) {
    Script("file /tmp/m42\n");
    platform::FileDialogSpec spec;
    spec.save = true;
    spec.default_ext = "fit";
    // A save dialog adds default_ext to a name that has none: "/tmp/m42" becomes "/tmp/m42.fit".
    std::string path;
    ASSERT_TRUE(platform::file_dialog(spec, path));
    EXPECT_EQ(path, "/tmp/m42.fit");
}

TEST_F(Headless, VirtualClockRunsOnlyWhenTheProgramWaits) {
    EXPECT_EQ(platform::now_ms(), 0u);
    // Sleeping jumps the clock to the deadline; the calendar follows, 512 s after its start, and
    // an idle pump of 10 ms adds exactly 10.
    platform::sleep_until(512000);
    EXPECT_EQ(platform::now_ms(), 512000u);
    EXPECT_EQ(platform::calendar_now(), HeadlessBackend::Options{}.calendar_start_ms / 1000 + 512);
    platform::pump({}, 10);
    EXPECT_EQ(platform::now_ms(), 512010u);
}

TEST_F(Headless, IdlePumpStopsAtTheNextScheduledLine) {
    backend.ScheduleLine(25, "key a");
    int presses = 0;
    platform::PressHook hook = [&](platform::Press p) {
        EXPECT_EQ(p, platform::Press::Key);
        ++presses;
    };
    // The first two pumps run 0→10 and 10→20 with nothing due; the third would reach 30 but stops
    // at 25, where the line falls due, and returns 1.
    EXPECT_EQ(platform::pump(hook, 10), 0);
    EXPECT_EQ(platform::pump(hook, 10), 0);
    EXPECT_EQ(platform::now_ms(), 20u);
    EXPECT_EQ(platform::pump(hook, 10), 1);
    EXPECT_EQ(platform::now_ms(), 25u);
    EXPECT_EQ(presses, 1);
}

TEST_F(Headless, CursorBeepAndLaunchAreRecorded) {
    platform::set_cursor(platform::Cursor::Wait);
    platform::beep();
    // The launch is only recorded, its arguments joined by one space into a single string, kept
    // exactly as given.
    EXPECT_TRUE(platform::launch({"viewer", "a file; rm -rf /"}));
    EXPECT_NE(backend.Events("cursor")[0].find("\"cursor\":\"wait\""), std::string::npos);
    EXPECT_EQ(backend.Beeps(), 1);
    ASSERT_EQ(backend.launched.size(), 1u);
    EXPECT_EQ(backend.launched[0], "viewer a file; rm -rf /");
}

TEST_F(Headless, DialogPaintIsRecorded) {
    SampleDialog d;
    d.Create();
    // Create paints the dialog at once, and the paint is kept as ops under its resource number;
    // after Destroy no dialog 40 is open.
    ASSERT_EQ(backend.DialogPaint(40), (std::vector<std::string>{"fill 0 0 10 10 #010203"}));
    d.Destroy();
    EXPECT_EQ(backend.OpenDialog(40), nullptr);
}

// Lines nothing can take end the run with exit code 2 and the reason.
using HeadlessDeath = Headless;

// A modal dialog with no line and no callback has nothing to take, so the child exits with 2.
TEST_F(HeadlessDeath, DialogWithNothingInTheScriptEndsTheRun) {
    EXPECT_EXIT(
        {
            SampleDialog d;
            d.Execute();
        },
        ::testing::ExitedWithCode(2), "");
}

TEST_F(HeadlessDeath, WrongLineForAnOpenDialogEndsTheRun) {
    // "command 17" is not a line for dialog 40, so the open dialog cannot take it.
    Script("command 17\n");
    EXPECT_EXIT(
        {
            SampleDialog d;
            d.Execute();
        },
        ::testing::ExitedWithCode(2), "");
}

TEST_F(HeadlessDeath, ClickOnAGreyedControlEndsTheRun) {
    EXPECT_EXIT(
        {
            SampleDialog d;
            d.Create();
            d.EnableControl(106, false);
            backend.DoLine("dialog 40 click 106");
        },
        ::testing::ExitedWithCode(2), "");
}

TEST(FileFilters, PatternsMatchNamesInEitherCase) {
    struct Case {
        const char* patterns;
        const char* name;
        bool shown;
    };
    // Patterns are split at ';' and compared ignoring case; "*.FIT" must match the whole
    // extension, so ".fits" fails; "~*.*" and "*.*" also match names with no dot; an empty pattern
    // shows nothing.
    const Case cases[] = {
        {"*.FIT", "m31.fit", true},      {"*.FIT", "M31.FIT", true},     {"*.FIT", "m31.fits", false},
        {"*.FIT;*.FITS", "m31.Fits", true}, {"*.FIT;*.FITS", "m31.tif", false}, {"*.TIF", "pic.tif", true},
        {"~*.*", "~m42", true},          {"~*.*", "~M42.raw", true},     {"~*.*", "m42", false},
        {"*.*", "README", true},         {"*.*", "x.fit", true},         {"", "x.fit", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::filter_shows(c.patterns, c.name), c.shown) << c.patterns << " " << c.name;
    }
}

TEST(Paths, FixedDrivePathsMapIntoTheDataFolder) {
    setenv("HVK_R4_ROOT", "/data/hvk", 1);
    EXPECT_EQ(platform::data_root(), "/data/hvk");
    // A path on drive c, in either case, maps into the data root: the folder parts are lowercased,
    // the file name keeps its case, and ".." parts are dropped, so the result stays under the
    // root.
    EXPECT_EQ(platform::map_path("c:\\hvk_r4.bmp"), "/data/hvk/hvk_r4.bmp");
    EXPECT_EQ(platform::map_path("c:\\autosave\\HVK_r4.INI"), "/data/hvk/autosave/HVK_r4.INI");
    EXPECT_EQ(platform::map_path("C:\\AUTOSAVE\\IMG1.FIT"), "/data/hvk/autosave/IMG1.FIT");
    EXPECT_EQ(platform::map_path("c:\\..\\..\\etc\\passwd"), "/data/hvk/etc/passwd");
    // A path without a drive letter is returned as it stands.
    EXPECT_EQ(platform::map_path("/home/obs/m42.fit"), "/home/obs/m42.fit");
    // A folder named on its own folds like the folders of a file's path.
    EXPECT_EQ(platform::map_folder("c:\\AUTOSAVE"), "/data/hvk/autosave");
    // Every part of a named folder is lowercased, and a trailing backslash is dropped.
    EXPECT_EQ(platform::map_folder("c:\\Nights\\M42\\"), "/data/hvk/nights/m42");
    EXPECT_EQ(platform::map_folder("/home/Obs/Images"), "/home/Obs/Images");
    unsetenv("HVK_R4_ROOT");
    // The data root comes from HVK_R4_ROOT when it is set, else from XDG_DATA_HOME plus "hvk_r4",
    // else from HOME plus ".local/share/hvk_r4".
    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(platform::data_root(), "/xdg/hvk_r4");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/obs", 1);
    EXPECT_EQ(platform::data_root(), "/home/obs/.local/share/hvk_r4");
}

TEST(Keys, ParseAndName) {
    platform::KeyStroke k;
    ASSERT_TRUE(platform::parse_key("Ctrl+Z", k));
    // Modifier and key names are read in any case; the letter comes back upper case, Ctrl sets the
    // second field and Shift the fourth.
    EXPECT_EQ(k, (platform::KeyStroke{'Z', true, false, false}));
    ASSERT_TRUE(platform::parse_key("shift+insert", k));
    EXPECT_EQ(k, (platform::KeyStroke{platform::KeyInsert, false, false, true}));
    ASSERT_TRUE(platform::parse_key("esc", k));
    EXPECT_EQ(k.code, platform::KeyEscape);
    ASSERT_TRUE(platform::parse_key("f1", k));
    EXPECT_EQ(platform::key_name(k), "f1");
    // An unknown modifier or key name makes parse_key return false.
    EXPECT_FALSE(platform::parse_key("hyper+q", k));
    EXPECT_FALSE(platform::parse_key("nosuchkey", k));
}

}  // namespace
