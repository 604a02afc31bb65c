// The Filters menu commands of the main window.
#include "process/vertical_smoothing.h"
#include "ui/main_window.h"

void TNoct_rz4Window::venetian_enhance() { ::venetian_enhance(); }
