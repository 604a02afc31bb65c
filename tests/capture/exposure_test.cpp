// Taking pictures: the camera command, its dialog and the exposure run, on the
// headless platform with the simulated camera and the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "calib/accumulate.h"
#include "capture/camera_dialog.h"
#include "camera/commands.h"
#include "capture/exposure.h"
#include "capture/focus_assistant.h"
#include "camera/readout.h"
#include "camera/transport.h"
#include "files/auto_save.h"
#include "files/fits_dialog.h"
#include "files/native_file.h"
#include "core/command_ids.h"
#include "core/state.h"
#include "platform/paths.h"
#include "platform/usb/sim_bus.h"
#include "settings/settings.h"
#include "support/headless_fixture.h"
#include "support/scratch_dir.h"

namespace {

// Each test gets a simulated USB bus installed before the app starts, so the camera command finds
// the simulated camera unless a test removes the bus.
class Exposure : public HeadlessApp {
protected:
    void SetUp() override {
        HeadlessApp::SetUp();
        platform::install_camera_bus(&bus);
    }
    // The camera channel is released while the fixture's bus is still installed; the bus is then
    // removed before the base fixture tears the app down.
    void TearDown() override {
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        HeadlessApp::TearDown();
    }
    // Opens the camera command; `setup` acts on the dialog, then Take Photo.
    void TakePhoto(const std::function<void(platform::TDialog&)>& setup = {}) {
        // The handler runs when the camera dialog opens: setup sets the controls, then Take Photo
        // starts the run. All of this happens within the single SendCommand below, so the run has
        // ended by the time TakePhoto returns.
        backend.OnDialog(THVDialog::kResource, [setup](platform::TDialog& d) {
            if (setup) setup(d);
            d.EvCommand(THVDialog::kTakePhoto);
        });
        window().SendCommand(CM_CAMERA);
    }
    // Checking the range radio and sending its command sets the unit and resets the value to the
    // unit's own starting value, so the typed value must be written afterwards. The dialog takes
    // it over at its next refresh, such as Take Photo.
    static void Range(platform::TDialog& d, int radio, int value) {
        d.CheckDlgButton(radio, true);
        d.EvCommand(radio);
        d.SetDlgItemInt(THVDialog::kExposureValue, value);
    }
    // Mean of a row's samples.
    static double RowMean(int row, int width) {
        // Sums one row of image_int, read as row-major with the given width.
        double s = 0;
        for (int x = 0; x < width; ++x) s += image_int[row * width + x];
        return s / width;
    }
    // The virtual time of a transcript line.
    static long Time(const std::string& line) {
        // Reads the number after the first "t": key. std::stol stops at the first non-digit, and a
        // line without the key gives -1.
        const auto p = line.find("\"t\":");
        return p == std::string::npos ? -1 : std::stol(line.substr(p + 4));
    }
    // Times of the beeps of the last run and of the start of its exposure wait
    // (where the wait shows the progress window at position 0).
    struct WaitBeeps {
        long wait_start = -1;
        std::vector<long> beeps;
    };
    WaitBeeps BeepsOfLastRun(long since) const {
        // The last progress event at or after since with the EXPOSURE UNDERWAY caption at position
        // 0 wins, so wait_start is the start of the latest exposure wait. Every beep from since on
        // is collected.
        WaitBeeps w;
        for (const auto& p : backend.Events("progress")) {
            if (Time(p) >= since && p.find("\"caption\":\"EXPOSURE UNDERWAY\",\"position\":0") != std::string::npos)
                w.wait_start = Time(p);
        }
        for (const auto& b : backend.Events("beep")) {
            if (Time(b) >= since) w.beeps.push_back(Time(b));
        }
        return w;
    }
    static unsigned short Max(int n) {
        // The largest sample among the first n of image_int.
        unsigned short m = 0;
        for (int i = 0; i < n; ++i) m = std::max(m, image_int[i]);
        return m;
    }
    // Owned by the fixture, so it outlives every run in a test and teardown can release it.
    platform::usb::SimBus bus;
};

TEST_F(Exposure, SingleBinnedExposureShowsTheSky) {
    Start();
    // t0 is on the virtual clock. A 5 s exposure in the seconds range must advance it by at least
    // 5000 ms and less than 6000 ms, the rest going to the read.
    const auto t0 = platform::now_ms();
    TakePhoto([](platform::TDialog& d) { Range(d, THVDialog::kRangeSeconds, 5); });
    EXPECT_TRUE(camera().found());
    EXPECT_EQ(exposure, 5000);
    EXPECT_GE(platform::now_ms() - t0, 5000u);
    EXPECT_LT(platform::now_ms() - t0, 6000u);
    EXPECT_EQ(binned, 1);
    // 376 x 290 is the binned frame; a sample above 5000 means a star was imaged.
    EXPECT_GT(Max(376 * 290), 5000) << "stars are in the frame";
    // The run writes its picture as a bitmap at this mapped path.
    EXPECT_TRUE(std::filesystem::exists(platform::map_path("c:\\hvk_r4.bmp")));
    EXPECT_FALSE(backend.Events("progress").empty());
    // The cursor is back to the arrow once the run ends.
    EXPECT_EQ(backend.LastCursor(), platform::Cursor::Arrow);
}

TEST_F(Exposure, NoCameraSaysSoAndTriesAgainNextTime) {
    // Removes the bus before Start, so no camera can be found.
    platform::install_camera_bus(nullptr);
    Start();
    window().SendCommand(CM_CAMERA);
    window().SendCommand(CM_CAMERA);
    const auto boxes = backend.Events("box");
    // The first command raises the USB device message and then the no-camera message. The fourth
    // box repeating the no-camera message shows the second command searched again instead of
    // keeping the first result.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_NE(boxes[0].find("USB HVKIO device not found"), std::string::npos);
    EXPECT_NE(boxes[1].find("Sorry, No camera found on USB"), std::string::npos);
    EXPECT_NE(boxes[3].find("Sorry, No camera found on USB"), std::string::npos);
    EXPECT_FALSE(camera().found());
}

// One camera mode: its radio button and the frame size it must produce.
struct ModeCase {
    const char* name;
    int radio;
    int width, height;
};

class ExposureModes : public Exposure, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ExposureModes, FrameHasTheModesGeometryAndLightInBothFields) {
    const ModeCase c = GetParam();
    Start();
    TakePhoto([&](platform::TDialog& d) {
        d.EvCommand(c.radio);
        Range(d, THVDialog::kRangeSeconds, 4);
    });
    EXPECT_EQ(width1, c.width);
    EXPECT_EQ(height1, c.height);
    // Sky and bias in every row of both fields, rows near the bottom included.
    for (int row : {10, 11, c.height - 3, c.height - 2}) {
        // Rows 10 and 11, and height - 3 and height - 2, are adjacent pairs near the top and the
        // bottom, so each pair takes in both fields. A mean above 200 means sky and bias reached
        // every one of them.
        EXPECT_GT(RowMean(row, c.width), 200.0) << c.name << " row " << row;
    }
}

