// The two trainings as step machines, driven by synthetic star positions: the
// pulses and search points they ask for, the figures of a normal run, a star
// that does not move, and an abort at every step. No camera, no mount.
#include "guide/training.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using scope::Direction;
using Kind = TrainingAsk::Kind;

// A star that moves by a fixed amount per second of pulse in each direction,
// losing `backlash` pixels of the first pulse after a reversal in an axis.
struct Sky {
    Sky() = default;
    Sky(double nx, double ny, double wx, double wy, double bdec = 0, double bra = 0)
        : north_x(nx), north_y(ny), west_x(wx), west_y(wy), backlash_dec(bdec), backlash_ra(bra) {}
    double north_x = 0, north_y = 0;   // per second of north pulse (south is the opposite)
    double west_x = 0, west_y = 0;     // per second of west pulse (east is the opposite)
    double backlash_dec = 0, backlash_ra = 0;

    // The star after the pulse `a`, from `at` (the first time) or from where
    // the sky left it (to keep the fractions).
    StarAt Move(StarAt at, const TrainingAsk& a) {
        const double t = a.ms > 0 ? a.ms / 1000.0 : 0.0;
        double sx = 0, sy = 0, lost = 0;
        const bool dec = a.dir == Direction::North || a.dir == Direction::South;
        const int sign = a.dir == Direction::North || a.dir == Direction::West ? 1 : -1;
        if (dec) {
            sx = north_x * sign;
            sy = north_y * sign;
            if (last_dec_ != 0 && last_dec_ != sign) lost = backlash_dec;
            last_dec_ = sign;
        } else {
            sx = west_x * sign;
            sy = west_y * sign;
            if (last_ra_ != 0 && last_ra_ != sign) lost = backlash_ra;
            last_ra_ = sign;
        }
        const double len = std::hypot(sx, sy) * t;
        const double k = len > 0 ? std::max(0.0, len - lost) / len : 0.0;
        x_ = (x_ ? *x_ : at.x) + sx * t * k;
        y_ = (y_ ? *y_ : at.y) + sy * t * k;
        return {static_cast<int>(std::lround(*x_)), static_cast<int>(std::lround(*y_))};
    }

    std::optional<double> x_, y_;
    int last_dec_ = 0, last_ra_ = 0;
};

// Runs a machine to its end against the sky; the star is lost at step
// `lose_at` (none when negative). Returns every answer, the first included.
template <class Run>
std::vector<TrainingAsk> Drive(Run& run, StarAt start, Sky sky, int lose_at = -1) {
    std::vector<TrainingAsk> asks{run.start(start)};
    StarAt at = start;
    while (asks.back().pulse()) {
        const TrainingAsk& a = asks.back();
        at = sky.Move(at, a);
        asks.push_back(run.next(a.step != lose_at, at));
    }
    return asks;
}

std::string Dirs(const std::vector<TrainingAsk>& asks) {
    std::string d;
    for (const auto& a : asks) {
        if (!a.pulse()) continue;
        d += a.dir == Direction::North ? 'N' : a.dir == Direction::South ? 'S' : a.dir == Direction::East ? 'E' : 'W';
    }
    return d;
}

// ---- Main camera ----

struct MainCase {
    const char* name;
    int slewdefault, hystx, hysty;
    Sky sky;
    MainTraining want;
    int want_pulses;
};

class MainTrainingRunTable : public ::testing::TestWithParam<MainCase> {};

