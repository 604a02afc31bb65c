// Guiding inside the exposure run, apart from the run's own steps.
#pragma once

// Plugs the run's information window into guiding's window hooks.
void install_guiding_hooks();

namespace run_guiding {

// The self-guiding information window ("Guiding Info"), also opened by
// main-camera guiding through guide_window_hooks.
void info_open();
void info_update();
void info_caption_update();
void info_close();
void show_guide_frame();

// One pass of an exposure's wait: a guider-camera step and a self-guiding
// step. True when guiding ends the exposure's wait (the guider failed, or
// self-guiding lost its star).
bool guiding_wait_pass();

// Whether guider guiding was started in this run, and whether self-guiding
// lost its star during the wait just ended.
extern bool guider_started;
extern bool selfguide_lost;

}  // namespace run_guiding
