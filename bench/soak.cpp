// Soak runs on the simulated camera and the virtual clock: whole nights of
// exposures (and an hour of focus frames at their fastest) through the same
// code an observer uses, to show that memory and open files stay flat.
//
//   hvk_soak [--exposure-hours H] [--focus-hours H] [--selfguide-hours H] [--guider-hours H]
//
// Then self-guided exposures of an hour each, back to back, and guider-camera
// guiding in sessions of an hour, on a sky with drift, periodic error,
// backlash and seeing (24 virtual hours each by default), with the worst
// hour's guiding RMS and whether the star was ever lost.
//
// For each run it prints the resident memory and the open file descriptors
// after the first virtual hour (the first tenth of a shorter run) and at the end, and the real seconds each
// virtual hour took. Files go to a scratch data folder that is removed at the end,
// unless HVK_SOAK_KEEP=1 is set: then its path is printed, to read the guide
// logs and the settings file afterwards.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../tests/support/guiding_session.h"
#include "camera/transport.h"
#include "capture/camera_dialog.h"
#include "core/state.h"
#include "files/auto_save.h"
#include "platform/headless/headless_backend.h"
#include "platform/host.h"
#include "platform/usb/sim_bus.h"
#include "settings/settings.h"
#include "ui/app.h"

namespace {

constexpr std::uint32_t kHourMs = 3600u * 1000u;

long resident_kb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

int open_fds() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
        n -= 3;   // ".", ".." and the descriptor of the listing itself
    }
    return n;
}

struct Sample {
    long rss_kb = -1;
    int fds = -1;
    double real_s = 0;
};

// The headless platform, sampling memory once the virtual clock passes the
// first hour; every displayed frame writes the display file, so the sample is
// taken at the first frame after it.
class SoakBackend : public platform::headless::HeadlessBackend {
public:
    void FileWritten(const std::string& path, long size) override {
        HeadlessBackend::FileWritten(path, size);
        if (!first_hour.fds_set && Now() - start >= first_sample) {
            first_hour.sample = take();
            first_hour.fds_set = true;
        }
    }
    Sample take() const {
        Sample s;
        s.rss_kb = resident_kb();
        s.fds = open_fds();
        s.real_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - real_start).count();
        return s;
    }
    // The first sample is taken after the first hour, or after the first tenth
    // of a run of ten hours or less, so a short run still shows its growth.
    void Begin(double hours) {
        first_sample = static_cast<std::uint32_t>(std::min(1.0, hours / 10) * kHourMs);
        start = Now();
        real_start = std::chrono::steady_clock::now();
        first_hour = {};
    }
    struct {
        Sample sample;
        bool fds_set = false;
    } first_hour;
    std::uint32_t start = 0;
    std::uint32_t first_sample = kHourMs;
    std::chrono::steady_clock::time_point real_start;
};

void report(const char* what, double hours, const SoakBackend& b, const Sample& end) {
    const Sample& h1 = b.first_hour.sample;
    std::printf("%s, %g virtual hours:\n", what, hours);
    if (!b.first_hour.fds_set) {
        std::printf("  resident memory at the end %8.1f MB, open descriptors %d (no first sample was taken)\n",
                    end.rss_kb / 1024.0, end.fds);
        std::printf("  real seconds per virtual hour %.2f\n", hours > 0 ? end.real_s / hours : 0.0);
        std::fflush(stdout);
        return;
    }
    const double at = b.first_sample / 3600000.0;
    std::printf("  resident memory  after %g h %8.1f MB   at the end %8.1f MB   growth %+.2f MB\n", at,
                h1.rss_kb / 1024.0, end.rss_kb / 1024.0, (end.rss_kb - h1.rss_kb) / 1024.0);
    std::printf("  open descriptors after %g h %8d      at the end %8d\n", at, h1.fds, end.fds);
    std::printf("  real seconds per virtual hour %.2f\n", hours > 0 ? end.real_s / hours : 0.0);
    std::fflush(stdout);
}

// Continuous 60-second binned exposures with auto-save, stopped by a key after `hours`.
void exposures(SoakBackend& b, TNoct_rz4App& app, double hours) {
    b.Begin(hours);
    const auto stop = static_cast<std::uint32_t>(hours * kHourMs);
    b.ScheduleLine(b.Now() + stop, "key esc");
    b.OnDialog(THVDialog::kResource, [](platform::TDialog& d) {
        d.CheckDlgButton(126, true);
        d.EvCommand(126);   // binned
        d.CheckDlgButton(704, true);
        d.EvCommand(704);   // seconds
        d.SetDlgItemInt(105, 60);
        if (!auto_save_fits) d.EvCommand(116);
        d.EvCommand(118);   // continuous
        d.EvCommand(1);
    });
    app.MainWindow()->SendCommand(12);
    report("Continuous 60 s exposures with auto-save", hours, b, b.take());
}

