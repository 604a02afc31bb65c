/*
 * Checks run_both, which runs two callables. With two-thread mode on and the helper free, the
 * caller runs the first piece while a helper thread runs the second; otherwise the caller runs
 * both. set_two_threads and two_threads hold one process-wide setting, and last_run_was_split
 * reports whether the latest call used the helper.
 */
#include "core/two_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Records the setting on construction and restores it on destruction, so a failed ASSERT or a
// GTEST_SKIP does not leave two-thread mode changed for later tests.
struct Restore {
    bool was = two_threads();
    ~Restore() { set_two_threads(was); }
};

TEST(TwoThreads, BothPiecesRunOnceAndTheSecondOnTheHelperWhenSplit) {
    Restore restore;
    for (bool on : {false, true}) {
        set_two_threads(on);
        // If two_threads() still reads false right after set_two_threads(true), the setting was
        // not accepted, so the split half of the test cannot run.
        if (on && !two_threads()) GTEST_SKIP() << "this machine has one processor";
        SCOPED_TRACE(on ? "split" : "one thread");
        for (int round = 0; round < 50; ++round) {
            int first = 0, second = 0;
            std::thread::id first_on, second_on;
            run_both(
                [&] {
                    ++first;
                    first_on = std::this_thread::get_id();
                },
                [&] {
                    ++second;
                    second_on = std::this_thread::get_id();
                });
            ASSERT_EQ(first, 1);
            ASSERT_EQ(second, 1);
            // In both modes the first piece runs on the calling thread; only the second piece
            // moves.
            EXPECT_EQ(first_on, std::this_thread::get_id());
            EXPECT_EQ(last_run_was_split(), on);
            if (on)
                EXPECT_NE(second_on, std::this_thread::get_id());
            else
                EXPECT_EQ(second_on, std::this_thread::get_id());
        }
    }
}

// Callers on several threads at once: whoever finds the helper taken does
// both pieces itself, and every piece still runs exactly once.
TEST(TwoThreads, CallersThatFindTheHelperBusyDoTheWorkThemselves) {
    Restore restore;
    set_two_threads(true);
    std::atomic<int> firsts{0}, seconds{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            // 4 callers × 500 calls gives 2000 runs of each piece. The counters are atomic because
            // pieces can run on callers and on the helper at the same time.
            for (int i = 0; i < 500; ++i) run_both([&] { ++firsts; }, [&] { ++seconds; });
        });
    }
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(firsts.load(), 2000);
    EXPECT_EQ(seconds.load(), 2000);
}

}  // namespace
