// A program started on the headless platform, for tests that act as the user.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "ui/app.h"

class HeadlessApp : public ::testing::Test {
protected:
    // The process's own data folder (see test_root.cpp); a fixture may still
    // point HVK_R4_ROOT elsewhere in its SetUp.
    HeadlessApp() : HeadlessApp(platform::headless::HeadlessBackend::Options{}) {}
    explicit HeadlessApp(const platform::headless::HeadlessBackend::Options& options) : backend(options) {
        if (const char* r = std::getenv("HVK_R4_ROOT")) root = r;
        // Where the program would end (a box or dialog the script does not
        // answer), the test fails and the other tests of the process still run.
        backend.SetFatalHandler([](int line, const std::string& reason) {
            throw std::runtime_error("the script cannot go on (line " + std::to_string(line) + "): " + reason);
        });
    }
    void SetUp() override { platform::install(&backend); }
    void TearDown() override {
        app.reset();
        platform::install(nullptr);
    }
    // Starts the application as the program does, without entering its main loop.
    void Start() {
        app = std::make_unique<TNoct_rz4App>();
        app->InitInstance();
    }
    TNoct_rz4Window& window() { return *app->MainWindow(); }
    // Queues script lines (for boxes, file dialogs and dialogs opened later).
    void Script(const std::string& text) {
        std::string error;
        ASSERT_TRUE(backend.LoadScript(text, error)) << error;
    }
    std::string LastEvent(const std::string& event) const {
        auto all = backend.Events(event);
        return all.empty() ? std::string() : all.back();
    }

    platform::headless::HeadlessBackend backend;
    std::unique_ptr<TNoct_rz4App> app;
    std::string root;   // this test's data folder
};
