// Night vision: the whole program red on black, so that the observer's eyes
// stay adapted to the dark. The platform keeps the switch and tells its
// back end, which recolours the windows; the system maps the picture's colours
// through night_red.
#pragma once
#include "platform/types.h"

namespace platform {

bool night_vision();
// Remembers the switch and tells the installed back end.
void set_night_vision(bool on);
// The red of a colour's grey level: (r + g + b) / 3 as red, no green or blue.
Color night_red(Color c);

}  // namespace platform