// Binned gives 376 x 290; the three other modes give the full 752 x 580.
INSTANTIATE_TEST_SUITE_P(AllFour, ExposureModes,
                         ::testing::Values(ModeCase{"binned", THVDialog::kModeBinned, 376, 290},
                                           ModeCase{"binned21", THVDialog::kModeHighResFast, 752, 580},
                                           ModeCase{"interlaced", THVDialog::kModeProgressive, 752, 580},
                                           ModeCase{"noninterlaced", THVDialog::kModeInterlaced, 752, 580}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Exposure, ShortExposureLeavesInterlacedForNonInterlacedAndStays) {
    Start();
    TakePhoto([](platform::TDialog& d) {
        d.EvCommand(THVDialog::kModeProgressive);
        Range(d, THVDialog::kRangeTenths, 5);   // 0.5 s, shorter than the 3000 ms transfer time not yet measured
    });
    // A 0.5 s exposure is below the 3000 ms that the unmeasured transfer time counts as, so the
    // mode moves from highres_intl to highres_nonintl. The second run, without setup, keeps it
    // there.
    EXPECT_EQ(highres_intl, 0);
    EXPECT_EQ(highres_nonintl, 1);
    TakePhoto();
    EXPECT_EQ(highres_nonintl, 1);
}

// The simulated link moves a field of 436160 bytes in 437 ms (1,000,000
// bytes/s, rounded up to the 1 ms bus frame): the first full read of a run
// longer than 500 ms measures that.
TEST_F(Exposure, FirstFullReadMeasuresTheFieldTransferTime) {
    Start();
    // ReplyTransferMs gives the simulated link's time for one field's bytes, 437 ms. This is what
    // each full-field mode must measure.
    const int field_ms = static_cast<int>(bus.device().ReplyTransferMs(436160));
    ASSERT_EQ(field_ms, 437);
    struct Case {
        const char* name;
        int radio;
        int measured;
    };
    const Case cases[] = {
        {"binned reads no full field", THVDialog::kModeBinned, 3000},
        {"binned21", THVDialog::kModeHighResFast, field_ms},
        {"progressive", THVDialog::kModeProgressive, field_ms},
        {"interlaced", THVDialog::kModeInterlaced, field_ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case first forgets the measured time, so every mode measures afresh. Binned reads
        // no full field and leaves the unmeasured value, which link_ms reports as 3000.
        camera().set_link_ms(Camera::kLinkNotMeasured);
        TakePhoto([&](platform::TDialog& d) {
            d.EvCommand(c.radio);
            Range(d, THVDialog::kRangeSeconds, 4);   // 4 s: no shorter than the unmeasured 3000 ms, so the mode stays
        });
        EXPECT_EQ(camera().link_ms(), c.measured);
    }
}

// Progressive needs the exposure to last at least one field transfer, or the
// second field would collect noticeably more light than the first.
TEST_F(Exposure, ProgressiveGivesWayToInterlacedOnlyBelowTheMeasuredTransferTime) {
    Start();
    // A first 4 s progressive run measures the 437 ms transfer time and leaves the mode
    // progressive.
    TakePhoto([](platform::TDialog& d) {
        d.EvCommand(THVDialog::kModeProgressive);
        Range(d, THVDialog::kRangeSeconds, 4);
    });
    ASSERT_EQ(camera().link_ms(), 437);
    ASSERT_EQ(highres_intl, 1);
    struct Case {
        int radio, value;
        int exposure_ms;
        bool switched;
    };
    // Exposures of 400 and 430 ms fall below 437 ms and switch modes; 440, 500 and 2000 ms do not.
    const Case cases[] = {
        {THVDialog::kRangeTenths, 4, 400, true},    // tenths
        {THVDialog::kRangeHundredths, 43, 430, true},   // hundredths
        {THVDialog::kRangeHundredths, 44, 440, false},
        {THVDialog::kRangeTenths, 5, 500, false},
        {THVDialog::kRangeSeconds, 2, 2000, false},
    };
    // Each case selects progressive again, since a switch made in the previous case persists.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exposure_ms);
        TakePhoto([&](platform::TDialog& d) {
            d.EvCommand(THVDialog::kModeProgressive);
            Range(d, c.radio, c.value);
        });
        EXPECT_EQ(exposure, c.exposure_ms);
        EXPECT_EQ(highres_intl, c.switched ? 0 : 1);
        EXPECT_EQ(highres_nonintl, c.switched ? 1 : 0);
    }
}

// In progressive mode the wait beeps once, one field transfer time (and a
// fiftieth of it) after it began: 3000 + 60 ms before the transfer time is
// measured, 437 + 8 ms after. The wait notices the time at its next pass.
TEST_F(Exposure, InterlaceBeepSoundsOnceATransferTimeIntoTheWait) {
    Start();
    struct Case {
        const char* name;
        int seconds;
        long beep_after;
    };
    // The order matters: the first, 4 s run is what measures the transfer time that the second, 2
    // s run beeps by.
    const Case cases[] = {
        {"before the measurement", 4, 3000 + 60},
        {"after it", 2, 437 + 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long since = static_cast<long>(platform::now_ms());
        TakePhoto([&](platform::TDialog& d) {
            d.EvCommand(THVDialog::kModeProgressive);
            Range(d, THVDialog::kRangeSeconds, c.seconds);
        });
        const WaitBeeps w = BeepsOfLastRun(since);
        ASSERT_GE(w.wait_start, 0);
        ASSERT_EQ(w.beeps.size(), 1u);
        // The beep is timed from the start of the exposure wait, not from Take Photo, and may come
        // up to 50 ms late.
        EXPECT_GE(w.beeps[0] - w.wait_start, c.beep_after);
        EXPECT_LT(w.beeps[0] - w.wait_start, c.beep_after + 50);
    }
    // Interlaced mode reads its fields from two exposures: no beep.
    const long since = static_cast<long>(platform::now_ms());
    TakePhoto([](platform::TDialog& d) {
        d.EvCommand(THVDialog::kModeInterlaced);
        Range(d, THVDialog::kRangeSeconds, 2);
    });
    EXPECT_TRUE(BeepsOfLastRun(since).beeps.empty());
}

TEST_F(Exposure, SeriesTakesFiveExposuresEachFourTimesLonger) {
    Start();
    const auto t0 = platform::now_ms();
    TakePhoto([](platform::TDialog& d) {
        Range(d, THVDialog::kRangeSeconds, 2);
        d.EvCommand(THVDialog::kSeries);
    });
    const auto took = platform::now_ms() - t0;
    // With 2 s chosen, the series steps of 2, 8, 32, 128 and 512 s add up to 682 s; the 20 s
    // margin covers the rest of the run.
    EXPECT_GE(took, (2u + 8u + 32u + 128u + 512u) * 1000u);
    EXPECT_LT(took, (2u + 8u + 32u + 128u + 512u) * 1000u + 20000u);
    EXPECT_NE(LastEvent("box").find("Exposure Series Completed"), std::string::npos);
    EXPECT_EQ(exposure, 2000) << "the exposure returns to the chosen time";
    EXPECT_EQ(auto_save_fits, 1) << "a series also turns on auto-save";
    // Each saved picture carries its own exposure time.
    const double expected[] = {2, 8, 32, 128, 512};
    // Series pictures are auto-saved as IMG1 to IMG5. The first 72 cards of 80 characters are
    // read, and the EXPTIME value is parsed from ten characters into its card.
    for (int n = 1; n <= 5; ++n) {
        std::ifstream f(platform::map_path("c:\\AUTOSAVE\\IMG" + std::to_string(n) + ".FIT"), std::ios::binary);
        ASSERT_TRUE(f) << n;
        std::string header(72 * 80, ' ');
        f.read(header.data(), 72 * 80);
        const auto card = header.find("EXPTIME =");
        ASSERT_NE(card, std::string::npos);
        EXPECT_DOUBLE_EQ(std::stod(header.substr(card + 10, 20)), expected[n - 1]) << n;
    }
}

TEST_F(Exposure, StopDuringTheContinuousPauseEndsTheRunThere) {
    Start();
    // A right click at 60 s on the virtual clock lands in the one-minute pause after the first 1 s
    // exposure.
    backend.ScheduleLine(60000, "click 5 5 right");
    TakePhoto([](platform::TDialog& d) {
        Range(d, THVDialog::kRangeSeconds, 1);
        d.EvCommand(THVDialog::kContinuous);
        // One minute between exposures.
        d.EvScroll(THVDialog::kContinuousDelayScroll, platform::ScrollCode::LineDown, 0);
    });
    int exposures = 0;
    // Exposure starts are counted as progress events captioned EXPOSURE UNDERWAY at position 0.
    for (const auto& p : backend.Events("progress")) {
        if (p.find("\"caption\":\"EXPOSURE UNDERWAY\",\"position\":0") != std::string::npos) ++exposures;
    }
    EXPECT_EQ(exposures, 1) << "no further exposure starts after the stop";
    EXPECT_LT(platform::now_ms(), 61000u);
}

TEST_F(Exposure, StopDuringTheOneSecondPauseEndsAContinuousSeries) {
    Start();
    // Esc at 1500 ms comes after the first 1 s exposure, inside the one-second pause of a
    // continuous series.
    backend.ScheduleLine(1500, "key esc");
    TakePhoto([](platform::TDialog& d) {
        Range(d, THVDialog::kRangeSeconds, 1);
        d.EvCommand(THVDialog::kSeries);
        d.EvCommand(THVDialog::kContinuous);
    });
    int exposures = 0;
    for (const auto& p : backend.Events("progress")) {
        if (p.find("\"caption\":\"EXPOSURE UNDERWAY\",\"position\":0") != std::string::npos) ++exposures;
    }
    EXPECT_EQ(exposures, 1) << "no exposure of the series starts after the stop";
    EXPECT_LT(platform::now_ms(), 10000u);
    // The series turned auto-save on, so the first step's picture was saved and no second one was.
    EXPECT_TRUE(std::filesystem::exists(platform::map_path("c:\\AUTOSAVE\\IMG1.FIT")));
    EXPECT_FALSE(std::filesystem::exists(platform::map_path("c:\\AUTOSAVE\\IMG2.FIT")));
    // The exposure is back at the first step's 1000 ms.
    EXPECT_EQ(exposure, 1000);
}

TEST_F(Exposure, RunStoppedBeforeItsFirstFrameLeavesTheShownImageAlone) {
    Start();
    TakePhoto([](platform::TDialog& d) {
        d.CheckDlgButton(THVDialog::kModeProgressive, true);
        d.EvCommand(THVDialog::kModeProgressive);   // interlaced: a full 752 x 580 frame
        Range(d, THVDialog::kRangeSeconds, 2);
    });
    ASSERT_EQ(width1, 752);
    // A copy of the full-frame image, to compare with after the stopped run.
    const std::vector<unsigned short> shown(image_int, image_int + 752 * 580);
    // Esc 4 s into a 30 s binned exposure stops the run before it reads any frame.
    backend.ScheduleLine(platform::now_ms() + 4000, "key esc");
    TakePhoto([](platform::TDialog& d) {
        d.CheckDlgButton(THVDialog::kModeBinned, true);
        d.EvCommand(THVDialog::kModeBinned);   // binned
        Range(d, THVDialog::kRangeSeconds, 30);
    });
    // The frame globals still describe the first, full frame: not binned, 752 x 580, and intlength
    // is its sample count plus 4.
    EXPECT_EQ(end_loop, 1);
    EXPECT_EQ(binned, 0);
    EXPECT_EQ(width1, 752);
    EXPECT_EQ(height1, 580);
    EXPECT_EQ(intlength, 752L * 580 + 4);
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), image_int));
    // A refresh and a save show and write the full frame as it was.
    window().SendCommand(CM_COLPAL);
    ASSERT_TRUE(window().Dib);
    EXPECT_EQ(window().Dib->width, 752);
    EXPECT_EQ(window().Dib->height, 580);
    const std::string path = (std::filesystem::path(root) / "kept.fit").string();
    // The scripted line supplies the path that the save asks for, and the FITS dialog is answered
    // with Continue.
    Script("file " + path + "\n");
    backend.OnDialog(TFITSDialog::kResource, [](platform::TDialog& d) { d.EvCommand(TFITSDialog::kContinue); });
    window().SendCommand(CM_FITSSAVE);
    std::ifstream f(path, std::ios::binary);
    std::string header(72 * 80, ' ');
    f.read(header.data(), 72 * 80);
    // NAXIS1 in the saved header is the frame width.
    const auto card = header.find("NAXIS1  =");
    ASSERT_NE(card, std::string::npos);
    EXPECT_EQ(std::stoi(header.substr(card + 10, 20)), 752);
}

