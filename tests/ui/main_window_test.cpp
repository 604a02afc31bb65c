#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <cctype>
#include <set>
#include <string>

#include "core/command_ids.h"
#include "core/state.h"
#include "display/display.h"
#include "platform/paths.h"
#include "scope/scope_state.h"
#include "support/headless_fixture.h"
#include "settings/settings.h"
#include "ui/commands.h"

namespace {

using MainWindow = HeadlessApp;

// The caption is the program name, a hyphen and the title, with "(Untitled)" before any title is
// set; setting one also records a "caption" event on the backend.
TEST_F(MainWindow, CaptionIsAppNameAndUntitled) {
    Start();
    EXPECT_EQ(app->View()->Caption(), "HVK_r4_USB - (Untitled)");
    window().SetCaption("m42.fit");
    EXPECT_EQ(app->View()->Caption(), "HVK_r4_USB - m42.fit");
    EXPECT_NE(LastEvent("caption").find("HVK_r4_USB - m42.fit"), std::string::npos);
}

// The titles are compared in order, and the later checks reach menus by index: 3 is Label and 7 is
// Histogram, both bar entries that run a command of their own, and Label has no items.
TEST_F(MainWindow, MenuBarFollowsTheCommandTable) {
    Start();
    const auto& menus = backend.View()->spec().menus;
    std::vector<std::string> titles;
    for (const auto& m : menus) titles.push_back(m.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&View", "&Label", "&Contrast", "Filter&s ",
                                                "&Merging", "&Histogram", "Hel&p"}));
    EXPECT_EQ(menus[3].command, CM_LABEL);
    EXPECT_TRUE(menus[3].items.empty());
    EXPECT_EQ(menus[7].command, CM_HISTOGRAM);
    // Each title on the menu bar has an Alt letter of its own: Alt+H is the
    // histogram, Alt+P the Help menu.
    std::set<char> letters;
    // Only the letter after the first '&' counts, lower-cased, so "&Histogram" gives 'h' and
    // "Hel&p" gives 'p'; an insert that returns false means two titles share a letter.
    for (const auto& t : titles) {
        const auto amp = t.find('&');
        ASSERT_NE(amp, std::string::npos) << t;
        EXPECT_TRUE(letters.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(t[amp + 1])))).second)
            << t << " shares its Alt letter";
    }

    // Item counts, and the items each separator follows.
    struct Expect {
        // `menu` indexes `menus`, `items` is the exact item count, and `separators_after` lists in
        // order the texts of the items that carry a separator after them.
        std::size_t menu, items;
        std::vector<std::string> separators_after;
    };
    // Label (3) and Histogram (7) are left out because they hold no items to count.
    const Expect expect[] = {
        // File: the program's own items, "INDI Server...", "Open Guide Log...",
        // and "Focus Assistant" and "Autofocus" beside the focus-frame commands.
        {0, 26,
         {"&Quick Save as FITS...\tCtl+Q ", "Load Comparison Image", "Default Focus Frame Centre",
          "Telescope &Control", "&Print..."}},
        {1, 2, {}},
        // The View menu's own items, the guiding graph and, last, night vision.
        {2, 15, {"&Mirror Image", "&Photometry of Image", "Blink Comparison", "Intensity Plot of Current R&ow"}},
        {4, 8, {}},
        {5, 10, {"&Smoother/Sharper Filter", "Low Pass &Weighted Mean &Smoother"}},
        {6, 4, {"Apply &Flat Field"}},
        {8, 2, {}},
    };
    // The separator texts are compared as an ordered list, so adding an item, moving a separator
    // or renaming the item before one fails here.
    for (const auto& e : expect) {
        const auto& m = menus[e.menu];
        EXPECT_EQ(m.items.size(), e.items) << m.title;
        std::vector<std::string> seps;
        for (const auto& it : m.items) {
            if (it.separator_after) seps.push_back(it.text);
        }
        EXPECT_EQ(seps, e.separators_after) << m.title;
    }
    EXPECT_EQ(menus[0].items.front().text, "&Open...\tCTL+O");
    {
        // The focusing commands follow "Focus Frame Centre".
        const auto& f = menus[0].items;
        // The texts are matched whole, accelerator suffix included, so a change to "\tCTL+W" also
        // breaks the lookup.
        const auto at = std::find_if(f.begin(), f.end(), [](const auto& it) { return it.text == "Focus Frame Centre\tCTL+W"; });
        ASSERT_NE(at, f.end());
        // This must pass before `at[1]` and `at[2]` are read, or they would lie past the end of
        // the items.
        ASSERT_LT(at + 2, f.end());
        EXPECT_EQ(at[1].text, "Focus Assista&nt");
        EXPECT_EQ(at[2].text, "Autofocus");
    }
    {
        // Every File item with an Alt letter has one of its own.
        std::set<char> used;
        // Items with no '&', or with '&' as the last character, are skipped; the letter is
        // lower-cased, so 'X' and 'x' count as the same key.
        for (const auto& it : menus[0].items) {
            const auto amp = it.text.find('&');
            if (amp == std::string::npos || amp + 1 >= it.text.size()) continue;
            EXPECT_TRUE(used.insert(static_cast<char>(std::tolower(static_cast<unsigned char>(it.text[amp + 1])))).second)
                << it.text << " shares its Alt letter";
        }
    }
    EXPECT_EQ(menus[0].items.back().text, "E&xit");
    // 24310 is the id that ExitClosesTheWindow sends by number in its script.
    EXPECT_EQ(menus[0].items.back().id, 24310);
    EXPECT_EQ(menus[8].items[0].text, "Help in using HVK_R4_USB");
    EXPECT_EQ(menus[2].items.back().id, CM_NIGHTVISION);
    EXPECT_EQ(menus[2].items.back().text, "Night &Vision (Red)\tCtrl+Shift+N");
}

