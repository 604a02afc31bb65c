/*
 * Runs venetian_pass on the shown image through change_image, with the history name "Vertical
 * Smoothing Filter".
 */
#include "process/vertical_smoothing.h"

#include "camera/vertical_smoothing.h"
#include "display/image_change.h"

void venetian_enhance() { change_image("Vertical Smoothing Filter", venetian_pass); }