TEST_F(Exposure, ExitDuringARunAsksStopsTheRunReleasesTheRelaysAndQuits) {
    Start();
    bus.device().SetRelays(0x05);   // a guide pulse held on the autoguider socket
    // The scripted YES answers the box raised during the run. The command is scheduled at 20 s on
    // the virtual clock, well inside the run.
    Script("box YES\n");
    backend.ScheduleLine(20000, "command 24310");
    TakePhoto([](platform::TDialog& d) { Range(d, 705, 1); });   // one minute
    EXPECT_NE(LastEvent("box").find("A run is in progress. Stop it and quit?"), std::string::npos);
    EXPECT_LT(platform::now_ms(), 30000u) << "the run stopped at the Exit";
    // After the stop no run is in progress and every relay bit is cleared.
    EXPECT_EQ(run_in_progress, 0);
    EXPECT_EQ(bus.device().relays(), 0) << "the relays are released";
    EXPECT_TRUE(backend.ViewWasClosed());
}

TEST_F(Exposure, ExitDuringARunCanBeDeclined) {
    Start();
    // NO lets the run go on past the command scheduled at 2 s.
    Script("box NO\n");
    backend.ScheduleLine(2000, "command 24310");
    TakePhoto([](platform::TDialog& d) { Range(d, 704, 5); });
    EXPECT_NE(LastEvent("box").find("A run is in progress. Stop it and quit?"), std::string::npos);
    EXPECT_GE(platform::now_ms(), 5000u) << "the exposure went on";
    EXPECT_FALSE(backend.ViewWasClosed());
    // Without a run, Exit quits at once without asking.
    window().SendCommand(24310);
    EXPECT_TRUE(backend.ViewWasClosed());
}

