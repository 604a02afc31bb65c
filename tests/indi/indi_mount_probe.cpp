// Gives the program's INDI mount link one guide pulse, as guiding does, or
// one timed focuser move, as autofocus makes them:
//
//   indi_mount_probe pulse n|s|e|w MILLISECONDS
//   indi_mount_probe focus in|out slow|fast MILLISECONDS
//
// The server and devices come from autosave/indi.ini of the data folder
// ($HVK_R4_ROOT), as for the program. A client only: it starts no server.
// Prints the boxes the link showed and exits 1 when there were any.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "indi/driver_platform.h"
#include "indiclient/indi_link.h"
#include "platform/backend.h"
#include "scope/mount_link.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: indi_mount_probe pulse n|s|e|w MILLISECONDS\n"
                 "       indi_mount_probe focus in|out slow|fast MILLISECONDS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string what = argv[1];
    hvk_indi::DriverPlatform platform_layer;
    if (what == "pulse" && argc == 4 && scope::direction_of(argv[2][0])) {
        platform::install(&platform_layer);
        indiclient::indi_link().pulse(*scope::direction_of(argv[2][0]), std::atoi(argv[3]));
    } else if (what == "focus" && argc == 5) {
        const std::string dir = argv[2], speed = argv[3];
        if ((dir != "in" && dir != "out") || (speed != "slow" && speed != "fast")) return usage();
        const int ms = std::atoi(argv[4]);
        platform::install(&platform_layer);
        indiclient::IndiLink& link = indiclient::indi_link();
        link.start_focus_for(dir == "in" ? scope::FocusDirection::In : scope::FocusDirection::Out,
                             speed == "fast" ? scope::FocusSpeed::Fast : scope::FocusSpeed::Slow, ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        link.stop_focus();
    } else {
        return usage();
    }
    int status = 0;
    for (const std::string& m : platform_layer.TakeMessages()) {
        std::printf("%s\n", m.c_str());
        status = 1;
    }
    // The link's client thread may still be taking the server's reports:
    // the connection is dropped while the platform it reports to still exists.
    indiclient::indi_link().reset();
    platform::install(nullptr);
    return status;
}
