#include "core/two_threads.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// How long the helper keeps looking for more work after finishing a piece
// before it goes to sleep. A sleeping thread takes tens of microseconds to
// wake on some machines (on a virtual machine the processor itself sleeps),
// as long as much of the work it is there to share; work comes in bursts
// (the pieces of one frame one after another), so the helper stays awake
// through a burst and sleeps between them.
constexpr auto kStayAwake = std::chrono::milliseconds(2);

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The helper is made on first use and never destroyed: it waits until the
// process ends, so nothing is torn down under a waiting thread during exit.
struct Helper {
    std::mutex busy;  // held by the caller whose work the helper has
    std::mutex m;     // with `wake`, for the helper's sleep
    std::condition_variable wake;
    std::atomic<bool> posted{false};
    std::atomic<bool> finished{false};
    void (*fn)(void*) = nullptr;
    void* arg = nullptr;
    pid_t owner = 0;

    Helper() : owner(getpid()) {
        std::thread([this] { loop(); }).detach();
    }

    void loop() {
        for (;;) {
            const auto awake_until = std::chrono::steady_clock::now() + kStayAwake;
            int spins = 0;
            while (!posted.load(std::memory_order_acquire)) {
                if (++spins % 64 == 0 && std::chrono::steady_clock::now() > awake_until) {
                    std::unique_lock<std::mutex> lock(m);
                    wake.wait(lock, [this] { return posted.load(std::memory_order_acquire); });
                    break;
                }
                cpu_relax();
            }
            posted.store(false, std::memory_order_relaxed);
            fn(arg);
            finished.store(true, std::memory_order_release);
        }
    }

    void post(void (*f)(void*), void* a) {
        fn = f;
        arg = a;
        finished.store(false, std::memory_order_relaxed);
        posted.store(true, std::memory_order_release);
        // Taking the lock orders this against a helper that is just going to
        // sleep: it either sees the work or is asleep when told of it.
        { std::lock_guard<std::mutex> lock(m); }
        wake.notify_one();
    }

    // The helper's piece is about as long as the caller's, so the caller
    // looks for its end without sleeping, and yields while it waits longer.
    void wait_finished() {
        int spins = 0;
        while (!finished.load(std::memory_order_acquire)) {
            if (++spins > 4096)
                std::this_thread::yield();
            else
                cpu_relax();
        }
    }
};

std::atomic<bool> enabled{std::thread::hardware_concurrency() >= 2};
thread_local bool split_last = false;

Helper* helper() {
    static Helper* h = new Helper();
    return h;
}

}  // namespace

void set_two_threads(bool on) { enabled.store(on && std::thread::hardware_concurrency() >= 2); }
bool two_threads() { return enabled.load(); }
bool last_run_was_split() { return split_last; }

void run_both_raw(void (*first)(void*), void* first_arg, void (*second)(void*), void* second_arg) {
    split_last = false;
    Helper* h = enabled.load() ? helper() : nullptr;
    // In a forked child the helper thread does not exist; a caller that finds
    // the helper taken does its own work rather than wait for it.
    if (!h || h->owner != getpid() || !h->busy.try_lock()) {
        first(first_arg);
        second(second_arg);
        return;
    }
    h->post(second, second_arg);
    first(first_arg);
    h->wait_finished();
    h->busy.unlock();
    split_last = true;
}
