// Script mode's serial trace: a "serial" transcript line for every transfer on
// a camera serial port, with the port, the direction ("out" written by the
// program, "in" read back) and the bytes.
#pragma once

#include "platform/headless/headless_backend.h"

namespace platform::headless {

// Starts writing the serial lines to the backend's transcript; stop_serial_trace ends it.
void start_serial_trace(HeadlessBackend& backend);
void stop_serial_trace();

// Script mode's relay trace: a "relay" transcript line with the relay bits
// whenever they change (the first relay command always shows).
void start_relay_trace(HeadlessBackend& backend);
void stop_relay_trace();

}  // namespace platform::headless
