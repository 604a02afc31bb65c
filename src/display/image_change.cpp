#include "display/image_change.h"

#include "calib/arithmetic.h"
#include "core/history.h"
#include "core/planes.h"
#include "core/state.h"
#include "display/display.h"

void refresh_display() { image_prepare(); }

void change_image(const char* history, const std::function<void(unsigned short* plane, unsigned short* undo)>& work) {
    const PlaneView shown = image;
    const PlaneView shown_undo = undo;
    image.fred3 = &image_int;
    undo.fred3 = &undo_int;
    if (!shown.fred3 || !shown_undo.fred3) return;
    undo_image(*shown.fred3, *shown_undo.fred3);
    work(*shown.fred3, *shown_undo.fred3);
    if (history) add_process_info(history);
    refresh_display();
}

void undo_restore_option() {
    if (image.fred3 && undo.fred3) restore_image(*image.fred3, *undo.fred3);
    image.fred3 = &image_int;
    undo.fred3 = &undo_int;
    refresh_display();
    remove_last_process_info();
}