TEST_P(MainTrainingRunTable, PulsesSearchesAndFigures) {
    const MainCase& c = GetParam();
    MainTrainingRun run(c.slewdefault, c.hystx, c.hysty);
    const StarAt start{64, 64};
    const auto asks = Drive(run, start, c.sky);
    ASSERT_EQ(asks.size(), 9u);
    EXPECT_EQ(Dirs(asks), "NNSSEEWW");
    EXPECT_EQ(asks.back().kind, Kind::Done);
    // Each step searches where the last one found the star, the first at the start.
    Sky replay = c.sky;
    StarAt at = start;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(asks[i].step, i);
        EXPECT_EQ(asks[i].search, at);
        EXPECT_EQ(asks[i].second_offset, (StarAt{0, 0}));
        EXPECT_EQ(asks[i].ms, c.slewdefault * 1000 - (i < 4 ? c.hysty : c.hystx) * 100);
        at = replay.Move(at, asks[i]);
    }
    EXPECT_EQ(run.figures().slewx, c.want.slewx);
    EXPECT_EQ(run.figures().slewy, c.want.slewy);
    EXPECT_EQ(run.figures().backlashx, c.want.backlashx);
    EXPECT_EQ(run.figures().backlashy, c.want.backlashy);
    EXPECT_EQ(run.pulses(), c.want_pulses);
    // Once done, it asks for nothing more.
    EXPECT_EQ(run.next(true, at).kind, Kind::Abort);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainTrainingRunTable,
    ::testing::Values(
        // 3 columns and 2 rows a second: north lowers the row, east lowers the column.
        MainCase{"Moves", 1, 0, 0, Sky{0, -2, 3, 0}, {3, 2, 0, 0}, 8},
        // 2 s pulses, 2 rows lost when Dec reverses: y = 64, 60, 56, 58, 62.
        MainCase{"DecBacklash", 2, 0, 0, Sky{0, -2, 3, 0, 2, 0}, {3, 2, 0, 1}, 8},
        MainCase{"StarDoesNotMove", 1, 0, 0, Sky{}, {0, 0, 0, 0}, 8},
        // 1 s less 20 × 100 ms: the north/south pulses have no length.
        MainCase{"HysteresisEatsDecPulses", 1, 0, 20, Sky{0, 0, 3, 0}, {3, 0, 0, 0}, 4}),
    [](const auto& tpi) { return std::string(tpi.param.name); });

TEST(MainTrainingRunResult, AStillStarLeavesRatesOfOneAndKeepsTheHysteresis) {
    MainTrainingRun run(1, 3, 4);
    Drive(run, {64, 64}, Sky{});
    MainCalibration before;
    before.hystx = 3;
    before.hysty = 4;
    before.backlashx = 7;
    const MainCalibration after = trained_main_calibration(before, run.figures());
    EXPECT_EQ(after.slewx, 1);
    EXPECT_EQ(after.slewy, 1);
    EXPECT_EQ(after.backlashx, 0);
    EXPECT_EQ(after.hystx, 3);
    EXPECT_EQ(after.hysty, 4);
}

class MainTrainingAbort : public ::testing::TestWithParam<int> {};

TEST_P(MainTrainingAbort, AStarLostAtAnyStepEndsTheRunWithoutFigures) {
    const int k = GetParam();
    MainTrainingRun run(1, 0, 0);
    const auto asks = Drive(run, {64, 64}, Sky{0, -2, 3, 0}, k);
    ASSERT_EQ(asks.size(), static_cast<std::size_t>(k + 2));
    EXPECT_EQ(asks.back().kind, Kind::Abort);
    EXPECT_EQ(run.figures().slewx, 0);
    EXPECT_EQ(run.figures().slewy, 0);
    // An aborted run stays aborted.
    EXPECT_EQ(run.next(true, {64, 64}).kind, Kind::Abort);
}
INSTANTIATE_TEST_SUITE_P(EveryStep, MainTrainingAbort, ::testing::Range(0, MainTrainingRun::kSteps));

// ---- Guider camera ----

// With g = 1 the star goes (-10, 20) px per second west and (20, 10) north:
// the short pulses move it (-1, 2) and (4, 2).
Sky GuiderSky() { return Sky{20, 10, -10, 20}; }

