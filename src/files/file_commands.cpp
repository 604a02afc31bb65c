#include "files/file_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "calib/arithmetic.h"
#include "calib/calibration.h"
#include "core/planes.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "display/display.h"
#include "display/image_change.h"
#include "display/mouse.h"
#include "files/auto_save.h"
#include "core/file_io.h"
#include "files/fits.h"
#include "files/fits_dialog.h"
#include "files/native_file.h"
#include "files/tiff.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "settings/settings.h"
#include "core/window.h"

char ComparisonFileName[50] = "";
int Filter_Index = 3;

namespace {

std::string g_folder;        // folder of the file chosen last
std::string g_open_name;     // the title opened last, as spelt on disk

platform::FileDialogSpec make_spec(bool save, const char* title, const char* filters, const char* ext) {
    platform::FileDialogSpec s;
    s.save = save;
    s.title = title;
    s.filters = parse_filters(filters);
    s.default_ext = ext;
    return s;
}

// Runs a dialog in the current folder; on OK notes the chosen file's folder.
bool run_dialog(platform::FileDialogSpec& spec, std::string& path) {
    spec.filter_index = Filter_Index;
    spec.initial_dir = current_folder();
    std::fill(std::begin(lastdir), std::end(lastdir), '\0');
    fits_copy_text(lastdir, sizeof lastdir, current_folder());
    if (!platform::file_dialog(spec, path) || path.empty()) return false;
    const std::string folder = file_folder(path);
    if (!folder.empty()) {
        std::error_code ec;
        const auto abs = std::filesystem::absolute(folder, ec);
        g_folder = ec ? folder : abs.string();
    }
    fits_copy_text(lastdir, sizeof lastdir, current_folder());
    return true;
}

int type_of_title(const std::string& title) { return title.find('~') != std::string::npos ? 1 : 3; }

// Stores a chosen path in a fixed field. A path the field cannot hold whole is
// refused with a box rather than kept cut, which would name another file.
bool record_path(char* field, std::size_t size, const std::string& path) {
    if (path.size() >= size) {
        platform::message_box("Sorry, the path of the chosen file is too long to be kept (at most " +
                                  std::to_string(size - 1) + " characters):\n" + path,
                              "HVK_R4", platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    fits_copy_text(field, size, path);
    return true;
}

void set_caption(const std::string& title) {
    SetCaption(upper_text(title).c_str());
}

}  // namespace

std::vector<platform::FileFilter> parse_filters(const char* list) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = list; *p; ++p) {
        if (*p == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    std::vector<platform::FileFilter> out;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) out.push_back({parts[i], parts[i + 1]});
    return out;
}

const std::string& current_folder() {
    if (g_folder.empty()) {
        std::error_code ec;
        g_folder = std::filesystem::current_path(ec).string();
    }
    return g_folder;
}

// ---- The delete dialog ----

namespace {
platform::DialogTemplate delete_template() {
    platform::DialogTemplate t;
    t.resource = TDeleteDialog::kResource;
    t.caption = "DELETE FILE DIALOG";
    t.width = 200;
    t.height = 70;
    t.controls.push_back({-1, platform::ControlKind::StaticText, "Delete this file?", {10, 8, 190, 18}});
    // The whole path is shown; it is what gets deleted.
    t.controls.push_back({TDeleteDialog::kPath, platform::ControlKind::ReadOnlyEdit, "", {10, 22, 190, 34}});
    t.controls.push_back({platform::IDOK, platform::ControlKind::DefaultButton, "OK", {40, 46, 90, 60}});
    t.controls.push_back({platform::IDCANCEL, platform::ControlKind::Button, "Cancel", {110, 46, 160, 60}});
    return t;
}
}  // namespace

TDeleteDialog::TDeleteDialog(const std::string& path) : TDialog(delete_template()), path_(path) {}

void TDeleteDialog::EvInitDialog() { SetDlgItemText(kPath, path_); }

// ---- The shared file-choosing routine ----

void Merge_Image(MergeMode mode) {
    static platform::FileDialogSpec spec = make_spec(false, "Open", kChooseFilters, "");
    spec.initial_name.clear();
    std::string path;
    if (!run_dialog(spec, path)) return;
    const std::string title = file_title(path);
    Filter_Index = spec.default_ext == "FIT" ? 2 : type_of_title(title);

    switch (mode) {
    case MergeMode::ChooseDark: record_path(DarkFileName, sizeof DarkFileName, path); return;
    case MergeMode::ChooseComparison: record_path(ComparisonFileName, sizeof ComparisonFileName, path); return;
    case MergeMode::ChooseFlat: record_path(FlatFileName, sizeof FlatFileName, path); return;
    case MergeMode::Delete: {
        // file_name keeps what its 14 characters can hold; the dialog shows and
        // deletes the whole path.
        fits_copy_text(file_name, sizeof file_name, path);
        TDeleteDialog dialog(path);
        if (dialog.Execute() == platform::IDOK) std::remove(platform::map_path(path).c_str());
        return;
    }
    case MergeMode::Subtract:
    case MergeMode::FlatField:
    case MergeMode::Average: break;
    }
    // Combining: the file goes into the work plane first, so a file that
    // cannot be read leaves the image, the undo plane and the history alone.
    if (LoadHVTempFile(path) == 1) return;
    show_wait_cursor();
    trial.fred3 = &trial_int;
    const char* line = mode == MergeMode::Average    ? nullptr
                       : mode == MergeMode::Subtract ? "Dark Frame Subtracted"
                                                     : "Flat Field Applied";
    // Combining works on the image plane itself, whatever plane is shown.
    change_image(PlaneView{.fred3 = &image_int}, undo, line, [mode](unsigned short* plane, unsigned short*) {
        if (mode == MergeMode::Average) {
            do_average_image(plane, trial_int);
        } else if (mode == MergeMode::Subtract) {
            do_subtract_image(plane, trial_int);
        } else {
            // The flat's level: the mean of rows 10 … 19, columns 5 … width2 − 1.
            double sum = 0;
            for (int y = 10; y < 20; ++y)
                for (int x = 5; x < width2; ++x) sum += trial_int[static_cast<long>(y) * width1 + x];
            const double avg = sum / (binned ? 3700 : 7460);
            progress = 10;
            std::snprintf(progress_caption, sizeof progress_caption, "%s", "FLAT FIELD PROGRESS");
            TProgressDialog window;
            window.Create();
            for (int row = (has_label_band(plane) ? 10 : 0) + 1; row < height1 - 1; ++row) {
                window.ProgressUpdate();
                do_flat_field(plane, trial_int, avg, row);
                ++progress;
            }
            window.Destroy();
        }
    });
    fits_copy_text(lastdir, 51, current_folder());
    restore_cursor();
}

// ---- Commands ----

namespace {
constinit FileOpenHooks file_open_hooks{};
}  // namespace

void take_file_open_hooks(FileOpenHooks hooks) { file_open_hooks = hooks; }

void CmFileOpen() {
    static platform::FileDialogSpec spec = make_spec(false, "Open", kOpenFilters, "");
    spec.initial_name = g_open_name;
    std::string path;
    if (!run_dialog(spec, path)) return;
    const std::string title = file_title(path);
    Filter_Index = type_of_title(title);
    fits_copy_text(lastfile, sizeof lastfile, upper_text(title));
    g_open_name = title;

    if (file_open_hooks.before_load) file_open_hooks.before_load();
    if (LoadHVFile(path) != 0) return;
    set_caption(title);
    if (file_open_hooks.after_load) file_open_hooks.after_load();
}

namespace {

// The file formats CmFileSave and its variants write.
enum class SaveFormat { Native, Tif, Fits };

void save_as(SaveFormat format) {
    static platform::FileDialogSpec native = make_spec(true, "Save As", kSaveFilters, "");
    static platform::FileDialogSpec tif = make_spec(true, "Save As", kTifFilters, "TIF");
    static platform::FileDialogSpec fits = make_spec(true, "Save As", kFitsFilters, "FIT");
    platform::FileDialogSpec& spec = format == SaveFormat::Tif ? tif : format == SaveFormat::Fits ? fits : native;
    // The filter shows the pattern; the name starts empty.
    spec.initial_name.clear();
    std::string path;
    if (!run_dialog(spec, path)) return;
    const std::string title = file_title(path);
    Filter_Index = format == SaveFormat::Fits ? 2 : type_of_title(title);

    int result = 0;
    if (format == SaveFormat::Tif) {
        show_wait_cursor();
        result = SaveTifFile(path, *image.fred3);
        restore_cursor();
        if (result == 1) file_messages(22);
    } else if (format == SaveFormat::Fits) {
        show_wait_cursor();
        result = SaveFITSFile(path, *image.fred3, FITS_Obj, FITS_Obs, FITS_Date, FITS_Tel, FITS_Ins, FITS_Com,
                              FITS_His, eightbit);
        restore_cursor();
        if (result == 1) file_messages(22);
    } else {
        result = SaveHVFile(path);
    }
    if (result == 0) set_caption(title);
}

}  // namespace

void CmFileSave() { save_as(SaveFormat::Native); }

void CmTifSave() { save_as(SaveFormat::Tif); }

void CmFITSSave() {
    eightbit = 0;
    // An image without a full date or without a time gets both, as an
    // auto-saved file does (mid-exposure, or now before any exposure); the
    // dialog shows them and the user may change them.
    if (std::strlen(FITS_Date) < 10 || FITS_Time[0] == '\0') {
        stamp_observation_time(end_exp != 0 ? mid_exposure() : platform::calendar_now());
    }
    TFITSDialog dialog;
    if (dialog.Execute() != TFITSDialog::kContinue) return;
    save_as(SaveFormat::Fits);
}

void CmSaveAsFits() {
    if (auto_save(*image.fred3) == 1) file_messages(49);
}

void CmFileDelete() { Merge_Image(MergeMode::Delete); }

void CmDarkFile() { Merge_Image(MergeMode::ChooseDark); }

void CmFlatField() { Merge_Image(MergeMode::ChooseFlat); }

void CmEditFITSText() {
    if (LoadINIFile(ini_file) != 0) {
        messages(42);
        SaveINIFile(ini_file);
    }
    eightbit = 0;
    TFITSDialog dialog;
    if (dialog.Execute() != TFITSDialog::kContinue) return;
    if (SaveINIFile(ini_file) != 0) file_messages(24);
}

void CmViewFITSText() {
    TFITSDialog dialog;
    dialog.Execute();
}

// Printing goes through the platform, which prints the display bitmap that the
// display refresh writes after every change: what is printed is what is shown.
void CmPrintSetup() { platform::backend().PrintSetup(); }

void CmPrint() { platform::backend().Print(platform::map_path(kDisplayFile)); }

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    ComparisonFileName, Filter_Index, g_open_name, g_folder};
}  // namespace
