// Where the program's fixed files live on this host.
#pragma once
#include <string>

namespace platform {

// The data folder: $HVK_R4_ROOT, else $XDG_DATA_HOME/hvk_r4, else ~/.local/share/hvk_r4.
std::string data_root();

// Maps a fixed drive-C path such as "c:\autosave\HVK_r4.INI" into the data
// folder. Folder names are folded to lower case (so "AUTOSAVE" and "autosave"
// are one folder); the file name keeps its case. Anything that is not a drive
// path is returned unchanged: paths the user chooses are host paths as given.
std::string map_path(const std::string& path);

// Maps a fixed drive-C folder such as "c:\AUTOSAVE" the same way, every part
// being a folder name: map_folder("c:\Images") and the folder part of
// map_path("c:\Images\IMG1.FIT") are one folder.
std::string map_folder(const std::string& path);

// True for "c:\..." style paths.
bool is_drive_path(const std::string& path);

// Makes the data folder when missing and tries a file in it: empty when the
// program can keep its files there, else the reason ("/x/hvk_r4: Permission
// denied").
std::string data_folder_failure();

// Creates the folder (and its parents). Returns false when it cannot.
bool make_dirs(const std::string& dir);

}  // namespace platform
