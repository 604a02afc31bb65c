// The driver's threads. libindi's event loop runs on the main thread and never
// waits for the camera: camera work runs on worker threads, and what they
// finish comes back to the event loop through a pipe it watches, so the loop
// sleeps in the kernel until there is something to do.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace hvk_indi {

// Runs functions on the event loop's thread, posted from any thread.
class MainQueue {
public:
    MainQueue();
    ~MainQueue();
    // Registers the pipe with libindi's event loop (call once, on the main thread).
    void Attach();
    void Post(std::function<void()> fn);
    // Runs everything posted so far (the event loop calls it when the pipe is readable).
    void Drain();

private:
    int fds_[2] = {-1, -1};
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

// One thread running jobs in the order they were queued.
class Worker {
public:
    Worker();
    ~Worker();
    void Queue(std::function<void()> job);
    // True while a job runs or waits.
    bool Busy();

private:
    void Run();
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// Times the guide pulses of the autoguider socket: each axis (north-south,
// east-west) holds its relay for its length; both may run at once. The relay
// byte sent is always the union of the axes' bits.
class PulseTimer {
public:
    using SetRelays = std::function<bool(std::uint8_t bits)>;
    using Done = std::function<void(int axis, bool ok)>;   // axis 0 north-south, 1 east-west
    PulseTimer(SetRelays set, Done done);
    ~PulseTimer();
    void Start(int axis, std::uint8_t bit, std::uint32_t ms);
    // Ends every pulse now and opens all relays.
    void StopAll();

private:
    void Run();
    SetRelays set_;
    Done done_;
    std::mutex mutex_;
    std::condition_variable cv_;
    struct Axis {
        std::uint8_t bit = 0;
        std::uint32_t ms = 0;
        bool pending = false;   // asked for, not yet switched on
        bool active = false;
        std::uint32_t end = 0;
    } axes_[2];
    bool stop_all_ = false;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace hvk_indi