TEST_F(Exposure, MultipleExposureOnAContinuousRunEndsContinuousMode) {
    Start();
    TakePhoto([](platform::TDialog& d) {
        Range(d, THVDialog::kRangeSeconds, 1);
        d.EvCommand(THVDialog::kContinuous);
        // Two clicks raise the image count. A count above one with continuous set clears
        // continuous, and the run ends with no frames left.
        for (int i = 0; i < 2; ++i) d.EvScroll(THVDialog::kImagesScroll, platform::ScrollCode::LineDown, 0);
    });
    EXPECT_FALSE(run_control().continuous);
    EXPECT_EQ(run_control().left, 0);
}

TEST_F(Exposure, ContinuousPauseOfTwoMinutesBetweenExposures) {
    Start();
    // Stop the run with a right click after the second exposure has begun.
    backend.ScheduleLine(1000 + 1000 + 120000 + 500, "click 5 5 right");
    TakePhoto([](platform::TDialog& d) {
        Range(d, THVDialog::kRangeSeconds, 1);
        d.EvCommand(THVDialog::kContinuous);
        // Two arrow clicks on the pause scroll give the two-minute pause.
        for (int i = 0; i < 2; ++i) d.EvScroll(THVDialog::kContinuousDelayScroll, platform::ScrollCode::LineDown, 0);
    });
    bool paused = false;
    for (const auto& p : backend.Events("progress")) {
        if (p.find("Pause between exposures") != std::string::npos) paused = true;
    }
    EXPECT_TRUE(paused);
    // The run ends between 122 and 125 s, soon after the stop during the second exposure.
    EXPECT_GE(platform::now_ms(), 122000u);
    EXPECT_LT(platform::now_ms(), 125000u);
}

TEST_F(Exposure, KeyDuringTheWaitEndsTheRunAndKeepsTheLastImage) {
    Start();
    TakePhoto([](platform::TDialog& d) { Range(d, THVDialog::kRangeSeconds, 2); });
    // A sample of the first run's image, used to show that the stopped run leaves it unchanged.
    const unsigned short before = image_int[1000];
    // Esc at 20 s lands inside the first one-minute exposure.
    backend.ScheduleLine(platform::now_ms() + 20000, "key esc");
    // Four clicks raise the image count from 1 to 5.
    TakePhoto([](platform::TDialog& d) {
        Range(d, THVDialog::kRangeMinutes, 1);   // one minute
        for (int i = 0; i < 4; ++i) d.EvScroll(THVDialog::kImagesScroll, platform::ScrollCode::LineDown, 0);
    });
    EXPECT_EQ(end_loop, 1);
    EXPECT_EQ(run_control().left, 0);
    EXPECT_EQ(image_int[1000], before) << "the interrupted exposure is not read out";
    // The run stops well before the first minute-long exposure and its read could finish.
    EXPECT_LT(platform::now_ms(), 60000u + 30000u);
}

TEST_F(Exposure, MissingDarkFileAndWrongDarkFileSaySo) {
    Start();
    TakePhoto([](platform::TDialog& d) {
        Range(d, THVDialog::kRangeSeconds, 1);
        // Ticking dark removal with the default dark file, which cannot be opened here, gives the
        // failed-to-open box.
        d.EvCommand(THVDialog::kRemoveDark);
    });
    EXPECT_NE(LastEvent("box").find("Failed to Open Darkframe RZ File"), std::string::npos);

    const ScratchDir scratch("hvk_dark");
    const std::string wrong = (scratch / "wrong.raw").string();
    // DarkFileName is a fixed char array; the assertion keeps snprintf from cutting the path
    // short.
    ASSERT_LT(wrong.size(), sizeof DarkFileName) << "the dark frame's name field is too short for " << wrong;
    { std::ofstream(wrong) << "not a frame"; }
    std::snprintf(DarkFileName, sizeof DarkFileName, "%s", wrong.c_str());
    // With no setup, dark removal stays ticked from the previous dialog and now names the text
    // file.
    TakePhoto();
    EXPECT_NE(LastEvent("box").find("Sorry, chosen Darkframe is not an RZ File"), std::string::npos);
}

