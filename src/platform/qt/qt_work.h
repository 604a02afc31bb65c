// What the desktop's windows may ask of the Qt backend that runs them.
#pragma once

namespace platform::qt {

// Whether a command is still at work below the event being handled: a pump
// of a long operation is running, or a modal loop above the main loop.
bool work_in_progress();

}  // namespace platform::qt
