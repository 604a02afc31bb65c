// The File menu's file commands, the open, save and choose dialogs they run,
// the shared file-choosing routine and the delete dialog.
#pragma once
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/types.h"

// ---- The user's file choices ----
extern char ComparisonFileName[50];  // user's choice: full path of the comparison file chosen last, at most 49 characters ("")
extern int Filter_Index;             // user's choice: file type preselected in the next file dialog: 1 native, 2 FITS, 3 all (3)

// The filter lists of the dialogs, as the system writes them ("name|pattern|…|").
// The platform matches patterns in either case; FITS files are also taken
// under their longer extension.
inline constexpr char kOpenFilters[] = "Halvorn (~*.)|~*.*|FITS files|*.FIT;*.FITS|All Files|*.*|";
inline constexpr char kSaveFilters[] = "Halvorn (~*.)|~*.*|FITs files|*.FIT;*.FITS|All Files(*.*)|*.*|";
inline constexpr char kTifFilters[] = "Tiff file (*.TIF)|*.TIF|All Files(*.*)|*.*|";
inline constexpr char kFitsFilters[] = "FITS file (*.FIT)|*.FIT;*.FITS|All Files(*.*)|*.*|";
inline constexpr char kChooseFilters[] = "Halvorn (~*.)|~*.*|FITS files|*.FIT;*.FITS|All Files(*.*)|*.*|";

// Splits a "name|pattern|name|pattern|" list into the platform's filters.
std::vector<platform::FileFilter> parse_filters(const char* list);

// The folder the next file dialog opens in: the folder of the file chosen last
// (at first the program's working folder).
const std::string& current_folder();

// What the shared file-choosing routine does with the file chosen.
enum class MergeMode {
    Subtract,          // subtract it from the image as a dark frame
    FlatField,         // flat-field the image with it
    Average,           // average it with the image
    ChooseDark,        // record its path as the dark frame (DarkFileName)
    ChooseFlat,        // record its path as the flat field (FlatFileName)
    ChooseComparison,  // record its path as the comparison file (ComparisonFileName)
    Delete,            // offer it for deletion
};

// The shared file-choosing routine: runs the choose dialog and, by `mode`,
// records the path as the dark frame, flat field or comparison file, offers
// the file for deletion, or loads it into the work plane and combines it with
// the image (with the undo copy, the history line and the refresh).
void Merge_Image(MergeMode mode);

// The File menu's commands.
// A tool whose state spans File → Open (merging) hands these over: one runs just
// before the file is loaded, while the old picture is still shown, the other
// after a successful load.
struct FileOpenHooks {
    void (*before_load)() = nullptr;
    void (*after_load)() = nullptr;
};
void take_file_open_hooks(FileOpenHooks hooks);
void CmFileOpen();
void CmFileSave();
void CmTifSave();
void CmFITSSave();
void CmSaveAsFits();
void CmFileDelete();
void CmDarkFile();
void CmFlatField();
void CmEditFITSText();
void CmViewFITSText();
void CmPrintSetup();
void CmPrint();

// "DELETE FILE DIALOG": asks whether to delete the file whose whole path it shows.
class TDeleteDialog : public platform::TDialog {
public:
    explicit TDeleteDialog(const std::string& path);
    void EvInitDialog() override;
    static constexpr int kResource = 9;
    static constexpr int kPath = 101;

private:
    std::string path_;
};
