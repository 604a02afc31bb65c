/*
 * Defines the guiding state the header declares, each with its starting value; kDefaults lists
 * every one so reset_program_state() restores these values.
 */
#include "guide/guiding_state.h"

#include "core/state_reset.h"

int x1 = 0, y1_ = 0;
int x3 = 0, y3 = 0;
int got_guide_image = 0;
int guided_image = 0;
// The only variable here that starts at 1, so the first self-guiding after a reset (re)starts its
// frame.
int first_selfguide = 1;
int switching = 0;
int guider_guiding_failed = 0;
int guider_guiding_standalone = 0;
int guider_picked_star = 0;
int guider_pick_xcent = 0, guider_pick_ycent = 0;
int got_guidercam = 0;

int guider_trained = 0;
int guider_use_trained = 0;

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    first_selfguide, got_guide_image, got_guidercam, guided_image, guider_guiding_failed,
    guider_guiding_standalone, guider_pick_xcent, guider_pick_ycent, guider_picked_star,
    guider_trained, guider_use_trained, switching, x1, x3, y1_, y3};
}  // namespace