// A calibration file that cannot be opened or is not accepted leaves the frame
// as read: neither the history nor the auto-saved FITS file claims it.
TEST_F(Exposure, FailedCalibrationIsNotRecordedInTheHistoryOrTheFitsFile) {
    // A text file that cannot be a calibration frame, used by the cases marked "wrong".
    const std::string wrong = root + "/wrong.raw";
    { std::ofstream(wrong) << "not a frame"; }
    struct Case {
        int check;              // the dialog's auto-remove dark or auto-apply flat box
        const char* file;       // the calibration file named
        const char* box;        // what the run says about it
        const char* claim;      // what must not be recorded
    };
    // Each case names a calibration file that is either missing or holds text, ticks only its own
    // dark or flat box, and turns auto-save on.
    const Case cases[] = {
        {THVDialog::kRemoveDark, "/no/such/dark.raw", "Failed to Open Darkframe RZ File", "Dark Frame Subtracted"},
        {THVDialog::kRemoveDark, "wrong", "Sorry, chosen Darkframe is not an RZ File", "Dark Frame Subtracted"},
        {THVDialog::kApplyFlat, "/no/such/flat.raw", "Failed to Open Flatfield RZ File", "Flatfield Applied"},
        {THVDialog::kApplyFlat, "wrong", "Sorry, chosen Flatfield is not a RZ File", "Flatfield Applied"},
    };
    Start();
    unsigned saved = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // "wrong" stands for the text file made above; the other entries are paths that do not
        // exist.
        const std::string file = std::string(c.file) == "wrong" ? wrong : c.file;
        // Only the calibration under test gets a name; the other is set to an empty string.
        std::snprintf(DarkFileName, sizeof DarkFileName, "%s", c.check == THVDialog::kRemoveDark ? file.c_str() : "");
        std::snprintf(FlatFileName, sizeof FlatFileName, "%s", c.check == THVDialog::kApplyFlat ? file.c_str() : "");
        // The flags are cleared so each case ticks only its own box. Auto-save is cleared so that
        // the dialog's click turns it on rather than off.
        darkframe_remove = flatfield_remove = 0;
        auto_save_fits = 0;
        const int check = c.check;
        TakePhoto([check](platform::TDialog& d) {
            Range(d, THVDialog::kRangeSeconds, 1);
            d.EvCommand(check);
            d.EvCommand(THVDialog::kAutoSave);
        });
        ASSERT_EQ(auto_save_fits, 1);
        EXPECT_NE(LastEvent("box").find(c.box), std::string::npos);
        // None of the 15 history lines may carry the claim.
        for (int i = 0; i < 15; ++i) EXPECT_STRNE(process_info[i], c.claim) << i;

        // Auto-save numbering goes on from one run to the next, so the nth case's picture is IMGn.
        // Its first 2880-byte header block must not carry the claim either.
        ++saved;
        std::ifstream f(platform::map_path("c:\\AUTOSAVE\\IMG" + std::to_string(saved) + ".FIT"), std::ios::binary);
        ASSERT_TRUE(f);
        std::string header(2880, ' ');
        f.read(header.data(), 2880);
        EXPECT_EQ(header.find(c.claim), std::string::npos);
    }
}

// The dialog shows where the default calibration files really are; the names
// kept (and saved in the settings file) stay as they are.
TEST_F(Exposure, CameraDialogShowsWhereTheDefaultCalibrationFilesAre) {
    Start();
    std::string dark, flat;
    // The dialog is read and then cancelled, without a run.
    backend.OnDialog(THVDialog::kResource, [&](platform::TDialog& d) {
        dark = d.GetDlgItemText(THVDialog::kDarkFileName);
        flat = d.GetDlgItemText(THVDialog::kFlatFileName);
        d.EvCommand(THVDialog::kCancel);
    });
    window().SendCommand(CM_CAMERA);
    EXPECT_EQ(dark, root + "/dark.def");
    EXPECT_EQ(flat, root + "/flat.def");
    // The globals keep the names in their drive-letter form, while the dialog shows them mapped
    // under root.
    EXPECT_STREQ(DarkFileName, "c:\\dark.def");
    EXPECT_STREQ(FlatFileName, "c:\\flat.def");

    // A file the user chose is shown as chosen.
    std::snprintf(DarkFileName, sizeof DarkFileName, "%s", "/home/ann/darks/D30.FIT");
    // A chosen path that is not on the mapped drive is shown unchanged.
    window().SendCommand(CM_CAMERA);
    EXPECT_EQ(dark, "/home/ann/darks/D30.FIT");
}

TEST_F(Exposure, FocusModeRefusesMinutesAndLargeValuesAndReportsThePeak) {
    Start();
    struct Case {
        int radio, value;
        bool runs;
    };
    // Minutes and 100 s are refused in focus mode, so no peak is recorded; 0.5 s runs.
    for (const Case c : {Case{THVDialog::kRangeMinutes, 1, false}, Case{THVDialog::kRangeSeconds, 100, false},
                         Case{THVDialog::kRangeTenths, 5, true}}) {
        backend.OnDialog(THVDialog::kResource, [&](platform::TDialog& d) {
            Range(d, c.radio, c.value);
            d.EvCommand(THVDialog::kExposureValue);   // nothing; the value is taken at the next refresh
            // exp_value is set directly, since the dialog takes the typed value only at its next
            // refresh.
            exp_value = c.value;
            // Schedules a click on control 108 of dialog 7 for 1.5 s later, before focus mode
            // starts.
            backend.ScheduleLine(platform::now_ms() + 1500, "dialog 7 click 108");
            d.EvCommand(THVDialog::kFocusStart);
            if (c.runs) {
                // The focus frame is painted in the dialog at its place.
                d.Invalidate();
                const auto ops = backend.DialogPaint(THVDialog::kResource);
                // The focus frame's bitmap is drawn at 373, 157 with a size of 128 x 128.
                EXPECT_NE(std::find(ops.begin(), ops.end(), "dib 373 157 128 128"), ops.end());
            }
            d.EvCommand(THVDialog::kCancel);
        });
        // Both globals are cleared first, so a refused case shows as max_value still 0.
        max_value = 0;
        focus_mode = 0;
        window().SendCommand(CM_CAMERA);
        if (c.runs) {
            EXPECT_GT(max_value, 0) << c.radio;
        } else {
            EXPECT_EQ(max_value, 0) << c.radio;
        }
    }
}

