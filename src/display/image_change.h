// The one way a command changes the image: the undo copy, the work, the history
// line, the display refresh. Every filter, stretch, merge and label goes
// through change_image, so none can forget a step.
#pragma once
#include <functional>

#include "core/state.h"
#include "platform/main_view.h"

// Rebuilds everything shown from the image plane: the display values, the
// display file and the window's picture.
void refresh_display();

// Changes the shown image: the shown undo plane becomes a copy of the shown
// image plane, `work` runs on (image, undo), `history` (when not null) is added
// to the processing history, and the display is refreshed. image and undo are
// left bound to their own planes. The change can then be undone once; a
// caller that writes its history line itself (the stretches) does so right
// after, and that line goes with the change too.
void change_image(const char* history, const std::function<void(unsigned short* plane, unsigned short* undo)>& work);
// The same on the planes given, whatever image and undo designate (which are
// left bound to their own planes all the same).
void change_image(PlaneView shown, PlaneView shown_undo, const char* history,
                  const std::function<void(unsigned short* plane, unsigned short* undo)>& work);

// True while the picture shown is the one the last change left and that change
// has not been undone: there is an undo copy that belongs to this picture. A
// new exposure, an opened file or any other rewrite of the image plane since
// the change takes it away, as does Undo itself.
bool undo_available();

// "&Undo Last Filter": when an undo copy is available, the image plane gets it
// back, the history line the change wrote (if it wrote one) goes, and the
// display is refreshed. Otherwise nothing happens (the command is greyed).
void undo_restore_option();
platform::CommandState CeUndo();
