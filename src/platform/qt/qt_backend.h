// The Qt 6 Widgets implementation of the platform layer: its one public entry point.
// This header includes no Qt header, so the program's main() can use it freely.
#pragma once
#include <memory>

#include "platform/backend.h"

namespace platform::qt {

// Creates the QApplication (kept alive by the returned backend) and the Qt
// backend. argc and argv must outlive the backend, as QApplication requires.
std::unique_ptr<platform::Backend> make_backend(int& argc, char** argv);

// Whether a command is still at work below the event being handled: a pump
// of a long operation is running, or a modal loop above the main loop.
bool work_in_progress();

}  // namespace platform::qt
