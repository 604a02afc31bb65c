// "Night Vision (Red)": the whole program red on black, every picture drawn in
// reds (the colours of the palette in force, false colour and stretches
// included, mapped to red by their grey level, as the platform draws them; the
// display files keep their own colours). Kept across runs in the desktop
// preferences file.
#pragma once
#include "platform/main_view.h"

// Takes the remembered switch from the desktop preferences (at start-up).
void load_night_vision();
void CmNightVision();
platform::CommandState CeNightVision();
