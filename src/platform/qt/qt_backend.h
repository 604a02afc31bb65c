// The Qt 6 Widgets implementation of the platform layer: its one public entry point.
// This header includes no Qt header, so the program's main() can use it freely.
#pragma once
#include <memory>

#include "platform/backend.h"

namespace platform::qt {

// Creates the QApplication (kept alive by the returned backend) and the Qt
// backend. argc and argv must outlive the backend, as QApplication requires.
std::unique_ptr<platform::Backend> make_backend(int& argc, char** argv);

}  // namespace platform::qt
