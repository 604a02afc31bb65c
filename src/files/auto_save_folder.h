// The folder auto-saved files go to, a setting of its own: every FITS file
// written makes it, and auto-save names its files in it.
#pragma once

extern char auto_save_dir[100];   // folder auto-saved files go to (default "c:\AUTOSAVE")

// Makes the auto-save folder (and the folders above it) if it is missing;
// whether that works is left to the writes that follow.
void make_auto_save_folder();
