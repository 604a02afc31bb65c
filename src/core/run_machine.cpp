/*
 * run_pump loops start, perform and next until Done; HandOver records whether its machine is still
 * running, so next and stop reach the machine only while it is active.
 */
#include "core/run_machine.h"

void run_pump(RunMachine& machine, RunPerformer& performer) {
    for (RunAction a = machine.start(); !a.done(); a = machine.next(performer.perform(a))) {
    }
}

RunAction HandOver::begin() {
    active_ = false;
    if (!machine_) return {};
    const RunAction a = machine_->start();
    active_ = !a.done();
    return a;
}

RunAction HandOver::next(const RunEvent& event) {
    if (!active_) return {};
    const RunAction a = machine_->next(event);
    active_ = !a.done();
    return a;
}

void HandOver::stop() {
    if (active_) machine_->stop();
}
