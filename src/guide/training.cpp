#include "guide/training.h"

#include "guide/corrections.h"

using scope::Direction;

namespace {

TrainingAsk done() {
    TrainingAsk a;
    a.kind = TrainingAsk::Kind::Done;
    return a;
}

TrainingAsk aborted() {
    TrainingAsk a;
    a.kind = TrainingAsk::Kind::Abort;
    return a;
}

}  // namespace

// ---- Main camera ----

MainTrainingRun::MainTrainingRun(int slewdefault, int hystx, int hysty)
    : slewdefault_(slewdefault), hystx_(hystx), hysty_(hysty) {}

TrainingAsk MainTrainingRun::ask(StarAt from) {
    // Steps 0–3 north, north, south, south; 4–7 east, east, west, west.
    static constexpr Direction kDirs[kSteps] = {Direction::North, Direction::North, Direction::South,
                                                Direction::South, Direction::East,  Direction::East,
                                                Direction::West,  Direction::West};
    static constexpr const char* kWhat[kSteps] = {"north", "north", "south", "south",
                                                  "east",  "east",  "west",  "west"};
    TrainingAsk a;
    a.kind = TrainingAsk::Kind::Pulse;
    a.step = step_;
    a.dir = kDirs[step_];
    a.ms = slewdefault_ * 1000 - (step_ < 4 ? hysty_ : hystx_) * 100;
    a.search = from;
    a.what = kWhat[step_];
    if (a.ms > 0) ++pulses_;
    return a;
}

TrainingAsk MainTrainingRun::start(StarAt star) {
    step_ = 0;
    over_ = false;
    pulses_ = 0;
    y_[0] = star.y;
    return ask(star);
}

TrainingAsk MainTrainingRun::next(bool found, StarAt star) {
    if (over_) return aborted();
    if (!found) {
        over_ = true;
        return aborted();
    }
    // Step k (1-based k = step_ + 1) gives y[k] for the north/south steps,
    // x[k − 4] for the east/west ones; the last north/south step also gives
    // the column the east/west phase starts from.
    if (step_ < 4) {
        y_[step_ + 1] = star.y;
        if (step_ == 3) x_[0] = star.x;
    } else {
        x_[step_ - 3] = star.x;
    }
    if (++step_ == kSteps) {
        over_ = true;
        figures_ = main_training_figures(y_, x_, slewdefault_);
        return done();
    }
    return ask(star);
}

// ---- Guider camera ----

GuiderTrainingRun::GuiderTrainingRun(int g) : g_(g) {}

TrainingAsk GuiderTrainingRun::ask(int step) {
    struct Plan {
        Direction dir;
        int per_unit_ms;     // the pulse length per second of the time unit
        const char* what;
    };
    static constexpr Plan kPlan[kSteps] = {
        {Direction::West, 100, "slewing West"},
        {Direction::West, 1000, "slewing West again"},
        {Direction::West, 1000, "slewing West third time"},
        {Direction::East, 1000, "slewing East"},
        {Direction::West, 1000, "slewing West to stabilise"},
        {Direction::North, 200, "slewing North"},
        {Direction::North, 1000, "slewing North again"},
        {Direction::South, 1000, "slewing South"},
    };
    TrainingAsk a;
    a.kind = TrainingAsk::Kind::Pulse;
    a.step = step;
    a.dir = kPlan[step].dir;
    a.ms = g_ * kPlan[step].per_unit_ms;
    a.what = kPlan[step].what;
    const StarAt lead{dx_, dy_};
    switch (step) {
        case 0: a.search = start_; break;
        case 3:
            // Back east: search where the star was and step back by the lead.
            a.search = pos_[2];
            a.second_offset = {-dx_, -dy_};
            break;
        case 5:
            a.search = pos_[4];
            a.pause_ms = 500;
            a.pause_what = "pausing for 1/2 second";
            break;
        case 7: a.search = pos_[6]; break;
        default: a.search = {pos_[step - 1].x + lead.x, pos_[step - 1].y + lead.y}; break;
    }
    if (a.ms > 0) ++pulses_;
    return a;
}

TrainingAsk GuiderTrainingRun::start(StarAt picked) {
    start_ = picked;
    step_ = 0;
    last_ = -1;
    over_ = false;
    dx_ = dy_ = 0;
    pulses_ = 0;
    return ask(0);
}

TrainingAsk GuiderTrainingRun::next(bool found, StarAt star) {
    if (over_) return aborted();
    if (!found) {
        over_ = true;
        return aborted();
    }
    pos_[step_] = star;
    last_ = step_;
    // The short pulses measure how far the star goes per step: the searches
    // of the following steps lead it by that much (and one pixel).
    if (step_ == 0) {
        dx_ = 9 * (pos_[0].x - start_.x) + 1;
        dy_ = 9 * (pos_[0].y - start_.y) + 1;
    } else if (step_ == 5) {
        dx_ = 5 * (pos_[5].x - pos_[4].x) + 1;
        dy_ = 5 * (pos_[5].y - pos_[4].y) + 1;
    }
    if (++step_ == kSteps) {
        over_ = true;
        int px[8], py[8];
        for (int i = 0; i < 8; ++i) {
            px[i] = pos_[i].x;
            py[i] = pos_[i].y;
        }
        figures_ = guider_training_figures(start_.x, start_.y, px, py, g_);
        return done();
    }
    return ask(step_);
}
