// Shared set-up of the Qt platform tests: a fresh application and backend per test.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "platform/backend.h"
#include "platform/qt/qt_backend.h"

// Each test gets a fresh backend installed as the platform's global one; TearDown uninstalls it
// before destroying it, the reverse of SetUp's order.
class QtPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An explicit QT_QPA_PLATFORM is kept; otherwise the offscreen platform lets the tests run
        // without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        backend_ = platform::qt::make_backend(argc_, argv_);
        platform::install(backend_.get());
    }
    void TearDown() override {
        platform::install(nullptr);
        backend_.reset();
    }
    platform::Backend& backend() { return *backend_; }

private:
    // Static storage because QApplication requires argc and argv to stay valid for as long as the
    // application object lives.
    inline static char name_[] = "hvk_qt_tests";
    inline static char* argv_[] = {name_, nullptr};
    inline static int argc_ = 1;
    std::unique_ptr<platform::Backend> backend_;
};
