// The program's entry: picks the platform (the Qt desktop or the headless
// script runner) and the camera interface, then starts the application.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "camera/transport.h"
#include "core/options.h"
#include "indiclient/indi_commands.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/headless_serial_trace.h"
#include "platform/headless/script_file.h"
#include "platform/usb/camera_choice.h"
#include "platform/usb/libusb_bus.h"
#include "platform/usb/sim_bus.h"
#include "platform/usb/udev_rule.h"
#include "ui/app.h"
#include "ui/settings_table.h"

#ifdef HVK_HAVE_QT
#include "platform/qt/qt_backend.h"
#endif

namespace {

void usage(std::FILE* to) {
    std::fputs(
        "usage: hvk_r4 [--camera sim|usb[:VID:PID]]\n"
        "       hvk_r4 --headless --script FILE|- [--camera ...] [--clock real|virtual]\n"
        "              [--epoch YYYY-MM-DDTHH:MM:SS] [--trace serial|relay]...\n"
        "       hvk_r4 --udev-rule VID:PID\n"
        "  --camera      camera interface: the simulator or a USB device (hex ids);\n"
        "                default $HVK_R4_CAMERA, else usb\n"
        "  --headless    run without a display\n"
        "  --script F    carry out the user actions in F ('-' for standard input) and\n"
        "                print a transcript of what the user would have seen\n"
        "  --udev-rule   print the udev rule line that lets users of the plugdev group\n"
        "                open the camera interface with these ids (four hex digits each)\n"
        "  --clock K     script mode's clock: real (waits take real time; the default\n"
        "                with a USB camera, and the only one it allows, and with the\n"
        "                INDI telescope link) or virtual (time passes only while the\n"
        "                program waits; the default with the simulator)\n"
        "  --epoch T     script mode's calendar starts at T (UT) instead of the\n"
        "                computer's time, e.g. 2025-01-01T18:50:00\n"
        "  --trace serial  script mode's transcript shows every byte written to and\n"
        "                read from the camera's serial ports (the mount, the filter wheel)\n"
        "  --trace relay   script mode's transcript shows every change of the\n"
        "                autoguider socket's relays (--trace serial,relay for both)\n"
        "Files go to $HVK_R4_ROOT, else $XDG_DATA_HOME/hvk_r4, else ~/.local/share/hvk_r4.\n",
        to);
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
    auto bus = platform::usb::make_camera_bus(camera_choice);
    platform::install(&backend);
    platform::install_camera_bus(bus.get());
    const int rc = OwlMain();
    release_camera_channel();
    platform::install_camera_bus(nullptr);
    platform::install(nullptr);
    return rc;
}

// Script mode's clock: the real one for a real camera, whose exposures take
// real time, and for a mount behind an INDI server (the settings file's
// choice), which works on real time; the virtual one for the simulator,
// unless --clock says otherwise. A virtual clock cannot run a real camera.
bool choose_clock(const std::optional<std::string>& given, const std::string& camera, bool indi_mount,
                  platform::headless::ClockKind& kind) {
    using platform::headless::ClockKind;
    const bool real_camera = camera != "sim";
    if (!given) {
        kind = real_camera || indi_mount ? ClockKind::Real : ClockKind::Virtual;
    } else if (*given == "real") {
        kind = ClockKind::Real;
    } else if (*given == "virtual" && !real_camera) {
        kind = ClockKind::Virtual;
    } else if (*given == "virtual") {
        std::fprintf(stderr,
                     "hvk_r4: a virtual clock cannot run a real camera (--camera %s): its exposures take real "
                     "time; use --clock real, or --camera sim\n",
                     camera.c_str());
        return false;
    } else {
        std::fprintf(stderr, "hvk_r4: unknown clock '%s' (use real or virtual)\n", given->c_str());
        return false;
    }
    return true;
}

// Script mode's calendar starts at the computer's time, or at the epoch given.
bool choose_calendar(const std::optional<std::string>& epoch_text, std::int64_t& start_ms) {
    start_ms = platform::headless::real_calendar_ms();
    if (!epoch_text) return true;
    std::int64_t epoch = 0;
    if (!platform::headless::parse_epoch(*epoch_text, epoch)) {
        std::fprintf(stderr, "hvk_r4: --epoch '%s' is not a UT date and time like 2025-01-01T18:50:00\n",
                     epoch_text->c_str());
        return false;
    }
    start_ms = epoch * 1000;
    return true;
}

// The options that take a value, as "--name VALUE" or "--name=VALUE".
struct ValueOption {
    const char* name;
    std::optional<std::string>* target;
};

// Adds the traces named in a list of serial and relay, separated by commas;
// false after saying so when the list names another.
bool add_traces(const std::string& list, bool& trace_serial, bool& trace_relay) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = list.find(',', from);
        const std::string what = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (what == "serial") {
            trace_serial = true;
        } else if (what == "relay") {
            trace_relay = true;
        } else {
            std::fprintf(stderr, "hvk_r4: unknown trace '%s' (use serial or relay)\n", what.c_str());
            return false;
        }
        if (comma == std::string::npos) return true;
        from = comma + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    std::optional<std::string> script_option, camera_option, udev_option, clock_choice, epoch_text;
    bool trace_serial = false, trace_relay = false;
    if (const char* env = std::getenv("HVK_R4_CAMERA"); env && *env) camera_choice = env;

