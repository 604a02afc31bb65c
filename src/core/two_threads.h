// Two pieces of work run side by side: the caller's thread does one while a
// helper thread, started once and kept waiting, does the other. Where there is
// no second processor, where the helper is already busy with another caller's
// work, in a child process after fork() and when switched off, both run one
// after the other on the caller's thread. The pieces must not share anything
// they write: the split is the caller's to make, and each piece gives the same
// result whichever thread runs it.
#pragma once

#include <type_traits>

// Runs first(first_arg) and second(second_arg) and returns when both are done.
void run_both_raw(void (*first)(void*), void* first_arg, void (*second)(void*), void* second_arg);

template <class A, class B>
void run_both(A&& first, B&& second) {
    using FA = std::remove_reference_t<A>;
    using FB = std::remove_reference_t<B>;
    run_both_raw([](void* p) { (*static_cast<FA*>(p))(); }, const_cast<void*>(static_cast<const void*>(&first)),
                 [](void* p) { (*static_cast<FB*>(p))(); }, const_cast<void*>(static_cast<const void*>(&second)));
}

// Whether run_both may use the helper thread (on by default where the
// machine has two processors). Tests switch it off to check that the work
// gives the same result on one thread.
void set_two_threads(bool on);
bool two_threads();

// Whether the last run_both on this thread ran its second piece on the helper.
bool last_run_was_split();

