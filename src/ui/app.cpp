#include "ui/app.h"
#include "ui/settings_table.h"

#include "camera/camera.h"
#include "core/messages.h"
#include "core/state.h"
#include "display/display.h"
#include "display/night_vision.h"
#include "guide/guide_graph.h"
#include "indiclient/indi_commands.h"
#include "platform/backend.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "scope/scope_state.h"
#include "ui/commands.h"

namespace {

// The camera's notes as the program shows them: discovery's error boxes, and
// every other note as message 50 with the camera's text.
void show_camera_note(const CameraNote& note) {
    if (note.error)
        platform::message_box(note.text, "Error", platform::Buttons::Ok, platform::Icon::Error);
    else
        messages(50, note.text.c_str());
}

}  // namespace

TNoct_rz4App::TNoct_rz4App(const char* name) : name_(name) {
    camera().set_notes(show_camera_note);
    install_program_settings_rows();
    // Telescope 'i' drives the mount behind an INDI server through this link.
    install_indi_link();
}

TNoct_rz4App::~TNoct_rz4App() {
    view_.reset();
    window_.reset();
    camera().set_notes(nullptr);
}

void TNoct_rz4App::InitMainWindow() {
    // Night vision is on before the first window shows, so nothing flashes bright.
    load_night_vision();
    // The guiding graph's span and pixel scale.
    load_guide_graph_prefs();
    window_ = std::make_unique<TNoct_rz4Window>();
    platform::MainWindowSpec spec;
    spec.caption = std::string(AppName) + " - " + FileName;
    spec.frame = platform::Rect{0, 0, 750, 500};
    // A desktop window opens large enough for a whole full frame at 100 %.
    spec.content_width = 752;
    spec.content_height = 580;
    spec.menus = build_menus();
    // The telescope button is there only when a telescope link is set at start-up.
    spec.toolbar = build_toolbar(telescope != 'n');
    spec.accelerators = accelerators();
    spec.background = window_->BkgndBrush;
    view_ = platform::backend().MakeMainView(*window_, spec);
    window_->AttachView(view_.get());
}

void TNoct_rz4App::InitInstance() {
    InitMainWindow();
    // Without a data folder it can write, the program still shows and
    // processes pictures; it says so once here rather than at every refresh.
    const std::string failure = platform::data_folder_failure();
    if (!failure.empty()) {
        platform::message_box("The data folder " + platform::data_root() +
                                  " cannot be written, so the display file, the settings file and auto-saved "
                                  "images cannot be kept there; pictures are still shown.\n\n" + failure +
                                  "\n\nTo use another folder, start the program with HVK_R4_ROOT set to a folder "
                                  "you may write, for example HVK_R4_ROOT=$HOME/hvk_r4.",
                              "HVK_R4", platform::Buttons::Ok, platform::Icon::Warning);
        display_failure_told();
    }
    init_planes();
    // The first paint shows the grey test ramp: it runs the display refresh.
    prep_image = 1;
    view_->Show();
}

int TNoct_rz4App::Run() {
    InitInstance();
    return platform::backend().Run();
}

int OwlMain() {
    TNoct_rz4App app(AppName);
    return app.Run();
}