// No Start is needed: the command table and `find_command` are read directly, and any id seen
// twice fails at its second entry.
TEST_F(MainWindow, EveryCommandIdHasOneEntryAndVerticalSmoothingItsOwnId) {
    std::set<int> seen;
    for (const auto& e : command_table()) EXPECT_TRUE(seen.insert(e.id).second) << e.id;
    const CommandEntry* v = find_command(CM_VERTICAL_SMOOTHING);
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->text, "&Vertical Smoothing");
    EXPECT_NE(CM_VERTICAL_SMOOTHING, 27);
    EXPECT_STREQ(find_command(CM_GUIDERCAMERA)->text, "AutoGuider Camera \tCTL+G");
    // Internal commands have no menu item but must still be found in the table.
    for (int internal : {CM_CONTRAST_STRETCH, CM_GUIDE_TELESCOPE, CM_GUIDER_STANDALONE, CM_PAINTIT, CM_BLINK_ORIGINAL,
                         CM_BLINK_COMPARISON}) {
        EXPECT_NE(find_command(internal), nullptr);
    }
}

// Each key name is parsed as a script would give it and looked up among the accelerators; the loop
// keeps the last match, and `found` stays 0 when nothing matches.
TEST_F(MainWindow, AcceleratorsMapToTheirCommands) {
    const std::pair<const char*, int> keys[] = {
        {"ctrl+z", CM_CAMERA},      {"ctrl+g", CM_GUIDERCAMERA},       {"alt+x", CM_EXIT},
        {"alt+X", CM_EXIT},         {"ctrl+h", CM_HISTOGRAM},          {"ctrl+l", CM_LABEL},
        {"ctrl+q", CM_QUICKSAVE},   {"ctrl+p", CM_PICKSTAR},           {"ctrl+w", CM_FOCUSFRAME},
        {"ctrl+s", CM_FILESAVE},    {"ctrl+u", CM_UNDO},               {"ctrl+n", CM_CONTRASTNORMAL},
        {"ctrl+b", CM_CONTRASTBACKGROUND}, {"ctrl+o", CM_FILEOPEN},    {"ctrl+m", CM_STRETCHMAX},
        {"ctrl+shift+n", CM_NIGHTVISION},
    };
    for (const auto& [name, id] : keys) {
        platform::KeyStroke k;
        ASSERT_TRUE(platform::parse_key(name, k)) << name;
        int found = 0;
        for (const auto& a : accelerators()) {
            if (a.key == k) found = a.command;
        }
        EXPECT_EQ(found, id) << name;
    }
    // Sixteen names must resolve to fifteen entries, so two names have to parse to one stroke; the
    // two spellings of Alt+X are the pair that map to the same command.
    EXPECT_EQ(accelerators().size(), 15u);
}

