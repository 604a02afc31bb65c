// The program's entry: picks the platform (the Qt desktop or the headless
// script runner) and the camera interface, then starts the application.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "camera/transport.h"
#include "core/options.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/usb/libusb_bus.h"
#include "platform/usb/sim_bus.h"
#include "platform/usb/udev_rule.h"
#include "ui/app.h"

#ifdef HVK_HAVE_QT
#include "platform/qt/qt_backend.h"
#endif

namespace {

void usage(std::FILE* to) {
    std::fputs(
        "usage: hvk_r4 [--camera sim|usb[:VID:PID]] [--headless --script FILE|-]\n"
        "       hvk_r4 --udev-rule VID:PID\n"
        "  --camera      camera interface: the simulator or a USB device (hex ids);\n"
        "                default $HVK_R4_CAMERA, else usb\n"
        "  --headless    run without a display on a virtual clock\n"
        "  --script F    carry out the user actions in F ('-' for standard input) and\n"
        "                print a transcript of what the user would have seen\n"
        "  --udev-rule   print the udev rule line that lets users of the plugdev group\n"
        "                open the camera interface with these ids (four hex digits each)\n"
        "Files go to $HVK_R4_ROOT, else $XDG_DATA_HOME/hvk_r4, else ~/.local/share/hvk_r4.\n",
        to);
}

// The camera interface named on the command line: the simulator, or the USB
// device with the user's ids. Plain "usb" names no device, so discovery finds none.
std::unique_ptr<platform::CameraBus> make_camera_bus(const std::string& choice) {
    if (choice == "sim") return std::make_unique<platform::usb::SimBus>();
    unsigned short vid = 0, pid = 0;
    if (choice.rfind("usb:", 0) == 0 && platform::usb::parse_ids(choice.substr(4), vid, pid)) {
        return std::make_unique<platform::usb::LibusbBus>(vid, pid);
    }
    return nullptr;
}

// Prints the udev rule for the ids; 2 when they are not two groups of four hex digits.
int print_udev_rule(const std::string& ids) {
    std::string rule;
    if (!platform::usb::udev_rule(ids, rule)) {
        std::fprintf(stderr,
                     "hvk_r4: --udev-rule needs VID:PID, each four hexadecimal digits as lsusb shows them, "
                     "not '%s'\n",
                     ids.c_str());
        return 2;
    }
    std::printf("%s\n", rule.c_str());
    return 0;
}

// Installs the platform and the camera bus, runs the application, and takes
// both down again in the right order.
int run_program(platform::Backend& backend) {
    auto bus = make_camera_bus(camera_choice);
    platform::install(&backend);
    platform::install_camera_bus(bus.get());
    const int rc = OwlMain();
    release_camera_channel();
    platform::install_camera_bus(nullptr);
    platform::install(nullptr);
    return rc;
}

bool read_all(const std::string& path, std::string& out) {
    if (path == "-") {
        std::ostringstream s;
        s << std::cin.rdbuf();
        out = s.str();
        return true;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    std::string script_path;
    if (const char* env = std::getenv("HVK_R4_CAMERA"); env && *env) camera_choice = env;

    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "hvk_r4: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--headless") {
            headless = true;
        } else if (a == "--script") {
            script_path = value("--script");
        } else if (a == "--camera") {
            camera_choice = value("--camera");
        } else if (a.rfind("--camera=", 0) == 0) {
            camera_choice = a.substr(9);
        } else if (a == "--udev-rule") {
            return print_udev_rule(value("--udev-rule"));
        } else if (a.rfind("--udev-rule=", 0) == 0) {
            return print_udev_rule(a.substr(12));
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a.rfind("-", 0) == 0 && a.rfind("-platform", 0) != 0) {
            std::fprintf(stderr, "hvk_r4: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (!valid_camera_choice(camera_choice)) {
        std::fprintf(stderr, "hvk_r4: unknown camera '%s' (use sim or usb[:VID:PID])\n", camera_choice.c_str());
        return 2;
    }

    if (headless || !script_path.empty()) {
        if (script_path.empty()) {
            std::fprintf(stderr, "hvk_r4: --headless needs --script FILE\n");
            return 2;
        }
        std::string text;
        if (!read_all(script_path, text)) {
            std::fprintf(stderr, "hvk_r4: cannot read script %s\n", script_path.c_str());
            return 2;
        }
        platform::headless::HeadlessBackend backend;
        std::string error;
        if (!backend.LoadScript(text, error)) {
            std::fprintf(stderr, "hvk_r4: %s: %s\n", script_path.c_str(), error.c_str());
            return 2;
        }
        backend.SetTranscriptStream(&std::cout);
        return run_program(backend);
    }

#ifdef HVK_HAVE_QT
    auto backend = platform::qt::make_backend(argc, argv);
    return run_program(*backend);
#else
    std::fprintf(stderr, "hvk_r4: built without the desktop; use --headless --script FILE\n");
    return 2;
#endif
}
