// Watching the camera interface's serial ports and relays: whoever wants to see the bytes
// the program writes to and reads from them (script mode's --trace serial)
// installs a watcher; the camera's serial commands report every transfer.
#pragma once
#include <cstddef>
#include <functional>

namespace platform {

// out: written by the program; otherwise read back from the port.
using SerialWatcher = std::function<void(int port, bool out, const unsigned char* data, std::size_t n)>;

// Installs the watcher (an empty one removes it).
void watch_serial(SerialWatcher watcher);
// Reports one transfer to the watcher, if any.
void note_serial(int port, bool out, const unsigned char* data, std::size_t n);

// The relays of the autoguider socket, likewise (script mode's --trace relay):
// every relay command reports the relay bits it sends.
using RelayWatcher = std::function<void(int bits)>;
void watch_relays(RelayWatcher watcher);
void note_relays(int bits);

}  // namespace platform
