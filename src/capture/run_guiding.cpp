// Guiding inside the exposure run: the "Guiding Info" window and the guiding
// step of every pass of an exposure's wait, which the run calls.
#include "capture/run_guiding.h"

#include <cstdio>
#include <memory>
#include <string>

#include "capture/info_window.h"
#include "capture/run_choices.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/state_reset.h"
#include "display/display.h"
#include "guide/guiding.h"
#include "guide/guiding_state.h"
#include "platform/backend.h"

namespace run_guiding {

namespace {
std::unique_ptr<TInfoDialog> g_info;
const platform::Backend* g_info_backend = nullptr;  // the platform it was made on
std::string g_info_caption;                         // the caption it was made with
}  // namespace

void info_open() {
    if (g_info && !g_info->IsOpen() && g_info_backend != &platform::backend()) {
        // The window's peer belongs to the platform it was made on: on another
        // one it is made anew, with the caption it was first made with.
        const std::string now = info_caption;
        std::snprintf(info_caption, sizeof info_caption, "%s", g_info_caption.c_str());
        g_info = std::make_unique<TInfoDialog>();
        std::snprintf(info_caption, sizeof info_caption, "%s", now.c_str());
        g_info_backend = &platform::backend();
    }
    if (!g_info) {
        g_info = std::make_unique<TInfoDialog>();
        g_info_caption = info_caption;
        g_info_backend = &platform::backend();
    }
    if (!g_info->IsOpen()) {
        info_graph_reset();
        g_info->Create();
    }
    g_info->InfoCaption();
    info_window = g_info.get();
}
void info_update() {
    if (g_info && info_window) g_info->InfoUpdate();
}
void info_caption_update() {
    if (g_info && info_window) g_info->InfoCaption();
}
void info_close() {
    if (g_info && g_info->IsOpen()) g_info->Destroy();
    info_window = nullptr;
}
void show_guide_frame() { image_prepare(); }

bool guider_started = false;
bool selfguide_lost = false;

bool guiding_wait_pass() {
    if (guider_guiding || guider_guiding_standalone) {
        GuiderAutoGuide();
        if (guider_guiding_failed) guider_guiding_standalone = 0;
    }
    if (selfguiding) {
        if (!selfguiding_darkframe || selfguidingframes < darkframes / 2) SelfGuide();
        if (!selfguiding) {
            // The star is lost: the run ends without reading this exposure.
            selfguide_lost = true;
            end_loop = 1;
            return true;
        }
        ++selfguidingframes;
    }
    return guider_guiding_failed != 0;
}

}  // namespace run_guiding

void install_guiding_hooks() {
    guide_window_hooks.open = run_guiding::info_open;
    guide_window_hooks.update = run_guiding::info_update;
    guide_window_hooks.caption = run_guiding::info_caption_update;
    guide_window_hooks.close = run_guiding::info_close;
    guide_window_hooks.show_frame = run_guiding::show_guide_frame;
}

namespace {
// What the variables above start with are their defaults, put back by
// reset_program_state().
const StateDefaults kDefaults{
    run_guiding::guider_started, run_guiding::selfguide_lost, run_guiding::g_info};
}  // namespace