// `DoLine` runs one script line at once, as if the user had done it at the idle window.
TEST_F(MainWindow, AcceleratorKeyAtTheIdleWindowRunsTheCommand) {
    Start();
    backend.DoLine("command 105");  // Invert: a change with its history line
    // A non-empty first history entry shows that the command ran and wrote its line.
    ASSERT_NE(process_info[0][0], '\0');
    backend.DoLine("key ctrl+u");   // Undo takes the change and its line back
    EXPECT_EQ(process_info[0][0], '\0');
    backend.DoLine("key ctrl+e");   // no accelerator: nothing happens
    EXPECT_TRUE(backend.Events("box").empty());
}

// The enabled state of these items follows the global `telescope` on every query: it is greyed
// before the link is set and enabled after `telescope` becomes 'l'.
TEST_F(MainWindow, TelescopeItemsGreyWithoutALink) {
    Start();
    for (int id : {CM_TRAINGUIDE, CM_STARTGUIDE, CM_TELESCOPE}) EXPECT_FALSE(window().QueryCommand(id).enabled) << id;
    telescope = 'l';
    for (int id : {CM_TRAINGUIDE, CM_STARTGUIDE, CM_TELESCOPE}) EXPECT_TRUE(window().QueryCommand(id).enabled) << id;
    // The tool bar was built at start-up and keeps no telescope button.
    const auto tb = app->View()->Toolbar();
    for (const auto& b : tb) EXPECT_NE(b.command, CM_TELESCOPE);
}

TEST_F(MainWindow, ToolbarOrderAndTelescopeButton) {
    // A separator is entered as its `separator` value negated, so -8 and -6 in the lists below are
    // separators, and every other entry is a command id.
    auto ids = [](const std::vector<platform::ToolButtonSpec>& tb) {
        std::vector<int> out;
        for (const auto& b : tb) out.push_back(b.separator ? -b.separator : b.command);
        return out;
    };
    // A negative entry is a separator.
    const std::vector<int> without = {
        CM_FILESAVE,       CM_FITSSAVE,      CM_FILEOPEN,      -8,
        CM_CAMERA,         CM_GUIDERCAMERA,  -6,
        CM_MAXSTRETCH_ON,  CM_MAXSTRETCH_OFF, -8,
        CM_DEFAULTS,       -6,
        CM_PHOTOMETRY,     -6,
        CM_CONTRASTNORMAL, CM_CONTRASTORVEK, CM_CONTRASTPOWER, CM_CONTRASTBACKGROUND, CM_UNSHARP, CM_MEDIAN, -6,
        CM_SUBTRACT,       CM_FLATIMAGE,     CM_ADDIMAGE,
    };
    EXPECT_EQ(ids(build_toolbar(false)), without);
    auto with = without;
    with.push_back(CM_TELESCOPE);
    EXPECT_EQ(ids(build_toolbar(true)), with);
    // Only buttons that are not separators are checked for an icon.
    for (const auto& b : build_toolbar(true)) {
        if (!b.separator) {
            EXPECT_NE(b.icon, nullptr) << "button " << b.command << " has a picture";
        }
    }
    // Index 1 is CM_FITSSAVE in the expected order above.
    EXPECT_EQ(build_toolbar(false)[1].bitmap, 24336) << "Save as FITS shows bitmap 24336";
}

// The settings are saved with 'b' and the global is then changed to 'n', so 'b' after Start can
// only come from the window loading the saved file.
TEST_F(MainWindow, ToolbarHasTelescopeButtonWhenLinkSetAtStartUp) {
    telescope = 'b';
    ASSERT_EQ(SaveINIFile(), 0);   // the window loads the settings as it starts
    telescope = 'n';
    Start();
    EXPECT_EQ(telescope, 'b');
    EXPECT_EQ(app->View()->Toolbar().back().command, CM_TELESCOPE);
}

// Raw ids are used here; the checks read enabled and checked state straight from the globals, with
// no command sent in between.
TEST_F(MainWindow, EnablersFollowTheState) {
    Start();
    EXPECT_FALSE(window().QueryCommand(24359).enabled) << "Copy is grey until a picture is shown";
    window().Dib = std::make_unique<platform::Dib>();
    EXPECT_TRUE(window().QueryCommand(24359).enabled);

    binned = 1;
    Geo = 1;
    EXPECT_TRUE(window().QueryCommand(303).enabled);
    EXPECT_TRUE(window().QueryCommand(303).checked);
    EXPECT_FALSE(window().QueryCommand(123).checked);
    // With binning off, both 303 and 123 are greyed even though `Geo` is still set.
    binned = 0;
    EXPECT_FALSE(window().QueryCommand(303).enabled);
    EXPECT_FALSE(window().QueryCommand(123).enabled);

    pick_star = 1;
    window().Fit = 1;
    colour_palette = 1;
    EXPECT_TRUE(window().QueryCommand(21).checked);
    EXPECT_TRUE(window().QueryCommand(301).checked);
    EXPECT_TRUE(window().QueryCommand(118).checked);
    EXPECT_FALSE(window().QueryCommand(119).checked);
    // Command 12 is expected to be enabled while none of the state set above concerns it.
    EXPECT_TRUE(window().QueryCommand(12).enabled) << "no enabler: always enabled";
}