// Focus mode's two windows tell of the same frame: the assistant repeats the
// camera dialog's Max Value beside its own peak less the sky.
TEST_F(Exposure, FocusModeShowsOneMaxValueInBothWindows) {
    Start();
    std::string dialog_max, assistant_max;
    backend.OnDialog(THVDialog::kResource, [&](platform::TDialog& d) {
        Range(d, THVDialog::kRangeTenths, 5);
        exp_value = 5;
        backend.ScheduleLine(platform::now_ms() + 1500, "dialog 7 click 108");
        d.EvCommand(THVDialog::kFocusStart);
        // Both windows are read right after focus mode returns, before the dialog is cancelled.
        dialog_max = d.GetDlgItemText(THVDialog::kMaxValue);
        if (TFocusAssistant* a = focus_assistant()) assistant_max = a->GetDlgItemText(TFocusAssistant::kMaxValue);
        d.EvCommand(THVDialog::kCancel);
    });
    window().SendCommand(CM_CAMERA);
    EXPECT_NE(dialog_max, "0");
    EXPECT_EQ(assistant_max, dialog_max);
    // Both windows show the global max_value as a decimal string.
    EXPECT_EQ(assistant_max, std::to_string(max_value));
}

TEST_F(Exposure, AutomaticDarkSubtractionRemovesTheHotPixels) {
    Start();
    // A dark frame: the same exposure with the sky covered.
    sim::CameraModel::Params covered;
    // Zero sky, no stars and no drift leave only bias and hot pixels; the star field is cleared as
    // well.
    covered.sky_e_per_px_s = 0;
    covered.star_count = 0;
    covered.drift_x_px_per_s = covered.drift_y_px_per_s = 0;
    bus.device().SetParams(covered);
    bus.device().star_field().Clear();
    // 20 s lets the hot pixels build enough charge to stand above 5000.
    TakePhoto([](platform::TDialog& d) { Range(d, THVDialog::kRangeSeconds, 20); });
    const auto& hot = bus.device().hot_pixels();
    ASSERT_FALSE(hot.empty());
    // The hot pixel's sensor coordinates are halved to index the 376-wide binned frame.
    const auto at = [](const sim::HotPixel& h) { return image_int[(h.y / 2) * 376 + h.x / 2]; };
    const unsigned short in_dark = at(hot[0]);
    EXPECT_GT(in_dark, 5000) << "the hot pixel shows in the dark frame";
    const std::string dark = root + "/dark.raw";
    // The dark frame is saved with SaveHVFile and named as the dark file for the next run.
    ASSERT_EQ(SaveHVFile(dark), 0);
    std::snprintf(DarkFileName, sizeof DarkFileName, "%s", dark.c_str());

    // The second run keeps the 20 s exposure and the covered sky, and ticks only dark removal.
    TakePhoto([](platform::TDialog& d) { d.EvCommand(THVDialog::kRemoveDark); });
    EXPECT_EQ(darkframe_remove, 1);
    // What is left is the shot noise of the hot pixel's charge, not the pixel.
    EXPECT_LT(at(hot[0]), in_dark / 10) << "the hot pixel is gone once the dark is subtracted";
    // The first history line records the subtraction.
    EXPECT_STREQ(process_info[0], "Dark Frame Subtracted");
}

TEST_F(Exposure, AutoSaveWritesNumberedFitsFilesStampedAtMidExposure) {
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // With TZ set to UTC, the calendar time stamped into the header is not shifted by the local
    // zone.
    Start();
    TakePhoto([](platform::TDialog& d) {
        Range(d, THVDialog::kRangeSeconds, 10);
        d.EvCommand(THVDialog::kAutoSave);
    });
    // The second run repeats the first run's settings, auto-save included.
    TakePhoto();
    for (unsigned n : {1u, 2u}) {
        const std::string file = platform::map_path("c:\\AUTOSAVE\\IMG" + std::to_string(n) + ".FIT");
        std::ifstream f(file, std::ios::binary);
        ASSERT_TRUE(f) << file;
        std::string header(2880, ' ');
        f.read(header.data(), 2880);
        const auto time_card = header.find("TIME-OBS= '");
        ASSERT_NE(time_card, std::string::npos);
        // The first exposure runs from 18:50:00 to 18:50:10 on the headless
        // calendar clock, so its middle is 18:50:05.
        if (n == 1) {
            EXPECT_EQ(header.substr(time_card + 11, 8), "18:50:05");
        }
        // 224640 bytes is 78 blocks of 2880 bytes, since a FITS file is made of whole blocks.
        EXPECT_EQ(std::filesystem::file_size(file), 224640u);
    }
    // auto_save_num holds the number of the last file written.
    EXPECT_EQ(auto_save_num, 2u);
}

// ---- The camera dialog on its own ----

class CameraDialog : public HeadlessApp {};

TEST_F(CameraDialog, RangeButtonsSetUnitLimitAndValue) {
    Start();
    THVDialog d;
    d.Create();
    struct Case {
        int id;
        char range;
        int max, value;
    };
    // Each button sets its range letter, its maximum and its own starting value; for example,
    // seconds is 's', up to 300, starting at 1.
    for (const Case c : {Case{THVDialog::kRangeThousandths, 'q', 1000, 5}, Case{THVDialog::kRangeHundredths, 'h', 500, 5},
                         Case{THVDialog::kRangeTenths, 't', 100, 1}, Case{THVDialog::kRangeSeconds, 's', 300, 1},
                         Case{THVDialog::kRangeMinutes, 'm', 90, 1}}) {
        d.SetDlgItemText(THVDialog::kExposureValue, "42");
        d.EvCommand(c.id);
        EXPECT_EQ(exp_range, c.range);
        EXPECT_EQ(max_exp, c.max);
        EXPECT_EQ(exp_value, c.value) << "the button's value wins over the typed one";
        EXPECT_EQ(d.GetDlgItemText(THVDialog::kExposureValue), std::to_string(c.value));
    }
}

