// Gives the program's INDI mount link one guide pulse, as guiding does:
//
//   indi_mount_probe pulse n|s|e|w MILLISECONDS
//
// The server and devices come from autosave/indi.ini of the data folder
// ($HVK_R4_ROOT), as for the program. A client only: it starts no server.
// Prints the boxes the link showed and exits 1 when there were any.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "indi/driver_platform.h"
#include "indiclient/indi_link.h"
#include "platform/backend.h"
#include "scope/mount_link.h"

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "pulse" || !scope::direction_of(argv[2][0])) {
        std::fprintf(stderr, "usage: indi_mount_probe pulse n|s|e|w MILLISECONDS\n");
        return 2;
    }
    hvk_indi::DriverPlatform platform_layer;
    platform::install(&platform_layer);
    indiclient::indi_link().pulse(*scope::direction_of(argv[2][0]), std::atoi(argv[3]));
    int status = 0;
    for (const std::string& m : platform_layer.TakeMessages()) {
        std::printf("%s\n", m.c_str());
        status = 1;
    }
    return status;
}
