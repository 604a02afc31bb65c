// The thin loops around the training step machines: they give the pulses,
// read the frames, search for the star, show the captions and the result
// box, store the calibration and write the guide log. The sequences
// themselves are in training.h.
#pragma once
#include <functional>

#include "guide/training.h"

// "Train Auto-Guiding" (do_CmTrainGuide, CmTrainGuide) is declared with the
// other commands in guiding.h.

// What the guider training shows while it runs, given by the guider dialog.
struct GuiderTrainingView {
    std::function<void(const char* what)> caption;   // the step (or the pause) under way
    std::function<void()> refresh;                   // after each position found
};
// The guider-camera training from the picked guider star, following it on the
// guider plane; `run` is the caller's so that its painting can show the track.
// True when it completed (the calibration is then stored and saved).
bool run_guider_training(GuiderTrainingRun& run, const GuiderTrainingView& view);
