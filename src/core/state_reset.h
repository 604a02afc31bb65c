// Putting the program's state back to the defaults it starts with, without
// starting a new process (the tests do it before every test, so each starts
// from the same state whatever ran before it in the process).
//
// Each owner of process-wide state registers what puts its variables back, in
// the .cpp that defines them: usually a StateDefaults naming them, which
// remembers the values they hold when the program starts, so the defaults are
// written once, at the definitions. What a StateDefaults cannot restore (a
// static local, a window the owner holds) is put back by a function of the
// owner's, registered with on_reset_program_state(). Being in the same file as
// the variables, the registration is linked in exactly when they are.
#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Adds `reset` to what reset_program_state() runs. Registered from static
// initialisers; a registration lives for the whole program.
void on_reset_program_state(std::function<void()> reset);

// A registration as a definition: `const OnStateReset kReset{[] { ... }};`
struct OnStateReset {
    explicit OnStateReset(std::function<void()> reset) { on_reset_program_state(std::move(reset)); }
};

// Runs every registered reset, and puts the platform layer's process-wide
// choices back (no backend or camera bus installed, no watchers, day vision,
// the arrow cursor).
void reset_program_state();

// The start values of the variables it names, put back by reset_program_state().
// Defined at namespace scope after the variables, in the same .cpp, so it sees
// them initialised:
//   const StateDefaults kDefaults{binned, width1, exp_range};
class StateDefaults {
public:
    template <class... T>
    explicit StateDefaults(T&... vars) {
        (Remember(vars), ...);
        on_reset_program_state([this] { Restore(); });
    }
    StateDefaults(const StateDefaults&) = delete;
    StateDefaults& operator=(const StateDefaults&) = delete;

private:
    struct Bytes {
        void* at;
        std::vector<unsigned char> start;
    };
    template <class T>
    struct IsUniquePtr : std::false_type {};
    template <class T, class D>
    struct IsUniquePtr<std::unique_ptr<T, D>> : std::true_type {};

    template <class T>
    void Remember(T& var) {
        if constexpr (IsUniquePtr<T>::value) {
            // An object held from before (a window) belonged to the platform
            // that was installed then, which may be gone: it is let go, not
            // destroyed.
            others_.push_back([&var] { static_cast<void>(var.release()); });
        } else if constexpr (std::is_trivially_copyable_v<T>) {
            const auto* p = reinterpret_cast<const unsigned char*>(&var);
            bytes_.push_back({static_cast<void*>(&var), std::vector<unsigned char>(p, p + sizeof var)});
        } else {
            others_.push_back([&var, start = var] { var = start; });
        }
    }
    void Restore() const;

    std::vector<Bytes> bytes_;
    std::vector<std::function<void()>> others_;
};
