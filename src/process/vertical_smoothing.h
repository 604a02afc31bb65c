// The Filters menu's "Vertical Smoothing" command.
#pragma once

// Smooths the shown image (see venetian_pass), with its undo copy, the history
// line "Vertical Smoothing Filter" and the display refresh.
void venetian_enhance();