TEST_F(CameraDialog, TypedValuesAndTheArrows) {
    Start();
    THVDialog d;
    d.Create();
    d.EvCommand(THVDialog::kRangeSeconds);   // seconds, max 300
    d.SetDlgItemText(THVDialog::kExposureValue, "300");
    d.EvCommand(THVDialog::kDelayBeforeExposure);   // any refresh
    EXPECT_EQ(exp_value, 1) << "a value equal to the maximum is not taken over";
    d.SetDlgItemText(THVDialog::kExposureValue, "299");
    d.EvCommand(THVDialog::kDelayBeforeExposure);
    EXPECT_EQ(exp_value, 299);
    // Each arrow click adds one and stops at the maximum, even though typing the maximum is
    // refused.
    d.EvScroll(THVDialog::kExposureScroll, platform::ScrollCode::LineDown, 0);
    EXPECT_EQ(exp_value, 300) << "the arrows reach the maximum";
    d.EvScroll(THVDialog::kExposureScroll, platform::ScrollCode::LineDown, 0);
    EXPECT_EQ(exp_value, 300);
    d.SetDlgItemText(THVDialog::kExposureValue, "0");
    // A value of 0 keeps the dialog open rather than starting a run.
    d.EvCommand(THVDialog::kTakePhoto);
    EXPECT_TRUE(d.IsOpen()) << "Take Photo with 0 keeps the dialog open";
}

TEST_F(CameraDialog, SeriesTicksAutoSaveButNotBack) {
    Start();
    THVDialog d;
    d.Create();
    // Ticking series also ticks auto-save. Unticking series clears series_exposure but leaves
    // auto-save ticked.
    d.EvCommand(THVDialog::kSeries);
    EXPECT_TRUE(d.IsDlgButtonChecked(THVDialog::kAutoSave));
    d.EvCommand(THVDialog::kSeries);
    EXPECT_EQ(series_exposure, 0);
    EXPECT_TRUE(d.IsDlgButtonChecked(THVDialog::kAutoSave));
}

TEST_F(CameraDialog, SelfGuideSwitchesProgressiveToInterlacedWithABeep) {
    Start();
    THVDialog d;
    d.Create();
    d.EvCommand(THVDialog::kModeProgressive);
    d.EvCommand(THVDialog::kRangeSeconds);
    d.SetDlgItemText(THVDialog::kExposureValue, "5");
    // The refresh takes over 5 s as the exposure.
    d.EvCommand(THVDialog::kDelayBeforeExposure);
    const int beeps = backend.Beeps();
    // With a 5 s progressive exposure, self-guiding switches to interlaced, checks that radio,
    // beeps once and remembers the exposure value.
    d.EvCommand(THVDialog::kSelfGuideNext);
    EXPECT_EQ(selfguiding, 1);
    EXPECT_EQ(highres_intl, 0);
    EXPECT_EQ(highres_nonintl, 1);
    EXPECT_TRUE(d.IsDlgButtonChecked(THVDialog::kModeInterlaced));
    EXPECT_EQ(backend.Beeps(), beeps + 1);
    EXPECT_EQ(switch_frame, 1);
    EXPECT_EQ(selfguiding_exp_value, 5);
}

TEST_F(CameraDialog, SelfGuideWithALongExposureOnlyBeeps) {
    Start();
    THVDialog d;
    d.Create();
    d.EvCommand(THVDialog::kRangeSeconds);
    d.SetDlgItemText(THVDialog::kExposureValue, "20");
    d.EvCommand(THVDialog::kDelayBeforeExposure);
    // At 20 s self-guiding stays off, and the single beep is all that happens.
    d.EvCommand(THVDialog::kSelfGuideNext);
    EXPECT_EQ(selfguiding, 0);
    EXPECT_EQ(backend.Beeps(), 1);
}

TEST_F(CameraDialog, FilterWheelWrapsAround) {
    Start();
    // This fixture installs no bus, so the test installs its own and collects the USB device info
    // before the dialog opens.
    platform::usb::SimBus bus;
    platform::install_camera_bus(&bus);
    CollectingUSBHidInfo();
    THVDialog d;
    d.Create();
    // First goes to filter 1. Going back from 1 wraps to Max_Filters, and going forward from there
    // wraps to 1, with the device following.
    d.EvCommand(THVDialog::kFilterFirst);
    EXPECT_EQ(Filterbox_Filter, 1);
    d.EvCommand(THVDialog::kFilterPrev);
    EXPECT_EQ(Filterbox_Filter, Max_Filters);
    d.EvCommand(THVDialog::kFilterNext);
    EXPECT_EQ(Filterbox_Filter, 1);
    EXPECT_EQ(bus.device().filter_position(), 1);
    d.EvCommand(THVDialog::kFilterNext);
    EXPECT_EQ(bus.device().filter_position(), 2);
    EXPECT_EQ(d.GetDlgItemText(THVDialog::kFilterNumber), "2");
    // The bus is local to this test, so the channel is released and the bus removed before it goes
    // out of scope.
    release_camera_channel();
    platform::install_camera_bus(nullptr);
}

TEST_F(CameraDialog, RunDescriptionAndHelp) {
    Start();
    THVDialog d;
    d.Create();
    // The mode text follows the image count and the continuous box. One image is Single Image and
    // more is Auto Merging; more with continuous is Series Imaging, and one with continuous is
    // Continuous Imaging.
    EXPECT_EQ(d.GetDlgItemText(THVDialog::kCameraMode), "Single Image");
    d.EvScroll(THVDialog::kImagesScroll, platform::ScrollCode::LineDown, 0);
    EXPECT_EQ(d.GetDlgItemText(THVDialog::kCameraMode), "Auto Merging");
    d.EvCommand(THVDialog::kContinuous);
    EXPECT_EQ(d.GetDlgItemText(THVDialog::kCameraMode), "Series Imaging");
    d.EvScroll(THVDialog::kImagesScroll, platform::ScrollCode::LineUp, 0);
    EXPECT_EQ(d.GetDlgItemText(THVDialog::kCameraMode), "Continuous Imaging");
    // No guider camera is reported here.
    EXPECT_EQ(d.GetDlgItemText(THVDialog::kGuiderCamera), "Guider Camera not detected");
    // Help raises a box captioned with the dialog's title.
    d.EvCommand(THVDialog::kHelp);
    EXPECT_NE(LastEvent("box").find("\"caption\":\"HVK_R4 - Control RZ Camera\""), std::string::npos);
}

}  // namespace