TEST(GuiderTrainingRun, NormalRunLeadsTheSearchesAndGivesTheFigures) {
    GuiderTrainingRun run(1);
    const auto asks = Drive(run, {100, 100}, GuiderSky());
    ASSERT_EQ(asks.size(), 9u);
    EXPECT_EQ(Dirs(asks), "WWWEWNNS");
    ASSERT_EQ(asks.back().kind, Kind::Done);

    const int want_ms[8] = {100, 1000, 1000, 1000, 1000, 200, 1000, 1000};
    const StarAt want_search[8] = {{100, 100}, {91, 121}, {81, 141}, {79, 142},
                                   {81, 141},  {79, 142}, {104, 155}, {103, 154}};
    const char* want_what[8] = {"slewing West", "slewing West again", "slewing West third time", "slewing East",
                                "slewing West to stabilise", "slewing North", "slewing North again",
                                "slewing South"};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(asks[i].ms, want_ms[i]);
        EXPECT_EQ(asks[i].search, want_search[i]);
        EXPECT_EQ(std::string(asks[i].what), want_what[i]);
        // Back east, the second search steps back by the lead (-8, 19).
        EXPECT_EQ(asks[i].second_offset, i == 3 ? (StarAt{8, -19}) : (StarAt{0, 0}));
        EXPECT_EQ(asks[i].pause_ms, i == 5 ? 500 : 0);
    }
    EXPECT_EQ(std::string(asks[5].pause_what), "pausing for 1/2 second");
    EXPECT_EQ(run.last_index(), 7);
    EXPECT_EQ(run.position(2), (StarAt{79, 142}));
    EXPECT_EQ(run.pulses(), 8);

    const GuiderTraining& t = run.figures();
    EXPECT_EQ(t.RA_x, -10);   // (79 - 100) / 2
    EXPECT_EQ(t.RA_y, 21);    // (142 - 100) / 2
    EXPECT_EQ(t.RA_rate, 23);
    EXPECT_EQ(t.quadrant, 2);
    EXPECT_FLOAT_EQ(t.theta, 0.0f);   // integer quotient 10 / 21
    EXPECT_EQ(t.Dec_x, 12);   // (103 - 79) / 2
    EXPECT_EQ(t.Dec_y, 6);
    EXPECT_EQ(t.Dec_rate, 13);
    EXPECT_EQ(t.RA_backlash, 1);
    EXPECT_EQ(t.Dec_backlash, 8);
}

TEST(GuiderTrainingRun, AStillStarGivesRatesOfOneAndNoAngle) {
    GuiderTrainingRun run(2);
    const auto asks = Drive(run, {250, 145}, Sky{});
    ASSERT_EQ(asks.back().kind, Kind::Done);
    // The lead is one pixel each way, and stays so after the north phase.
    EXPECT_EQ(asks[1].search, (StarAt{251, 146}));
    EXPECT_EQ(asks[6].search, (StarAt{251, 146}));
    EXPECT_EQ(asks[1].ms, 2000);
    EXPECT_EQ(asks[5].ms, 400);
    const GuiderTraining& t = run.figures();
    EXPECT_EQ(t.RA_rate, 1);
    EXPECT_EQ(t.Dec_rate, 1);
    EXPECT_EQ(t.RA_backlash, 0);
    EXPECT_EQ(t.Dec_backlash, 0);
    EXPECT_EQ(t.quadrant, 1);
    EXPECT_FLOAT_EQ(t.theta, 0.0f);
}

class GuiderTrainingAbort : public ::testing::TestWithParam<int> {};

TEST_P(GuiderTrainingAbort, AStarLostAtAnyStepEndsTheRunWithoutFigures) {
    const int k = GetParam();
    GuiderTrainingRun run(1);
    const auto asks = Drive(run, {100, 100}, GuiderSky(), k);
    ASSERT_EQ(asks.size(), static_cast<std::size_t>(k + 2));
    EXPECT_EQ(asks.back().kind, Kind::Abort);
    EXPECT_EQ(run.last_index(), k - 1) << "the lost step's position is not kept";
    EXPECT_EQ(run.figures(), GuiderTraining{});
    EXPECT_EQ(run.next(true, {100, 100}).kind, Kind::Abort);
}
INSTANTIATE_TEST_SUITE_P(EveryStep, GuiderTrainingAbort, ::testing::Range(0, GuiderTrainingRun::kSteps));

TEST(GuiderTrainingRun, StartingAgainForgetsTheLastRun) {
    GuiderTrainingRun run(1);
    Drive(run, {100, 100}, GuiderSky(), 3);
    const auto asks = Drive(run, {100, 100}, GuiderSky());
    EXPECT_EQ(asks.back().kind, Kind::Done);
    EXPECT_EQ(asks[1].search, (StarAt{91, 121}));
}

}  // namespace
