// The waiting helper of the Qt tests: it runs the event loop until the
// condition holds, and fails naming what it waited for when it never does.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>

#include "qt_fixture.h"
#include "qt_wait.h"

namespace {

class QtWait : public QtPlatformTest {};

TEST_F(QtWait, RunsTheEventLoopUntilTheConditionHolds) {
    int fired = 0;
    QTimer::singleShot(0, [&] { ++fired; });
    QTimer::singleShot(30, [&] { ++fired; });
    EXPECT_TRUE(qt_test::process_events_until([&] { return fired == 2; }, "both timers"));
    EXPECT_EQ(fired, 2);
}

TEST_F(QtWait, FailsNamingWhatItWaitedFor) {
    bool held = true;
    EXPECT_NONFATAL_FAILURE(held = qt_test::process_events_until([] { return false; }, "a paint that never comes", 50),
                            "waiting for a paint that never comes");
    EXPECT_FALSE(held);
}

TEST_F(QtWait, PaintLogSeesTheEventLoopPaintAWidget) {
    qt_test::PaintLog paints;
    QWidget w;
    w.resize(40, 30);
    w.show();
    EXPECT_TRUE(paints.Repainted(&w, "the widget"));
    const int after_first = paints.Count(&w);
    EXPECT_GE(after_first, 1);
    EXPECT_TRUE(paints.Repainted(&w, "the widget again"));
    EXPECT_GT(paints.Count(&w), after_first);
}

}  // namespace