TEST_F(MainWindow, HintsComeFromTheStringTable) {
    Start();
    EXPECT_EQ(window().Hint(24332), "Get an image from Disk");
    EXPECT_EQ(window().Hint(14), "Photometry of image - caution, use with unstretched images ");
    EXPECT_EQ(window().Hint(1902), "Only use Max Palette Stretch on Focus Images");
    // An id with no entry in the string table gives an empty hint.
    EXPECT_EQ(window().Hint(13), "");
}

// The box text arrives JSON-escaped in the event line, so a newline is searched for as the two
// characters backslash and n; an empty first entry shows as a single space and newline.
TEST_F(MainWindow, ProcessingHistoryShowsEmptyFirstEntryAndAtMostFifteen) {
    Start();
    window().SendCommand(CM_INFO);
    EXPECT_NE(LastEvent("box").find("\"text\":\" \\n\""), std::string::npos) << LastEvent("box");

    // Seventeen entries are filled; the box must list entries 0 to 14, each followed by " \n",
    // with 14 closing the text and nothing from 15 on.
    for (int i = 0; i < 17; ++i) std::snprintf(process_info[i], 40, "step %d", i);
    window().SendCommand(CM_INFO);
    const std::string box = LastEvent("box");
    EXPECT_NE(box.find("step 0 \\nstep 1 \\n"), std::string::npos);
    EXPECT_NE(box.find("step 14 \\n\""), std::string::npos);
    EXPECT_EQ(box.find("step 15"), std::string::npos);
}

// The one-character entry "x" ends the list, so "Unsharp Mask" after it is not shown.
TEST_F(MainWindow, ProcessingHistoryStopsAtAOneCharacterEntry) {
    Start();
    std::strcpy(process_info[0], "Normal Stretch");
    std::strcpy(process_info[1], "Median Filter");
    std::strcpy(process_info[2], "x");
    std::strcpy(process_info[3], "Unsharp Mask");
    window().Info();
    // The closing quote in the expected text shows that nothing follows the second entry.
    EXPECT_NE(LastEvent("box").find("\"text\":\"Normal Stretch \\nMedian Filter \\n\""), std::string::npos)
        << LastEvent("box");
}

// `root` comes from HVK_R4_ROOT in the fixture, and the data folder is emptied before each test,
// so the folder is made anew here; the test listener restores HVK_R4_GUIDE before the next test.
TEST_F(MainWindow, HelpWithoutTheGuideSaysWinHelpFailed) {
    const std::string empty = root + "/no_guide";
    platform::make_dirs(empty);
    ::setenv("HVK_R4_GUIDE", empty.c_str(), 1);
    Start();
    window().SendCommand(CM_HELPUSING);
    EXPECT_NE(LastEvent("help").find("\"shown\":false"), std::string::npos) << LastEvent("help");
    const std::string box = LastEvent("box");
    // The failure box carries the caption "HVK_R2", the text "WinHelp failed!" and the error icon.
    EXPECT_NE(box.find("\"caption\":\"HVK_R2\""), std::string::npos);
    EXPECT_NE(box.find("\"text\":\"WinHelp failed!\""), std::string::npos);
    EXPECT_NE(box.find("\"icon\":\"error\""), std::string::npos);
}

// Both pages exist, so the test proves that the contents page is chosen by its name, index.html,
// and not by being the only file.
TEST_F(MainWindow, HelpOpensTheGuideAtItsContentsPage) {
    const std::string guide = root + "/guide";
    platform::make_dirs(guide);
    std::ofstream(guide + "/index.html") << "<html><title>Contents</title></html>";
    std::ofstream(guide + "/files.html") << "<html><title>Files</title></html>";
    ::setenv("HVK_R4_GUIDE", guide.c_str(), 1);
    Start();
    window().SendCommand(CM_HELPUSING);
    const std::string help = LastEvent("help");
    EXPECT_NE(help.find("\"path\":\"" + guide + "/index.html\""), std::string::npos) << help;
    EXPECT_NE(help.find("\"shown\":true"), std::string::npos) << help;
    // No box is expected when the guide opens.
    EXPECT_TRUE(backend.Events("box").empty());
}