// Focus mode at its fastest: 1 ms frames, no pause between them, stopped by a
// click after `hours`.
void focus(SoakBackend& b, TNoct_rz4App& app, double hours) {
    b.Begin(hours);
    focus_delay = 0;
    const auto stop = static_cast<std::uint32_t>(hours * kHourMs);
    b.ScheduleLine(b.Now() + stop, "click 5 5");
    b.OnDialog(THVDialog::kResource, [](platform::TDialog& d) {
        d.CheckDlgButton(701, true);
        d.EvCommand(701);   // thousandths
        d.SetDlgItemInt(105, 1);
        d.EvCommand(107);   // Start: focus frames until the click
        d.EvCommand(2);
    });
    app.MainWindow()->SendCommand(12);
    report("Focus mode, 1 ms frames", hours, b, b.take());
}

// Guiding sessions of an hour in `mode`, back to back for `hours`, on the
// guiding rig's simulator (a sky of its own, on the headless platform of its
// own). The memory is first sampled after the first session, once every
// buffer of a whole session (the frame read at its end included) exists.
void guided(const char* what, guiding_session::Mode mode, double hours) {
    guiding_session::Rig rig;
    // The runs before leave the camera dialog's choices behind; these are
    // single exposures, one per session.
    continuous = 0;
    series_exposure = 0;
    no_images = 1;
    slewx = 3;
    slewy = 2;
    guider_slewx = 2;
    guider_slewy = 2;
    const std::uint32_t start = platform::now_ms();
    const auto real_start = std::chrono::steady_clock::now();
    auto take = [&] {
        Sample s;
        s.rss_kb = resident_kb();
        s.fds = open_fds();
        s.real_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - real_start).count();
        return s;
    };
    Sample first;
    bool have_first = false;
    const int sessions = std::max(1, static_cast<int>(hours + 0.5));
    double worst_rms = 0;
    int lost = 0, done = 0;
    bool short_session = false;
    for (; done < sessions && !lost && !short_session; ++done) {
        // The first mount command of a session reads the settings file, which
        // the program's runs before wrote with no telescope and their own
        // calibration: the rig's socket guiding and calibration are set and
        // saved for each session, so the file read says what the rig uses.
        telescope = 'b';
        slewx = 3;
        slewy = 2;
        SaveINIFile();
        const std::uint32_t t0 = platform::now_ms();
        const guiding_session::Result r = rig.Run(mode, 60);
        worst_rms = std::max(worst_rms, r.rms);
        lost += r.lost ? 1 : 0;
        if (!have_first) {
            first = take();
            have_first = true;
        }
        if (platform::now_ms() - t0 < 30u * 60u * 1000u) {
            short_session = true;
            std::printf("  session %d ended early; the last message: %s\n", done + 1, rig.LastBox().c_str());
        }
    }
    const Sample end = take();
    const double ran = (platform::now_ms() - start) / 3600000.0;
    std::printf("%s, %g virtual hours (%d sessions of an hour):\n", what, ran, done);
    std::printf("  resident memory  after 1 h %8.1f MB   at the end %8.1f MB   growth %+.2f MB\n", first.rss_kb / 1024.0,
                end.rss_kb / 1024.0, (end.rss_kb - first.rss_kb) / 1024.0);
    std::printf("  open descriptors after 1 h %8d      at the end %8d\n", first.fds, end.fds);
    std::printf("  guiding: worst hour's RMS %.2f px, star lost %s\n", worst_rms, lost ? "YES" : "never");
    std::printf("  real seconds per virtual hour %.2f\n", ran > 0 ? end.real_s / ran : 0.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    double exposure_hours = 48, focus_hours = 1, selfguide_hours = 24, guider_hours = 24;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--exposure-hours") exposure_hours = std::atof(argv[i + 1]);
        else if (a == "--focus-hours") focus_hours = std::atof(argv[i + 1]);
        else if (a == "--selfguide-hours") selfguide_hours = std::atof(argv[i + 1]);
        else if (a == "--guider-hours") guider_hours = std::atof(argv[i + 1]);
    }
    char tmpl[] = "/tmp/hvk_soak_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    setenv("HVK_R4_ROOT", tmpl, 1);
    if (chdir(tmpl) != 0) return 1;

    std::ofstream sink("/dev/null");
    SoakBackend backend;
    backend.SetTranscriptStream(&sink);
    platform::install(&backend);
    platform::usb::SimBus bus;
    platform::install_camera_bus(&bus);
    {
        TNoct_rz4App app;
        app.InitInstance();
        if (exposure_hours > 0) exposures(backend, app, exposure_hours);
        if (focus_hours > 0) focus(backend, app, focus_hours);
    }
    release_camera_channel();
    platform::install_camera_bus(nullptr);
    platform::install(nullptr);
    if (selfguide_hours > 0)
        guided("Self-guided exposures of an hour", guiding_session::Mode::Self, selfguide_hours);
    if (guider_hours > 0) guided("Guider-camera guiding", guiding_session::Mode::Guider, guider_hours);
    // HVK_SOAK_KEEP=1 keeps the run's folder (guide logs, settings) to read afterwards.
    const char* keep = std::getenv("HVK_SOAK_KEEP");
    if (keep && *keep == '1') {
        std::printf("files kept in %s\n", tmpl);
    } else {
        std::error_code ec;
        std::filesystem::remove_all(tmpl, ec);
    }
    return 0;
}
