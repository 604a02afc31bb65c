/*
 * Calls the telescope link functions directly over the recording camera link, with no dialog, and
 * checks what each one sends, at what ms after its start, and for how long it blocks. Each case
 * restores the link, the port and the east/west letters, then calls Restart, so times and lines
 * count from that case alone. Further tests feed queued replies to see where the object text and
 * the mount's reason end up. They also check that stops clear tele_moving and go-tos beep, and
 * that comm_check takes the link and port from the settings file once.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "camera/commands.h"
#include "core/state.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "scope/telescope.h"
#include "scope_wire.h"
#include "support/transcript.h"

namespace {

using Lines = std::vector<std::string>;

class TelescopeLink : public scope_test::WireFixture {};

// Makes the east letter drive west and the reverse, as the swapped east/west setting does.
void swap_ew() {
    east_letter = 'w';
    west_letter = 'e';
}

// What each operation sends, when (ms from its start), and how long it blocks.
// The mount here answers nothing: the go-to's first answer byte is then not
// '0', so the reason is read as well.
TEST_F(TelescopeLink, BytesAndTimesOnTheWire) {
    struct Case {
        const char* name;
        std::function<void()> run;
        Lines sent;
        std::uint32_t blocks_ms;
    };
    // Returns a closure so the link is chosen inside the timed run, after the loop's reset to 'l'.
    auto pulse = [](char link, char letter, int ms) {
        return [=] {
            telescope = link;
            drive_slew(letter, ms);
        };
    };
    // Worked example for LX200 east 1000: rate at 0, direction at 20, stop at 1020, return at
    // 1024. For the socket, the relay closes at 10, opens after the pulse, and the call returns
    // 300 ms later: 500 gives 810. A go-to reads its text at 200 and its answer at 700.
    const Case cases[] = {
        {"pulse east 1000 ms", pulse('l', 'e', 1000), {"0 P1 #:RG#", "20 P1 #:Me#", "1020 P1 #:Qe#"}, 1024},
        {"pulse west", pulse('l', 'w', 150), {"0 P1 #:RG#", "20 P1 #:Mw#", "170 P1 #:Qw#"}, 174},
        {"pulse north", pulse('l', 'n', 40), {"0 P1 #:RG#", "20 P1 #:Mn#", "60 P1 #:Qn#"}, 64},
        {"pulse south", pulse('l', 's', 40), {"0 P1 #:RG#", "20 P1 #:Ms#", "60 P1 #:Qs#"}, 64},
        {"zero-length pulse", pulse('l', 'n', 0), {"0 P1 #:RG#", "20 P1 #:Mn#", "20 P1 #:Qn#"}, 24},
        {"negative length as zero", pulse('l', 'e', -50), {"0 P1 #:RG#", "20 P1 #:Me#", "20 P1 #:Qe#"}, 24},
        {"unknown letter, LX200", pulse('l', 'x', 500), {}, 4},
        {"no telescope sends LX200", pulse('n', 's', 10), {"0 P1 #:RG#", "20 P1 #:Ms#", "30 P1 #:Qs#"}, 34},
        {"socket east", pulse('b', 'e', 500), {"10 relay 8", "510 relay 0"}, 810},
        {"socket west", pulse('b', 'w', 100), {"10 relay 1", "110 relay 0"}, 410},
        {"socket north", pulse('b', 'n', 100), {"10 relay 4", "110 relay 0"}, 410},
        {"socket south", pulse('b', 's', 0), {"10 relay 2", "10 relay 0"}, 310},
        {"unknown letter, socket", pulse('b', 'q', 500), {}, 300},
        {"interface_slew whatever the link", [] { telescope = 'l'; interface_slew('w', 5); },
         {"10 relay 1", "15 relay 0"}, 315},
        {"swapped e/w, LX200 east",
         [] { swap_ew(); telescope = 'l'; drive_slew(east_letter, 100); },
         {"0 P1 #:RG#", "20 P1 #:Mw#", "120 P1 #:Qw#"}, 124},
        {"swapped e/w, socket east",
         [] { swap_ew(); telescope = 'b'; drive_slew(east_letter, 100); },
         {"10 relay 1", "110 relay 0"}, 410},
        {"port 0 after drive_check with Com 1",
         [] { slewcom = '1'; drive_check(); drive_slew('e', 0); }, {"0 P0 #:RG#", "20 P0 #:Me#", "20 P0 #:Qe#"}, 24},
        {"move_to_coord(5, 7, -3, 2)", [] { move_to_coord(5, 7, -3, 2); },
         {"0 P1 #:Sr 05:07.0", "0 P1 #:Sd -03*02", "0 P1 #:LI#", "1 P1 #:MS#", "2 read 1", "2 read 33"}, 2},
        {"declination -0 degrees 30 minutes", [] { move_to_coord(23, 59, 0, 30); },
         {"0 P1 #:Sr 23:59.0", "0 P1 #:Sd +00*30", "0 P1 #:LI#", "1 P1 #:MS#", "2 read 1", "2 read 33"}, 2},
        {"declination +89 59", [] { move_to_coord(0, 0, 89, 59); },
         {"0 P1 #:Sr 00:00.0", "0 P1 #:Sd +89*59", "0 P1 #:LI#", "1 P1 #:MS#", "2 read 1", "2 read 33"}, 2},
        {"Messier 31", [] { move_telescope('m', 31); },
         {"0 P1 #:LM 0031#", "0 P1 #:LI#", "200 read 33", "200 P1 #:MS#", "700 read 1", "700 read 33"}, 700},
        {"NGC 224", [] { move_telescope('c', 224); },
         {"0 P1 #:LC 0224#", "0 P1 #:LI#", "200 read 33", "200 P1 #:MS#", "700 read 1", "700 read 33"}, 700},
        {"Jupiter", [] { move_telescope('s', kJupiter); },
         {"0 P1 #:LS 0905#", "0 P1 #:LI#", "200 read 33", "200 P1 #:MS#", "700 read 1", "700 read 33"}, 700},
        {"NGC 7815 as any other type", [] { move_telescope('x', 7815); },
         {"0 P1 #:LC 7815#", "0 P1 #:LI#", "200 read 33", "200 P1 #:MS#", "700 read 1", "700 read 33"}, 700},
        {"GetInfo", GetInfo, {"0 P1 #:LI#", "200 read 33"}, 200},
        {"manual move", [] { std::strcpy(tele_speed, "#:RM#"); start_move("#:Mw#"); },
         {"0 P1 #:RM#", "0 P1 #:Mw#"}, 0},
        {"manual stop", stop_move, {"0 P1 #:Qn#", "0 P1 #:Qs#", "0 P1 #:Qe#", "0 P1 #:Qw#"}, 0},
        {"focuser", [] { std::strcpy(focus_speed, "#:FS#"); start_focus("#:F-#"); },
         {"0 P1 #:FS#", "0 P1 #:F-#"}, 0},
        {"focuser stop", stop_focus, {"0 P1 #:FQ#"}, 0},
        {"socket move north", [] { CB_start_move('n'); }, {"1 relay 4"}, 1},
        {"socket move east", [] { CB_start_move('e'); }, {"1 relay 8"}, 1},
        {"socket move, unknown letter", [] { CB_start_move('?'); }, {}, 1},
        {"socket stop", CB_stop_move, {"0 relay 0"}, 0},
    };
    // The swapped cases change the global letters, so the originals are kept to restore before
    // every case.
    const char saved_e = east_letter, saved_w = west_letter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        telescope = 'l';
        Port = 1;
        east_letter = saved_e;
        west_letter = saved_w;
        Restart();
        c.run();
        EXPECT_EQ(WireLines(), c.sent);
        // Elapsed counts from Restart, so it equals how long the call blocked on the clock.
        EXPECT_EQ(Elapsed(), c.blocks_ms);
    }
}

TEST_F(TelescopeLink, RepliesGoToTheirTexts) {
    struct Case {
        const char* name;
        // The "junk" after '#' must be dropped, and "2" is a first byte other than '0', so the
        // reason is read.
        std::vector<std::string> replies;   // object text, then the go-to answer (one or two reads)
        std::string move_error, scope_error;
        Lines reads;
    };
    const Case cases[] = {
        {"accepted", {"M31 Andromeda Galaxy#junk", "0"}, "M31 Andromeda Galaxy", "", {"200 read 33", "700 read 1"}},
        {"refused with a reason",
         {"M31 Andromeda Galaxy#", "1", "Object below horizon#"},
         "M31 Andromeda Galaxy",
         "Object below horizon",
         {"200 read 33", "700 read 1", "700 read 33"}},
        {"a text without '#' is cut at 33",
         {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "2", "0123456789012345678901234567890123456"},
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456",
         "012345678901234567890123456789012",
         {"200 read 33", "700 read 1", "700 read 33"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "old" shows that each text is overwritten; an accepted go-to clears scope_error to
        // empty.
        std::strcpy(move_error, "old");
        std::strcpy(scope_error, "old");
        bus.wire->replies.assign(c.replies.begin(), c.replies.end());
        Restart();
        move_telescope('m', 31);
        EXPECT_EQ(std::string(move_error), c.move_error);
        EXPECT_EQ(std::string(scope_error), c.scope_error);
        Lines reads;
        // Only the read lines are compared, since the writes are covered by the timing test.
        for (const std::string& l : WireLines())
            if (l.find(" read ") != std::string::npos) reads.push_back(l);
        EXPECT_EQ(reads, c.reads);
    }
}

TEST_F(TelescopeLink, StopsClearTheMovingFlagAndGoToBeeps) {
    tele_moving = 1;
    stop_focus();
    EXPECT_EQ(tele_moving, 0);
    tele_moving = 1;
    stop_move();
    EXPECT_EQ(tele_moving, 0);
    // One beep per go-to, whether the object or coordinate go-to is answered or not, giving 2 in
    // all.
    move_telescope('m', 1);
    move_to_coord(1, 2, 3, 4);
    EXPECT_EQ(backend.Beeps(), 2);
}

TEST_F(TelescopeLink, CommCheckReadsTheSettingsOnceAndPicksThePort) {
    struct Case {
        char link, com;
        int port;
    };
    // Com '1' maps to port 0 and any other com letter to port 1, on both links.
    const Case cases[] = {{'l', '1', 0}, {'l', '2', 1}, {'b', '1', 0}, {'b', '5', 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.link) + c.com);
        telescope = c.link;
        slewcom = c.com;
        ASSERT_EQ(SaveINIFile(), 0);
        // The file, not what memory holds, decides.
        telescope = 'n';
        slewcom = c.com == '1' ? '3' : '1';
        comfound = 0;
        Port = 7;
        // With comfound 0, comm_check reads the settings, sets telescope and Port, and marks
        // comfound as 1.
        comm_check();
        EXPECT_EQ(telescope, c.link);
        EXPECT_EQ(Port, c.port);
        EXPECT_EQ(comfound, 1);
        // Prepared already: a second call changes nothing.
        Port = 7;
        comm_check();
        // With comfound already 1, the call returns without touching Port.
        EXPECT_EQ(Port, 7);
    }
    EXPECT_TRUE(backend.Events("box").empty());
}

TEST_F(TelescopeLink, CommCheckSaysSoWhenTheSettingsCannotBeRead) {
    // map_path turns ini_file into the host path the settings code reads from.
    const std::string path = platform::map_path(ini_file);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();   // an empty settings file
    comm_check();
    const auto boxes = backend.Events("box");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(json_field(boxes[0], "text"), "Unable to load INI file, please delete and try again");
    // comfound is set even when loading fails, so comm_check does not retry.
    EXPECT_EQ(comfound, 1);
    // The settings file was written back whole.
    EXPECT_EQ(std::filesystem::file_size(path), 1394u);
}

}  // namespace
