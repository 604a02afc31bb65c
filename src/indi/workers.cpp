/*
 * Three threading helpers for the driver. MainQueue carries functions from any thread to libindi's
 * event loop, using a nonblocking pipe only as a wake-up. Worker runs queued jobs one at a time on
 * its own thread. PulseTimer drives the autoguider relays for two axes from one thread. Each class
 * guards its state with one mutex, and none holds that lock while running a job, a posted function
 * or a relay callback, so those may post or queue again without deadlock.
 */
#include "indi/workers.h"

#include <fcntl.h>
#include <unistd.h>

#include <libindi/eventloop.h>

#include <chrono>

#include "indi/driver_platform.h"

namespace hvk_indi {

// ---- MainQueue ----

MainQueue::MainQueue() {
    // If the pipe cannot be made, both ends stay -1. Attach then registers nothing, and Post still
    // queues functions, but its write fails, so nothing wakes the loop to run them.
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
}

MainQueue::~MainQueue() {
    for (int fd : fds_)
        if (fd >= 0) close(fd);
}

void MainQueue::Attach() {
    if (fds_[0] < 0) return;
    // The lambda captures nothing, so it converts to the plain function pointer addCallback takes;
    // the queue itself travels as the void* argument.
    addCallback(fds_[0], [](int, void* self) { static_cast<MainQueue*>(self)->Drain(); }, this);
}

void MainQueue::Post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(fn));
    }
    // The function is queued before the byte is written, so a Drain woken by this byte always
    // finds it.
    const char one = 1;
    // A full pipe already wakes the loop; the byte is only a doorbell.
    [[maybe_unused]] const ssize_t n = write(fds_[1], &one, 1);
}

void MainQueue::Drain() {
    char buf[64];
    // The pipe is emptied first, reading until the nonblocking read fails, so one wake-up serves
    // any number of posts. A post that lands after this read leaves a fresh byte and causes one
    // extra, possibly empty, drain.
    while (read(fds_[0], buf, sizeof buf) > 0) {
    }
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) return;
            fn = std::move(queue_.front());
            queue_.pop_front();
        }
        // fn runs with the lock released, so it may Post again; such functions run in this same
        // drain, because the loop pops until the queue is empty.
        fn();
    }
}

// ---- Worker ----

Worker::Worker() : thread_([this] { Run(); }) {}

Worker::~Worker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
    // join returns only after Run has exited, and Run exits only once the queue is empty, so every
    // job queued before destruction still runs.
    thread_.join();
}

void Worker::Queue(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    cv_.notify_all();
}

// The answer can be stale as soon as the lock is released.
bool Worker::Busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return running_ || !jobs_.empty();
}

void Worker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        cv_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
        if (jobs_.empty()) return;   // quitting with nothing left to do
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // running_ is set in the same locked section as the pop, so Busy never sees an empty queue
        // with running_ false while a job is about to start.
        running_ = true;
        lock.unlock();
        job();
        lock.lock();
        running_ = false;
    }
}

// ---- PulseTimer ----

PulseTimer::PulseTimer(SetRelays set, Done done)
    : set_(std::move(set)), done_(std::move(done)), thread_([this] { Run(); }) {}

PulseTimer::~PulseTimer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

// axis indexes axes_ unchecked and must be 0 or 1. A second Start before Run picks up the first
// overwrites its bit and length, so only the last one takes effect.
void PulseTimer::Start(int axis, std::uint8_t bit, std::uint32_t ms) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Axis& a = axes_[axis];
        a.bit = bit;
        a.ms = ms;
        a.pending = true;
    }
    cv_.notify_all();
}

void PulseTimer::StopAll() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_all_ = true;
    }
    cv_.notify_all();
}

void PulseTimer::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::uint8_t sent = 0;
    for (;;) {
        const std::uint32_t now = monotonic_ms();
        bool changed = false;
        int finished[2] = {0, 0};   // 1 ended normally, 2 ended by a stop
        bool started[2] = {false, false};
        for (int i = 0; i < 2; ++i) {
            Axis& a = axes_[i];
            if (a.pending) {
                // A new pulse on a busy axis replaces the old one.
                a.pending = false;
                a.active = true;
                // This end is provisional; it is reset from the moment the relay command returns,
                // further down.
                a.end = now + a.ms;
                started[i] = true;
                changed = true;
            } else if (a.active && (stop_all_ || static_cast<std::int32_t>(now - a.end) >= 0)) {
                a.active = false;
                finished[i] = stop_all_ ? 2 : 1;
                changed = true;
            }
        }
        // Cleared on every pass, so a StopAll that arrives with no axis active has no later
        // effect.
        stop_all_ = false;
        if (changed) {
            std::uint8_t bits = 0;
            for (const Axis& a : axes_)
                if (a.active) bits |= a.bit;
            lock.unlock();
            // When the union is unchanged, no command is sent and the result counts as success. A
            // failed set leaves sent as it was, and pulses that ended in this pass are reported as
            // failed.
            const bool ok = bits == sent || set_(bits);
            if (ok) sent = bits;
            // A pulse lasts from the moment its relay closed, however long
            // the camera took to take the command.
            const std::uint32_t closed = monotonic_ms();
            for (int i = 0; i < 2; ++i)
                if (finished[i]) done_(i, ok && finished[i] == 1);
            lock.lock();
            for (int i = 0; i < 2; ++i)
                if (started[i] && axes_[i].active && !axes_[i].pending) axes_[i].end = closed + axes_[i].ms;
            continue;   // look again: time has passed while the relays were set
        }
        // Quit is honoured only on a pass with nothing to change, so pending starts and ends are
        // handled first. Relays still closed are then opened before the thread ends.
        if (quit_) {
            lock.unlock();
            if (sent) set_(0);
            return;
        }
        bool any = false;
        std::uint32_t next = 0;
        for (const Axis& a : axes_) {
            if (!a.active) continue;
            // The same wrap-safe signed difference picks the earliest end among the active axes.
            if (!any || static_cast<std::int32_t>(a.end - next) < 0) next = a.end;
            any = true;
        }
        auto wake = [this] { return quit_ || stop_all_ || axes_[0].pending || axes_[1].pending; };
        if (!any) {
            cv_.wait(lock, wake);
        } else {
            const auto left = static_cast<std::int32_t>(next - monotonic_ms());
            // If the end has already passed, the loop runs again at once without waiting. An early
            // wake from the predicate just recomputes everything.
            if (left > 0) cv_.wait_for(lock, std::chrono::milliseconds(left), wake);
        }
    }
}

}  // namespace hvk_indi
