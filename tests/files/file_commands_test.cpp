// The File menu as the observer uses it: the file dialogs and what they
// remember, the FITS details dialog, delete, the file choices, printing.
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/command_ids.h"
#include "core/messages.h"
#include "core/state.h"
#include "files/auto_save.h"
#include "files/file_commands.h"
#include "files/fits.h"
#include "files/fits_dialog.h"
#include "file_test_support.h"
#include "platform/paths.h"
#include "settings/settings.h"

namespace {

using namespace files_test;
using FileCommands = FilesTest;
using platform::ScrollCode;

std::string card(const Bytes& b, int n) { return std::string(b.begin() + 80 * (n - 1), b.begin() + 80 * n); }

TEST_F(FileCommands, OpenRemembersTheTypeAndNameAndCaptionsTheImage) {
    Start();
    // A 376 × 290 raw file from seed 1 and a FITS file from seed 2 let the pixel check tell which
    // file was loaded.
    write_bytes(Path("~m42"), raw_bytes(376, 290, 1));
    set_geometry(true);
    fill_plane(*image.fred3, 2);
    ASSERT_EQ(SaveFITSFile(Path("m42.fit"), *image.fred3, "", "", "", "", "", "", "", 0), 0);

    // Scripted answers are taken in order by the next file dialogs: the first open gets ~m42, the
    // second m42.fit, and the third is cancelled.
    Script("file " + Path("~m42") + "\nfile " + Path("m42.fit") + "\nfile cancel\n");
    EXPECT_EQ(Filter_Index, 3);
    window().SendCommand(CM_FILEOPEN);
    // The filter index follows the kind of file opened: 1 after the raw file here, and 3 after the
    // FITS file below.
    EXPECT_EQ(Filter_Index, 1);
    // lastfile keeps the bare name, upper-cased, so ~m42 becomes ~M42, and the caption shows the
    // same form.
    EXPECT_STREQ(lastfile, "~M42");
    EXPECT_EQ(app->View()->Caption(), "HVK_r4_USB - ~M42");
    EXPECT_NE(LastEvent("file-dialog").find("\"save\":false"), std::string::npos);

    window().SendCommand(CM_FILEOPEN);
    EXPECT_EQ(Filter_Index, 3);
    EXPECT_STREQ(lastfile, "M42.FIT");
    EXPECT_EQ(app->View()->Caption(), "HVK_r4_USB - M42.FIT");
    // Every sample must match seed 2, the pattern saved into m42.fit, not seed 1 of the raw file.
    // lastdir keeps the folder the file came from.
    for (long i = 0; i < 376L * 290; ++i) ASSERT_EQ(image_int[i], sample_at(i, 2));
    EXPECT_EQ(std::string(lastdir), dir.string());

    window().SendCommand(CM_FILEOPEN);   // cancelled
    EXPECT_EQ(Filter_Index, 3);
    EXPECT_EQ(app->View()->Caption(), "HVK_r4_USB - M42.FIT");
}

TEST_F(FileCommands, FailedOpenKeepsTheCaptionOfTheShownImage) {
    Start();
    // 218081 bytes is one more than a 376 × 290 raw file of two-byte samples (218080), so the file
    // is neither raw nor FITS and the open is refused.
    write_bytes(Path("odd.raw"), Bytes(218081, 0));
    Script("file " + Path("odd.raw") + "\n");
    window().SendCommand(CM_FILEOPEN);
    EXPECT_TRUE(ShowedBox("You didn't choose an RZ or a suitable FITS File"));
    // With no image shown before, the caption stays at (Untitled).
    EXPECT_EQ(app->View()->Caption(), "HVK_r4_USB - (Untitled)");
}

TEST_F(FileCommands, FitsSaveStartsAsSixteenBitAndDatesTheImage) {
    Start();
    // eightbit 1 with an empty date and time shows that the save switches to 16 bits and fills the
    // stamp from the exposure.
    eightbit = 1;
    FITS_Date[0] = '\0';
    FITS_Time[0] = '\0';
    FITS_Diff = -1;
    start_exp = 1742590800;   // a 31-second exposure
    end_exp = start_exp + 31;
    // Button 1 of the details dialog lets the save go on. The file dialog is then given out, with
    // no extension.
    Script("dialog 14 click 1\nfile " + Path("out") + "\n");
    window().SendCommand(CM_FITSSAVE);
    EXPECT_EQ(eightbit, 0);
    const Bytes b = read_bytes(Path("out.FIT"));
    ASSERT_EQ(b.size(), 224640u) << "the default extension is added";
    // The date and time of mid-exposure in UT, as an auto-saved file has them.
    ASSERT_EQ(auto_save(*image.fred3), 0);
    // auto_save_path gives the DOS-style name, and platform::map_path turns it into the host path
    // the file is read from.
    const Bytes stamped = read_bytes(platform::map_path(auto_save_path(auto_save_num)));
    EXPECT_EQ(card(b, 11), card(stamped, 11));
    EXPECT_EQ(card(b, 12), card(stamped, 12));
    // In TIME-OBS= 'hh:mm:ss', index 13 is the first colon and index 19 the closing quote, so the
    // time has exactly eight characters.
    EXPECT_EQ(card(b, 12)[13], ':');
    EXPECT_EQ(card(b, 12)[19], '\'');
    // A FITS save leaves the filter index at 2 and captions the picture with the upper-cased name.
    EXPECT_EQ(Filter_Index, 2);
    EXPECT_EQ(app->View()->Caption(), "HVK_r4_USB - OUT.FIT");

    // A date of ten or more characters stays as typed; Abort saves nothing.
    std::strcpy(FITS_Date, "1999-12-31");
    // The index is set to 1 first, so an unchanged index shows that Abort skipped the file dialog;
    // only the first save's file dialog was ever shown.
    Filter_Index = 1;
    Script("dialog 14 click 2\n");
    window().SendCommand(CM_FITSSAVE);
    EXPECT_STREQ(FITS_Date, "1999-12-31");
    EXPECT_EQ(Filter_Index, 1);
    EXPECT_EQ(backend.Events("file-dialog").size(), 1u);
}

TEST_F(FileCommands, OpeningARawFileLeavesEmptyTextsForTheNextFitsSave) {
    Start();
    // These texts are set before the raw file is opened. The save that follows writes OBJECT,
    // TELESCOP and OBSERVER empty, and INSTRUME as Halvorn CCD rather than the text set here.
    std::strcpy(FITS_Obj, "M13");
    std::strcpy(FITS_Tel, "C8");
    std::strcpy(FITS_Ins, "Other camera");
    write_bytes(Path("~raw"), raw_bytes(376, 290));
    Script("file " + Path("~raw") + "\ndialog 14 click 1\nfile " + Path("plain.FIT") + "\n");
    window().SendCommand(CM_FILEOPEN);
    window().SendCommand(CM_FITSSAVE);
    const Bytes b = read_bytes(Path("plain.FIT"));
    ASSERT_EQ(b.size(), 224640u);
    EXPECT_EQ(card(b, 6).substr(0, 13), "OBJECT  = '' ");
    EXPECT_EQ(card(b, 7).substr(0, 13), "TELESCOP= '' ");
    EXPECT_EQ(card(b, 9).substr(0, 13), "OBSERVER= '' ");
    EXPECT_EQ(card(b, 8).substr(0, 24), "INSTRUME= 'Halvorn CCD' ");
}

TEST_F(FileCommands, SaveDialogsOfferTheirFiltersAndCancelWritesNothing) {
    Start();
    // parse_filters splits a filter list into name and pattern pairs. The TIF list has two, the
    // open list names All Files third, and the choose list matches ~*.*.
    const auto tif = parse_filters(kTifFilters);
    ASSERT_EQ(tif.size(), 2u);
    EXPECT_EQ(tif[0].name, "Tiff file (*.TIF)");
    EXPECT_EQ(tif[0].patterns, "*.TIF");
    EXPECT_EQ(parse_filters(kOpenFilters)[2].name, "All Files");
    EXPECT_EQ(parse_filters(kChooseFilters)[0].patterns, "~*.*");

    Filter_Index = 2;
    // Four answers, in order: cancel the native save, cancel the TIF save, then pic for a TIF save
    // and ~native for a native save.
    Script("file cancel\nfile cancel\nfile " + Path("pic") + "\nfile " + Path("~native") + "\n");
    window().SendCommand(CM_FILESAVE);
    window().SendCommand(CM_TIFSAVE);
    EXPECT_EQ(Filter_Index, 2);
    EXPECT_FALSE(fs::exists(Path("pic.TIF")));
    // Neither cancelled dialog wrote a file under any name.
    EXPECT_FALSE(fs::exists(Path("pic")));
    window().SendCommand(CM_TIFSAVE);
    // pic gains .TIF and the filter index becomes 3. The native save adds no extension, writes
    // 218080 bytes (376 × 290 two-byte samples) and sets the index to 1.
    EXPECT_EQ(read_bytes(Path("pic.TIF")).size(), 109286u);
    EXPECT_EQ(Filter_Index, 3);
    window().SendCommand(CM_FILESAVE);
    EXPECT_EQ(read_bytes(Path("~native")).size(), 218080u);
    EXPECT_EQ(Filter_Index, 1);
}

// A save that fails keeps its message and names the file and the reason the
// system gave; a file the user may not change is not replaced.
TEST_F(FileCommands, FailedSavesNameTheFileAndTheReason) {
    Start();
    // A read-only file holding "old" and a path inside a folder that does not exist give the two
    // system reasons checked below.
    const std::string read_only = Path("ro.FIT");
    write_bytes(read_only, Bytes{'o', 'l', 'd'});
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string missing = Path("no folder") + "/M31.FIT";
    struct Case {
        int command;
        const char* script;   // the dialogs before the file dialog
        std::string path;
        const char* text, *reason;
    };
    const Case cases[] = {
        {CM_FITSSAVE, "dialog 14 click 1\n", missing, "Unable to create file, check disk space", "No such file or directory"},
        {CM_FITSSAVE, "dialog 14 click 1\n", read_only, "Unable to create file, check disk space", "Permission denied"},
        {CM_TIFSAVE, "", Path("no folder") + "/M31.TIF", "Unable to create file, check disk space", "No such file or directory"},
        {CM_FILESAVE, "", Path("no folder") + "/~M31", "Failed to Save RZ File", "No such file or directory"},
        {CM_FILESAVE, "", read_only, "Failed to Save RZ File", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case's dialogs run before its file dialog, so the FITS saves pass the details
        // dialog first.
        Script(std::string(c.script) + "file " + c.path + "\n");
        window().SendCommand(c.command);
        // On failure, the last box shown is printed.
        EXPECT_TRUE(ShowedBoxWithReason(c.text, c.path, c.reason)) << (Boxes().empty() ? "" : Boxes().back());
    }
    // The read-only file keeps both its bytes and its permission bits, so no save replaced it or
    // changed its mode.
    EXPECT_EQ(read_bytes(read_only), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(fs::status(read_only).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// The dialogs' patterns match names in either case, FITS files under both
// extensions; a save dialog shows its pattern as the filter and no name.
TEST_F(FileCommands, FiltersMatchAnyCaseAndSaveDialogsStartWithoutAName) {
    // The five files exist before the chdir and Start, so the open dialog in this folder lists
    // them.
    for (const char* name : {"m31.fit", "M42.FIT", "x.fits", "~raw", "notes.txt"}) write_bytes(Path(name), Bytes{1});
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    Start();
    Filter_Index = 2;   // FITS files
    // Answers: cancel the open, continue the details dialog, then cancel the file dialogs of the
    // FITS save and the TIF save.
    Script("file cancel\ndialog 14 click 1\nfile cancel\nfile cancel\n");
    window().SendCommand(CM_FILEOPEN);
    const std::string open = LastEvent("file-dialog");
    EXPECT_NE(open.find("\"filter\":\"*.FIT;*.FITS\""), std::string::npos) << open;
    // Only the three FITS names pass *.FIT;*.FITS, whatever their case, while ~raw and notes.txt
    // do not. The list runs in byte order, upper case first.
    EXPECT_NE(open.find("\"shown\":\"M42.FIT/m31.fit/x.fits\""), std::string::npos) << open;

    window().SendCommand(CM_FITSSAVE);
    window().SendCommand(CM_TIFSAVE);
    const auto dialogs = backend.Events("file-dialog");
    ASSERT_EQ(dialogs.size(), 3u);
    // Dialogs 1 and 2 are the two saves, each a save dialog with an empty name.
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_NE(dialogs[i].find("\"save\":true"), std::string::npos) << dialogs[i];
        EXPECT_NE(dialogs[i].find("\"name\":\"\""), std::string::npos) << dialogs[i];
    }
}

TEST_F(FileCommands, DeleteAsksAndDeletesOnlyOnOk) {
    Start();
    write_bytes(Path("~keep"), Bytes{1});
    write_bytes(Path("~gone"), Bytes{1});
    fill_plane(*image.fred3, 4);
    // First delete: choose ~keep, read control 101, then press 2 to refuse. Second delete: choose
    // ~gone, then press 1 to confirm.
    Script("file " + Path("~keep") + "\ndialog 9 read 101\ndialog 9 click 2\n" + "file " + Path("~gone") +
           "\ndialog 9 click 1\n");
    window().SendCommand(CM_FILEDELETE);
    EXPECT_TRUE(fs::exists(Path("~keep")));
    // The confirmation control shows the whole path of the chosen file.
    EXPECT_NE(LastEvent("control").find(Path("~keep")), std::string::npos) << "the whole path is shown";
    // file_name keeps only the first 14 characters of that path.
    EXPECT_EQ(std::string(file_name), Path("~keep").substr(0, 14));
    window().SendCommand(CM_FILEDELETE);
    EXPECT_FALSE(fs::exists(Path("~gone")));
    EXPECT_TRUE(Boxes().empty());
    // Delete shows no box, sets the filter index to 1 and leaves every image sample at its seed-4
    // value.
    EXPECT_EQ(Filter_Index, 1);
    for (long i = 0; i < 376L * 290; ++i) ASSERT_EQ(image_int[i], sample_at(i, 4));
}

TEST_F(FileCommands, DarkAndFlatChoicesRecordThePathOnly) {
    Start();
    const std::string dark = "/d/~dark30";
    const std::string flat = "/f/~flat";
    // A 67-character path, which the dark choice refuses with one box naming it, keeping the
    // earlier path.
    const std::string too_long = "/" + std::string(60, 'x') + "/~dark";
    Script("file " + dark + "\nfile " + flat + "\nfile " + too_long + "\nfile cancel\n");
    window().SendCommand(CM_DARKFILE);
    EXPECT_STREQ(DarkFileName, dark.c_str());
    window().SendCommand(CM_FLATFILE);
    EXPECT_STREQ(FlatFileName, flat.c_str());
    window().SendCommand(CM_DARKFILE);
    EXPECT_STREQ(DarkFileName, dark.c_str()) << "a path the field cannot hold is refused, not cut";
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find(too_long), std::string::npos);
    // The fourth answer cancels, and the flat choice keeps its earlier path.
    window().SendCommand(CM_FLATFILE);
    EXPECT_STREQ(FlatFileName, flat.c_str());
}

TEST_F(FileCommands, PrintAndPrintSetupGoThroughThePlatform) {
    Start();
    window().SendCommand(CM_PRINT);
    window().SendCommand(CM_PRINTSETUP);
    // Printing works from the picture's file at c:\hvk_r4.bmp, mapped to the host path. Print
    // setup gives one event, and neither command starts another program.
    EXPECT_NE(LastEvent("print").find(platform::map_path("c:\\hvk_r4.bmp")), std::string::npos);
    EXPECT_EQ(backend.Events("print-setup").size(), 1u);
    EXPECT_TRUE(backend.launched.empty()) << "no external program is started";
}

TEST_F(FileCommands, FitsDialogShowsEditsAndStoresOnContinueOnly) {
    Start();
    std::strcpy(FITS_Obj, "M31");
    FITS_Focallen = 80.0;
    FITS_Diff = 15;   // out of range: the dialog starts at 0
    backend.OnDialog(TFITSDialog::kResource, [](platform::TDialog& d) {
        EXPECT_EQ(d.Caption(), "FITS DETAILS");
        EXPECT_EQ(d.GetDlgItemText(TFITSDialog::kObject), "M31");
        // The focal length is shown in the six-decimal form of %f.
        EXPECT_EQ(d.GetDlgItemText(TFITSDialog::kFocalLen), "80.000000");
        EXPECT_EQ(d.GetDlgItemText(TFITSDialog::kInstrument), "Halvorn CCD");
        EXPECT_EQ(d.GetDlgItemText(TFITSDialog::kHourText), "0");
        EXPECT_EQ(d.GetScrollPos(TFITSDialog::kHourBar), 0);
        EXPECT_FALSE(d.IsDlgButtonChecked(TFITSDialog::kEightBit));
        // Oversized or odd entries, with what Continue stores: 80 o's are cut to 67, the date to
        // its first 11 characters and the history from 300 to 254. A line break becomes two
        // spaces, "12.5 seconds" reads as 12.5 and "nonsense" as 0.
        d.SetDlgItemText(TFITSDialog::kObject, std::string(80, 'o'));
        d.SetDlgItemText(TFITSDialog::kDate, "2025-03-21-extra");
        d.SetDlgItemText(TFITSDialog::kHistory, std::string(300, 'h'));
        d.SetDlgItemText(TFITSDialog::kComments, "line one\r\nline two");
        d.SetDlgItemText(TFITSDialog::kExposure, "12.5 seconds");
        d.SetDlgItemText(TFITSDialog::kAperture, "nonsense");
        // The hour bar runs from -11 to 11. Fourteen LineDown steps from 0 stop at 11, the thumb
        // drag is ignored, and one LineUp leaves 10 for FITS_Diff.
        for (int i = 0; i < 14; ++i) d.EvScroll(TFITSDialog::kHourBar, ScrollCode::LineDown, 0);
        d.EvScroll(TFITSDialog::kHourBar, ScrollCode::ThumbPosition, -5);   // dragging does nothing
        EXPECT_EQ(d.GetDlgItemText(TFITSDialog::kHourText), "11");
        EXPECT_EQ(d.GetScrollPos(TFITSDialog::kHourBar), 11);
        d.EvScroll(TFITSDialog::kHourBar, ScrollCode::LineUp, 0);
        // The check boxes change their globals at once: eightbit goes from 0 to 1 and FITS_SBIG to
        // 1.
        d.EvCommand(TFITSDialog::kEightBit);
        d.EvCommand(TFITSDialog::kUnsigned);
        EXPECT_EQ(eightbit, 1) << "the check boxes act at once";
        EXPECT_EQ(FITS_SBIG, 1);
        d.EvCommand(TFITSDialog::kContinue);
    });
    window().SendCommand(CM_VIEWFITSTEXT);
    EXPECT_EQ(std::string(FITS_Obj), std::string(67, 'o'));
    EXPECT_STREQ(FITS_Date, "2025-03-21-");
    EXPECT_EQ(std::string(FITS_His), std::string(254, 'h'));
    EXPECT_STREQ(FITS_Com, "line one  line two");
    EXPECT_DOUBLE_EQ(FITS_Exptime, 12.5);
    EXPECT_EQ(FITS_Aperture, 0.0);
    EXPECT_EQ(FITS_Diff, 10);

    // Abort: the texts and the hour stay; the check boxes already acted.
    backend.OnDialog(TFITSDialog::kResource, [](platform::TDialog& d) {
        EXPECT_EQ(d.GetDlgItemText(TFITSDialog::kHourText), "10");
        d.SetDlgItemText(TFITSDialog::kObject, "changed");
        // The LineUp to 9 and the eightbit click back to 0 both happen before Abort. Only the
        // click survives, so FITS_Diff stays 10 and eightbit ends at 0.
        d.EvScroll(TFITSDialog::kHourBar, ScrollCode::LineUp, 0);
        d.EvCommand(TFITSDialog::kEightBit);
        d.EvCommand(TFITSDialog::kAbort);
    });
    window().SendCommand(CM_VIEWFITSTEXT);
    EXPECT_EQ(std::string(FITS_Obj), std::string(67, 'o'));
    EXPECT_EQ(FITS_Diff, 10);
    EXPECT_EQ(eightbit, 0);
}

TEST_F(FileCommands, HourStopsAtBothEnds) {
    Start();
    // Starting at the lower end, -11: LineUp stays there, PageDown changes nothing, and one
    // LineDown gives -10.
    FITS_Diff = -11;
    backend.OnDialog(TFITSDialog::kResource, [](platform::TDialog& d) {
        d.EvScroll(TFITSDialog::kHourBar, ScrollCode::LineUp, 0);
        EXPECT_EQ(d.GetDlgItemText(TFITSDialog::kHourText), "-11");
        d.EvScroll(TFITSDialog::kHourBar, ScrollCode::PageDown, 0);
        EXPECT_EQ(d.GetDlgItemText(TFITSDialog::kHourText), "-11");
        d.EvScroll(TFITSDialog::kHourBar, ScrollCode::LineDown, 0);
        d.EvCommand(TFITSDialog::kContinue);
    });
    window().SendCommand(CM_VIEWFITSTEXT);
    EXPECT_EQ(FITS_Diff, -10);
}

TEST_F(FileCommands, EditAutoSaveTextsKeepsThemInTheSettingsFile) {
    Start();
    eightbit = 1;
    // Control 101 takes the object and 102 the observer; button 1 stores them and turns eightbit
    // off.
    Script("dialog 14 type 101 NGC 7000\ndialog 14 type 102 Observer B\ndialog 14 click 1\n");
    window().SendCommand(CM_EDITFITSTEXT);
    EXPECT_EQ(eightbit, 0);
    EXPECT_STREQ(FITS_Obj, "NGC 7000");
    // Overwriting FITS_Obj and reloading the settings file brings back NGC 7000, so the edit was
    // written there.
    std::strcpy(FITS_Obj, "forgotten");
    ASSERT_EQ(LoadINIFile(ini_file), 0);
    EXPECT_STREQ(FITS_Obj, "NGC 7000");
    EXPECT_STREQ(FITS_Obs, "Observer B");
}

TEST_F(FileCommands, CancelledCombiningChoiceChangesNothing) {
    Start();
    // process_info is cleared and the image is copied, so the cancelled choice can be shown to
    // leave both alone, with one file dialog and no box.
    std::memset(process_info, 0, sizeof process_info);
    const std::vector<unsigned short> before(image_int, image_int + kPlaneSamples);
    Script("file cancel\n");
    Merge_Image(MergeMode::FlatField);
    EXPECT_EQ(backend.Events("file-dialog").size(), 1u);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(std::vector<unsigned short>(image_int, image_int + kPlaneSamples), before);
    EXPECT_EQ(std::string(process_info[0]), "");
}

}  // namespace
