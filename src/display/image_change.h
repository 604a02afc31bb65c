// The one way a command changes the image: the undo copy, the work, the history
// line, the display refresh. Every filter, stretch, merge and label goes
// through change_image, so none can forget a step.
#pragma once
#include <functional>

// Rebuilds everything shown from the image plane: the display values, the
// display file and the window's picture.
void refresh_display();

// Changes the shown image: the shown undo plane becomes a copy of the shown
// image plane, `work` runs on (image, undo), `history` (when not null) is added
// to the processing history, and the display is refreshed. image and undo are
// left bound to their own planes.
void change_image(const char* history, const std::function<void(unsigned short* plane, unsigned short* undo)>& work);

// "&Undo Last Filter": the image plane gets the undo plane back, the last
// history line goes and the display is refreshed.
void undo_restore_option();