TEST_F(MainWindow, AboutNamesTheProgramAndVersion) {
    Start();
    window().SendCommand(CM_HELPABOUT);
    const std::string box = LastEvent("box");
    EXPECT_NE(box.find("HVK_R4_USB\\nVersion "), std::string::npos) << box;
}

// The sentinel at image_int[10] shows whether a command touched the image.
TEST_F(MainWindow, CommandsNotYetBuiltSaySoAndChangeNothing) {
    Start();
    image_int[10] = 1234;
    // The Contrast, Filters and Merging menus are built.
    for (const auto& e : command_table()) {
        if (e.menu == MenuId::Contrast || e.menu == MenuId::Filters || e.menu == MenuId::Merging ||
            e.id == CM_CONTRAST_STRETCH || e.id == CM_MAXSTRETCH_ON || e.id == CM_MAXSTRETCH_OFF) {
            EXPECT_NE(e.handler, nullptr) << e.function;
        }
    }
    // Any command still without a handler says so and leaves the image alone.
    for (const auto& e : command_table()) {
        // Only the first command without a handler, outside the Internal menu, is sent before the
        // loop breaks; when every command has a handler, nothing is sent and the test still
        // passes.
        if (e.handler || e.menu == MenuId::Internal) continue;
        window().SendCommand(e.id);
        EXPECT_NE(LastEvent("box").find("not available yet"), std::string::npos) << e.function;
        EXPECT_EQ(image_int[10], 1234) << e.function;
        break;
    }
}

// No picture has been loaded, so the filter works on the image the program starts with.
TEST_F(MainWindow, VerticalSmoothingRunsFromTheFiltersMenu) {
    Start();
    window().SendCommand(CM_VERTICAL_SMOOTHING);
    EXPECT_TRUE(backend.Events("box").empty());
    EXPECT_STREQ(process_info[0], "Vertical Smoothing Filter");
    // The ramp's rows average with the row below: row 0 becomes (0 + 225) / 2.
    EXPECT_EQ(image_int[0], 112);
    // The undo buffer keeps the sample as it was before filtering, 0 for row 0.
    EXPECT_EQ(undo_int[0], 0);
}

TEST_F(MainWindow, DefaultFocusFrameCentre) {
    Start();
    // The values are set away from the centre first, so that 312 and 65 afterwards can only come
    // from the reset.
    focus_x = 5;
    focus_y = 6;
    window().SendCommand(CM_FOCUSFRAMERESET);
    EXPECT_EQ(focus_x, 312);
    EXPECT_EQ(focus_y, 65);
}

TEST_F(MainWindow, InternalPaintCommandRunsSynchronously) {
    Start();
    // Painting clears the view's dirty flag, so that a true result afterwards can only come from
    // CM_PAINTIT; it must set the flag again before SendCommand returns, with no main loop
    // running.
    backend.View()->Paint();
    EXPECT_FALSE(backend.View()->dirty());
    window().SendCommand(CM_PAINTIT);
    EXPECT_TRUE(backend.View()->dirty());
}

TEST_F(MainWindow, BackgroundIsPaintedUntilAPictureExists) {
    Start();
    // With no picture prepared, the first thing drawn must be a plain grey fill of the client
    // area.
    prep_image = 0;   // before the first refresh: no picture yet
    backend.View()->Paint();
    ASSERT_FALSE(backend.View()->LastPaint().empty());
    EXPECT_EQ(backend.View()->LastPaint().front(), "fill 0 0 734 398 #c0c0c0");
    // Start also points the global main-window handle at this window.
    EXPECT_EQ(main_window_handle, &window());
}

// Only one box appears, from the first "command 17"; Exit (24310) ends `Run` with code 0 before
// the second one is reached.
TEST_F(MainWindow, ExitClosesTheWindow) {
    Start();
    Script("command 17\ncommand 24310\ncommand 17\n");
    EXPECT_EQ(backend.Run(), 0);
    EXPECT_EQ(backend.Events("box").size(), 1u) << "nothing runs after Exit";
}

}  // namespace
