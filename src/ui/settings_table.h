// The settings file's table: the rows of every owner (settings, core and
// camera; files; guide; scope), gathered here above all of them, the way the
// command slices are, and installed into the settings file.
#pragma once

// Gathers the rows once and installs them; safe to call again.
void install_program_settings_rows();
