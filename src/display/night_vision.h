// "Night Vision (Red)": the whole program red on black, the picture shown
// through a red palette (the colours of the palette in force, false colour and
// stretches included, mapped to red by their grey level). Kept across runs in
// the desktop preferences file.
#pragma once
#include "platform/main_view.h"

// Takes the remembered switch from the desktop preferences (at start-up).
void load_night_vision();
void CmNightVision();
platform::CommandState CeNightVision();