namespace {

TEST_F(Exposure, StoppingASeriesPutsItsExposureBackToTheFirstStep) {
    Start();
    // Steps of 1, 4 and 16 s: the key arrives during the third.
    backend.ScheduleLine(platform::now_ms() + 10000, "key esc");
    TakePhoto([](platform::TDialog& d) {
        Range(d, THVDialog::kRangeSeconds, 1);
        d.EvCommand(THVDialog::kSeries);
    });
    // After the stop the series flag is off, and both the run's exposure and the global exposure
    // are back to the first step's 1000 ms, before the 16 s step could finish.
    EXPECT_EQ(end_loop, 1);
    EXPECT_FALSE(run_control().series);
    EXPECT_EQ(run_control().ms, 1000);
    EXPECT_EQ(exposure, 1000);
    EXPECT_LT(platform::now_ms(), 16000u);
}

}  // namespace

namespace {

// Waits half a minute whenever the run hands over to it.
class HalfMinuteBetweenFrames : public RunMachine {
public:
    // Counts each hand-over and answers it with a 30 s wait.
    RunAction start() override {
        ++starts;
        return {RunAction::Kind::Wait, 30000};
    }
    // waited stays true only while every event comes back ok; the default action then hands back
    // to the run.
    RunAction next(const RunEvent& e) override {
        waited = waited && e.ok;
        return {};
    }
    int starts = 0;
    bool waited = true;
};

}  // namespace

TEST_F(Exposure, MachineBetweenFramesTakesOverAndTheRunGoesOnWithItsFrames) {
    Start();
    // One second per frame, two clicks to reach three frames, then Take Photo.
    const auto three_frames = [](platform::TDialog& d) {
        Range(d, THVDialog::kRangeSeconds, 1);
        for (int i = 0; i < 2; ++i) d.EvScroll(THVDialog::kImagesScroll, platform::ScrollCode::LineDown, 0);
        d.EvCommand(THVDialog::kTakePhoto);
    };
    // The exposures' captions from `since` until before `until`, in order.
    const auto exposures = [this](long since, long until) {
        std::vector<std::string> r;
        for (const auto& p : backend.Events("progress")) {
            if (Time(p) >= since && Time(p) < until && p.find("\"caption\":\"EXPOSURE UNDERWAY") != std::string::npos &&
                p.find("\"position\":0") != std::string::npos) {
                // The caption is cut from its key onward, dropping the time, so runs made at
                // different times compare equal.
                r.push_back(p.substr(p.find("\"caption\"")));
            }
        }
        return r;
    };
    backend.OnDialog(THVDialog::kResource, three_frames);
    const long t0 = static_cast<long>(platform::now_ms());
    // HV_Control runs the camera command directly with the same dialog handler; its length gives
    // the plain run's duration.
    HV_Control();
    const long plain = static_cast<long>(platform::now_ms()) - t0;

    HalfMinuteBetweenFrames detour;
    backend.OnDialog(THVDialog::kResource, three_frames);
    const long t1 = static_cast<long>(platform::now_ms());
    // The same three-frame run, with the detour handed over between frames.
    HV_Control_between(&detour);
    const long with = static_cast<long>(platform::now_ms()) - t1;

    EXPECT_EQ(detour.starts, 2) << "between the first and second, and the second and third frame";
    EXPECT_TRUE(detour.waited);
    const auto own = exposures(t0, t1);
    EXPECT_EQ(own.size(), 3u);
    // The window ends at t1 + with + 1, so it takes in the detoured run's exposures only.
    EXPECT_EQ(exposures(t1, t1 + with + 1), own);
    // The two half-minute waits, give or take the few milliseconds a run's
    // reads vary by.
    EXPECT_NEAR(with - plain, 60000, 500);
    EXPECT_EQ(run_control().left, 0);
}

TEST_F(Exposure, CountDownBeepsEachSecondBeforeTheFirstExposure) {
    Start();
    const long t0 = static_cast<long>(platform::now_ms());
    TakePhoto([](platform::TDialog& d) {
        // Ticks the count-down box before choosing 1 s; the count-down's length comes from
        // pause_secs.
        d.EvCommand(THVDialog::kDelayBeforeExposure);
        Range(d, THVDialog::kRangeSeconds, 1);
    });
    const int n = pause_secs;   // as the settings file has it
    // At least two seconds are needed to check the spacing between beeps.
    ASSERT_GE(n, 2);
    std::vector<std::string> captions;
    long exposed = -1;
    for (const auto& p : backend.Events("progress")) {
        const auto c = p.find("\"caption\":\"EXPOSURE DELAY");
        if (c != std::string::npos) {
            // Consecutive equal captions are merged into one. The substring runs from the caption
            // key to the quote that closes its text, searched for past the key's 11 characters.
            const std::string caption = p.substr(c, p.find('"', c + 11) - c);
            if (captions.empty() || caption != captions.back()) captions.push_back(caption);
        }
        // exposed is the time of the first EXPOSURE UNDERWAY event.
        if (exposed < 0 && p.find("EXPOSURE UNDERWAY") != std::string::npos) exposed = Time(p);
    }
    ASSERT_EQ(captions.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(captions.front(), "\"caption\":\"EXPOSURE DELAY (Left - " + std::to_string(n) + ")");
    EXPECT_EQ(captions.back(), "\"caption\":\"EXPOSURE DELAY (Left - 1)");
    const auto beeps = BeepsOfLastRun(t0).beeps;
    ASSERT_GE(beeps.size(), static_cast<std::size_t>(n));
    // The count-down beeps exactly 1000 ms apart on the virtual clock, and the exposure starts no
    // earlier than its nth beep.
    for (int i = 1; i < n; ++i) EXPECT_EQ(beeps[i] - beeps[i - 1], 1000) << i;
    EXPECT_GE(exposed, beeps[n - 1]) << "the exposure starts after the count-down";
    EXPECT_EQ(run_control().left, 0);
}
