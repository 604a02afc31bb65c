/*
 * Implements the driver's platform backend. The clock reads CLOCK_MONOTONIC in milliseconds cut to
 * 32 bits, and sleeps block only the calling thread. Each message box becomes one line, queued
 * under a mutex until TakeMessages drains it.
 */
#include "indi/driver_platform.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace hvk_indi {

std::uint32_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The sum is formed in 64 bits and then cut to 32, so the value wraps after about 49.7 days;
    // instants are compared by signed difference.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec / 1000000));
}

std::uint32_t DriverPlatform::Now() { return monotonic_ms(); }

void DriverPlatform::SleepUntil(std::uint32_t t) {
    // Sleeps in the kernel; only the thread that asked waits.
    for (;;) {
        // The signed difference survives the wrap: with t = 5 and now = 4294967290 it is 11 ms. A
        // past or equal deadline returns at once, and the loop checks again after each sleep.
        const auto left = static_cast<std::int32_t>(t - monotonic_ms());
        if (left <= 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
    }
}

std::int64_t DriverPlatform::CalendarNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

int DriverPlatform::MessageBox(const std::string& text, const std::string& caption, platform::Buttons buttons,
                               platform::Icon) {
    std::string line;
    for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // Only a caption that is neither empty nor "HVK_R4" is prefixed, as "caption: text".
    if (!caption.empty() && caption != "HVK_R4") line = caption + ": " + line;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(line);
    }
    // Yes/no boxes are answered yes, retry/cancel boxes cancel, and every other kind OK.
    switch (buttons) {
        case platform::Buttons::YesNo:
        case platform::Buttons::YesNoCancel: return platform::IDYES;
        case platform::Buttons::RetryCancel: return platform::IDCANCEL;
        default: return platform::IDOK;
    }
}

std::vector<std::string> DriverPlatform::TakeMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    // The swap hands over the whole list in one locked step and leaves it empty for the next
    // messages.
    out.swap(messages_);
    return out;
}

}  // namespace hvk_indi
