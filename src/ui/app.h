// The application: builds the main window and its view, prepares the planes,
// and runs the platform's main loop.
#pragma once
#include <memory>

#include "platform/main_view.h"
#include "ui/main_window.h"

class TNoct_rz4App {
public:
    explicit TNoct_rz4App(const char* name = AppName);
    ~TNoct_rz4App();
    // Instance start-up: the main window, then the accelerators, planes and palette.
    void InitInstance();
    void InitMainWindow();
    // Runs the message loop until the main window closes; returns its exit code.
    int Run();

    TNoct_rz4Window* MainWindow() const { return window_.get(); }
    platform::MainView* View() const { return view_.get(); }
    const char* Name() const { return name_; }

private:
    const char* name_;
    std::unique_ptr<TNoct_rz4Window> window_;
    std::unique_ptr<platform::MainView> view_;
};

// Creates the application and runs it; the platform must be installed first.
int OwlMain();
