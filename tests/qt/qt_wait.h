// Waiting in the Qt tests for what a test needs to have happened (a paint, a
// dialog shown) rather than for a fixed number of event-loop passes: events
// are processed until a condition holds, and the test fails with a clear
// message when it does not hold within a generous deadline.
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

namespace qt_test {

inline constexpr int kWaitLimitMs = 5000;

// Processes events until `done()` holds. Gives up after `limit_ms`, adding a
// test failure that names `what` was awaited; returns whether it held.
[[nodiscard]] inline bool process_events_until(const std::function<bool()>& done, const std::string& what,
                                               int limit_ms = kWaitLimitMs) {
    const QDeadlineTimer deadline(limit_ms);
    QTimer wake;   // lets the wait below return even when no event comes
    wake.start(10);
    while (!done()) {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "gave up after " << limit_ms << " ms waiting for " << what;
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Counts the paint events each object of the application receives, so a test
// can wait for a widget to be painted by the event loop.
class PaintLog : public QObject {
public:
    PaintLog() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintLog() override { QCoreApplication::instance()->removeEventFilter(this); }
    PaintLog(const PaintLog&) = delete;
    PaintLog& operator=(const PaintLog&) = delete;

    int Count(const QObject* o) const {
        const auto it = counts_.find(o);
        return it == counts_.end() ? 0 : it->second;
    }

    // Asks for a repaint of `w` and processes events until the event loop has
    // painted it; true when it did within the limit.
    [[nodiscard]] bool Repainted(QWidget* w, const std::string& what) {
        const int before = Count(w);
        w->update();
        return process_events_until([&] { return Count(w) > before; }, "a paint of " + what);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++counts_[o];
        return false;
    }

private:
    std::map<const QObject*, int> counts_;
};

}  // namespace qt_test