    const ValueOption value_options[] = {
        {"--script", &script_option}, {"--camera", &camera_option}, {"--udev-rule", &udev_option},
        {"--clock", &clock_choice},   {"--epoch", &epoch_text},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // The value of a value option: the rest of "--name=VALUE" or the next argument.
        auto take_value = [&](const std::string& name, std::string& value) {
            if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
                value = a.substr(name.size() + 1);
                return true;
            }
            if (a != name) return false;
            if (i + 1 >= argc) {
                std::fprintf(stderr, "hvk_r4: %s needs a value\n", name.c_str());
                std::exit(2);
            }
            value = argv[++i];
            return true;
        };
        bool taken = false;
        std::string value;
        for (const ValueOption& o : value_options) {
            if (take_value(o.name, value)) {
                *o.target = value;
                taken = true;
                break;
            }
        }
        if (taken) {
            // --udev-rule prints its line at once and ends the program.
            if (udev_option) return print_udev_rule(*udev_option);
        } else if (take_value("--trace", value)) {
            // One or more of serial and relay: repeated, or separated by commas.
            if (!add_traces(value, trace_serial, trace_relay)) return 2;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a.rfind("-", 0) == 0 && a.rfind("-platform", 0) != 0) {
            std::fprintf(stderr, "hvk_r4: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (camera_option) camera_choice = *camera_option;
    const std::string script_path = script_option.value_or("");
    if (!valid_camera_choice(camera_choice)) {
        std::fprintf(stderr, "hvk_r4: unknown camera '%s' (use sim or usb[:VID:PID])\n", camera_choice.c_str());
        return 2;
    }

    const bool script_mode = headless || !script_path.empty();
    if (!script_mode && (clock_choice || epoch_text || trace_serial || trace_relay)) {
        std::fprintf(stderr,
                     "hvk_r4: --clock, --epoch and --trace belong to script mode (--headless --script FILE)\n");
        return 2;
    }
    if (script_mode) {
        if (script_path.empty()) {
            std::fprintf(stderr, "hvk_r4: --headless needs --script FILE\n");
            return 2;
        }
        platform::headless::HeadlessBackend::Options options;
        install_program_settings_rows();   // to read the telescope choice of the settings file
        if (!choose_clock(clock_choice, camera_choice, settings_file_chooses_indi(), options.clock)) return 2;
        if (!choose_calendar(epoch_text, options.calendar_start_ms)) return 2;
        options.recent_lines = 0;   // the transcript goes to standard output; nothing is kept
        std::string text, why;
        if (!platform::headless::read_script_file(script_path, text, why)) {
            std::fprintf(stderr, "hvk_r4: cannot read script %s: %s\n", script_path.c_str(), why.c_str());
            return 2;
        }
        platform::headless::HeadlessBackend backend(options);
        std::string error;
        if (!backend.LoadScript(std::move(text), error)) {
            std::fprintf(stderr, "hvk_r4: %s: %s\n", script_path.c_str(), error.c_str());
            return 2;
        }
        backend.SetTranscriptStream(&std::cout);
        if (trace_serial) platform::headless::start_serial_trace(backend);
        if (trace_relay) platform::headless::start_relay_trace(backend);
        const int rc = run_program(backend);
        platform::headless::stop_serial_trace();
        platform::headless::stop_relay_trace();
        return rc;
    }

#ifdef HVK_HAVE_QT
    auto backend = platform::qt::make_backend(argc, argv);
    return run_program(*backend);
#else
    std::fprintf(stderr, "hvk_r4: built without the desktop; use --headless --script FILE\n");
    return 2;
#endif
}
