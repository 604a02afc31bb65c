#include "guide/guiding_state.h"

int x1 = 0, y1_ = 0;
int x3 = 0, y3 = 0;
int got_guide_image = 0;
int guided_image = 0;
int first_selfguide = 1;
int switching = 0;
int guider_guiding_failed = 0;
int guider_guiding_standalone = 0;
int guider_picked_star = 0;
int guider_pick_xcent = 0, guider_pick_ycent = 0;
int got_guidercam = 0;

int guider_trained = 0;
int guider_use_trained = 0;
