/*
 * Supplies the file-handling part of the command table: the File menu's open, save, export,
 * delete, dark and flat frame, print and FITS-text commands, plus one View entry for the current
 * image's FITS details. Each row ties a command id to its menu, a label and a handler, with the
 * handler's name as text.
 */
#include "files/files_commands.h"

#include "files/file_commands.h"

namespace {
}  // namespace

CommandSlice files_command_slice() {
    // The second list binds Ctrl+Q, Ctrl+S and Ctrl+O to the same ids whose labels show those keys
    // after the tab.
    return {{
        {CM_FILEOPEN, MenuId::File, 0, "&Open...\tCTL+O", false, CmFileOpen, nullptr, "CmFileOpen",
         "Get an image from Disk"},
        {CM_FILESAVE, MenuId::File, 10, "&Save...\tCTL+S", false, CmFileSave, nullptr, "CmFileSave",
         "Save Image in Raw data format"},
        {CM_TIFSAVE, MenuId::File, 20, "Save as &Tiff file...", false, CmTifSave, nullptr, "CmTifSave",
         ""},
        {CM_FITSSAVE, MenuId::File, 30, "S&ave as FITS file...", false, CmFITSSave, nullptr, "CmFITSSave",
         "Save Image as a FITs file"},
        {CM_QUICKSAVE, MenuId::File, 40, "&Quick Save as FITS...\tCtl+Q ", true, CmSaveAsFits, nullptr, "CmSaveAsFits",
         ""},
        {CM_FILEDELETE, MenuId::File, 50, "&Delete File...", false, CmFileDelete, nullptr, "CmFileDelete",
         ""},
        {CM_EDITFITSTEXT, MenuId::File, 60, "&Load/Edit AutoSave FITS text", false, CmEditFITSText, nullptr, "CmEditFITSText",
         ""},
        {CM_DARKFILE, MenuId::File, 70, "Select Dark &Frame...", false, CmDarkFile, nullptr, "CmDarkFile",
         "Select a file to be used as a dark frame for automatic processing"},
        {CM_FLATFILE, MenuId::File, 80, "Select Auto-Flat File...", false, CmFlatField, nullptr, "CmFlatField",
         "Select a Flatfield frame to be used for automatic processing"},
        {CM_PRINTSETUP, MenuId::File, 190, "P&rint setup...", false, CmPrintSetup, nullptr, "CmPrintSetup",
         ""},
        {CM_PRINT, MenuId::File, 200, "&Print...", true, CmPrint, nullptr, "CmPrint",
         ""},
        {CM_VIEWFITSTEXT, MenuId::View, 360, "&Show/Edit Current Image FITS details", false, CmViewFITSText, nullptr, "CmViewFITSText",
         ""},
    }, {{ctrl_key('Q'), CM_QUICKSAVE}, {ctrl_key('S'), CM_FILESAVE}, {ctrl_key('O'), CM_FILEOPEN}}};
}
