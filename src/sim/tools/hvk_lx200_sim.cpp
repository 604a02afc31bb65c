// hvk_lx200_sim: the simulated LX200 mount on a pseudo-terminal, for programs
// that drive a mount through a serial port. It answers as the camera
// interface's simulated mount answers the camera program (the same handset,
// catalogue, horizon and rates), on the real clock: a go-to takes its time,
// a guide pulse moves the mount at the guide rate for its length.
//
//   hvk_lx200_sim --link PATH [--trace FILE] [--latitude DEG] [--longitude DEG]
//                 [--zone HOURS] [--lst HOURS] [--site NAME] [--alt-az] [--high-precision]
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/camera_model.h"
#include "sim/lx200.h"
#include "sim/lx200_format.h"
#include "sim/pty_link.h"

namespace {

constexpr int kMountPort = 1;

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

const char kUsage[] =
    "usage: hvk_lx200_sim --link PATH [options]\n"
    "  --link PATH        the serial port to offer: a link to the mount's terminal\n"
    "  --trace FILE       log every request and answer (milliseconds, request, answer)\n"
    "  --latitude DEG     site latitude, north positive (default 52)\n"
    "  --longitude DEG    site longitude, east positive (default 0)\n"
    "  --zone HOURS       local time minus UTC (default 0)\n"
    "  --lst HOURS        sidereal time at start (default: from the clock and longitude)\n"
    "  --site NAME        site name (default \"HVK sim\")\n"
    "  --alt-az           answer the acknowledge byte as an alt-az mount ('A', not 'P')\n"
    "  --high-precision   start in high precision (\":U#\" switches)\n";

bool Number(const char* text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0;
}

std::int64_t UnixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::uint32_t SteadyMs() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Writes all of `bytes` to the non-blocking terminal; what a full terminal
// cannot take within a second is dropped, as a full receive buffer drops it.
void WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    int waits = 0;
    while (done < bytes.size() && !g_stop) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR) && waits++ < 100) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 10);
        } else {
            break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string link, trace_path;
    sim::HandsetSettings settings;
    sim::CameraModel::Params params;
    double lst = 0.0;
    bool lst_given = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        double v = 0.0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--link" && has_value) {
            link = argv[++i];
        } else if (a == "--trace" && has_value) {
            trace_path = argv[++i];
        } else if (a == "--site" && has_value) {
            settings.site_name = argv[++i];
        } else if (a == "--alt-az") {
            settings.alignment = 'A';
        } else if (a == "--high-precision") {
            settings.high_precision = true;
        } else if ((a == "--latitude" || a == "--longitude" || a == "--zone" || a == "--lst") && has_value &&
                   Number(argv[i + 1], v)) {
            ++i;
            if (a == "--latitude" && v >= -90.0 && v <= 90.0) {
                params.site_latitude_deg = v;
            } else if (a == "--longitude" && v >= -180.0 && v <= 180.0) {
                settings.longitude_deg = v;
            } else if (a == "--zone" && v >= -14.0 && v <= 14.0) {
                settings.zone_hours = v;
            } else if (a == "--lst" && v >= 0.0 && v < 24.0) {
                lst = v;
                lst_given = true;
            } else {
                std::fprintf(stderr, "hvk_lx200_sim: %s %s is out of range\n", a.c_str(), argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "hvk_lx200_sim: cannot use '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (link.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace(nullptr, std::fclose);
    if (!trace_path.empty()) {
        trace.reset(std::fopen(trace_path.c_str(), "w"));
        if (!trace) {
            std::fprintf(stderr, "hvk_lx200_sim: cannot write %s: %s\n", trace_path.c_str(), std::strerror(errno));
            return 1;
        }
    }

    // The signals that end the program are let through only while it waits,
    // so they are never lost between a check and the wait.
    sigset_t stop_signals, waiting;
    sigemptyset(&stop_signals);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop_signals, s);
    sigprocmask(SIG_BLOCK, &stop_signals, &waiting);
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    sim::PtyLink pty;
    std::string error;
    if (!pty.Open(link, error)) {
        std::fprintf(stderr, "hvk_lx200_sim: %s\n", error.c_str());
        return 1;
    }

    // The device time starts now; the calendar and the sky are set from the same moment.
    settings.calendar_start_ms = UnixMs();
    params.start_lst_hours =
        lst_given ? lst : std::fmod(sim::GreenwichSiderealHours(settings.calendar_start_ms) +
                                        settings.longitude_deg / 15.0 + 24.0, 24.0);
    sim::CameraModel device(params, SteadyMs, [](std::uint32_t until) {
        const auto left = static_cast<std::int32_t>(until - SteadyMs());
        if (left > 0) usleep(static_cast<useconds_t>(left) * 1000);
    });
    sim::Lx200 mount(device);
    mount.SetSettings(settings);
    mount.Attach(kMountPort);
    if (trace) {
        mount.SetTrace([&](const std::string& request, const std::string& answer) {
            std::fprintf(trace.get(), "%lld\t%s\t%s\n", static_cast<long long>(device.elapsed_ms()),
                         sim::PrintableBytes(request).c_str(), sim::PrintableBytes(answer).c_str());
            std::fflush(trace.get());
        });
    }

    std::printf("hvk_lx200_sim: LX200 mount on %s, linked at %s\n", pty.device_name().c_str(), link.c_str());
    std::fflush(stdout);

    std::uint8_t buf[512];
    while (!g_stop) {
        pollfd p{pty.master_fd(), POLLIN, 0};
        const int ready = ppoll(&p, 1, nullptr, &waiting);
        if (ready < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "hvk_lx200_sim: waiting for requests: %s\n", std::strerror(errno));
            break;
        }
        if (!(p.revents & POLLIN)) {
            // Hung up with no data: nothing to read until a program opens the port.
            const timespec pause{0, 50 * 1000 * 1000};
            ppoll(nullptr, 0, &pause, &waiting);
            continue;
        }
        const ssize_t n = read(pty.master_fd(), buf, sizeof buf);
        if (n <= 0) continue;
        device.SerialWriteBytes(kMountPort, buf, static_cast<std::size_t>(n));
        const std::size_t pending = device.SerialInputPending(kMountPort);
        if (pending > 0) WriteAll(pty.master_fd(), device.SerialRead(kMountPort, pending));
    }
    pty.Close();
    return 0;
}
