/*
 * Writes each guiding or training run to a daily text file in the data root's guidelogs folder and
 * feeds the live guiding graph. guide_log_begin ends any open run, resets the counters, starts the
 * graph history for guiding modes and opens the file for appending with a header. The correction,
 * lost and step calls append one CSV row each and count them, and guide_log_end writes the totals
 * with RMS errors and closes the file. When the folder or file cannot be opened the run has no
 * file and each write is skipped, while the graph calls still go through.
 */
#include "guide/guide_log.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "core/messages.h"
#include "guide/guide_graph.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "settings/settings.h"

namespace {

struct Run {
    std::FILE* file = nullptr;
    std::string path;
    std::uint32_t start_ms = 0;
    long corrections = 0, pulses = 0, lost = 0;
    double sum_x = 0.0, sum_y = 0.0;   // sums of squared errors, pixels²
    // Corrections counted into the sums; glitches are left out.
    long samples = 0;
};
Run g_run;

const char* camera_name(GuideLogCamera c) {
    switch (c) {
        case GuideLogCamera::Main: return "main camera";
        case GuideLogCamera::Self: return "self-guiding";
        case GuideLogCamera::Guider: return "guider camera";
        case GuideLogCamera::TrainMain: return "training, main camera";
        case GuideLogCamera::TrainGuider: return "training, guider camera";
    }
    return "";
}

// Each line is flushed at once, so the file holds every row written so far.
void line(const char* text) {
    if (!g_run.file) return;
    std::fputs(text, g_run.file);
    std::fputc('\n', g_run.file);
    std::fflush(g_run.file);
}

std::string ut_stamp(bool date) {
    const std::tm t = ut_now();
    char buf[40];
    if (date) {
        std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
    } else {
        std::strftime(buf, sizeof buf, "%H:%M:%S", &t);
    }
    return buf;
}

double seconds() { return static_cast<std::uint32_t>(timeGetTime() - g_run.start_ms) / 1000.0; }

const char* why_text(const AxisPulse& a) {
    switch (a.why) {
        case NoPulse::None: return "pulse";
        case NoPulse::Small: return "small";
        case NoPulse::Short: return "short";
        case NoPulse::Glitch: return "glitch";
    }
    return "";
}

}  // namespace

std::string guide_log_name(long long t) {
    // Shifting the time back 12 hours makes the name change at local noon, so a night that crosses
    // midnight stays in one file: 01:00 on the 6th gives the file of the 5th.
    const std::tm lt = platform::local_time(static_cast<std::int64_t>(t) - 12 * 3600);
    char buf[40];
    std::strftime(buf, sizeof buf, "guide_%Y-%m-%d.txt", &lt);
    return buf;
}

bool guide_log_open() { return g_run.file != nullptr; }

std::string guide_log_path() { return g_run.path; }

void guide_log_begin(GuideLogCamera camera, int exposure_ms, const std::string& calibration,
                     const std::string& thresholds) {
    if (g_run.file) guide_log_end();
    // The counters are reset after the old run is ended, so its totals never mix into the new one.
    g_run = Run{};
    // The graphs follow guiding runs; a training leaves the last run shown.
    if (camera == GuideLogCamera::Main || camera == GuideLogCamera::Self || camera == GuideLogCamera::Guider) {
        guide_history_begin(camera_name(camera));
    }
    const std::string dir = platform::data_root() + "/guidelogs";
    // If the folder or file cannot be made, the run goes on without a file; the graph history has
    // already begun.
    if (!platform::make_dirs(dir)) return;
    g_run.path = dir + "/" + guide_log_name(platform::calendar_now());
    g_run.file = std::fopen(g_run.path.c_str(), "a");
    if (!g_run.file) return;
    g_run.start_ms = timeGetTime();
    char buf[512];
    std::snprintf(buf, sizeof buf, "# run start %s UT, %s, exposure %d ms", ut_stamp(true).c_str(),
                  camera_name(camera), exposure_ms);
    line(buf);
    line(("# calibration " + calibration).c_str());
    line(("# thresholds " + thresholds).c_str());
    line("ut,t_s,x,y,dx_px,dy_px,ra_dir,ra_ms,dec_dir,dec_ms,note");
}

void guide_log_correction(double x, double y, const Correction& c) {
    guide_history_correction(c);
    if (!g_run.file) return;
    ++g_run.corrections;
    // Thousandths to pixels: dx 1250 is 1.250 px.
    const double ex = c.dx / 1000.0, ey = c.dy / 1000.0;
    const bool glitch = c.ra.why == NoPulse::Glitch;
    // Glitch frames count as corrections but stay out of the RMS sums.
    if (!glitch) {
        g_run.sum_x += ex * ex;
        g_run.sum_y += ey * ey;
        ++g_run.samples;
    }
    if (c.ra.sent()) ++g_run.pulses;
    if (c.dec.sent()) ++g_run.pulses;
    char buf[256];
    // An axis that sent nothing shows '-' and 0; a glitch writes "glitch" as both notes, otherwise
    // each axis gives its own reason.
    std::snprintf(buf, sizeof buf, "%s,%.3f,%.1f,%.1f,%.3f,%.3f,%c,%d,%c,%d,%s %s", ut_stamp(false).c_str(), seconds(),
                  x, y, ex, ey, c.ra.sent() ? c.ra.dir : '-', c.ra.sent() ? c.ra.ms : 0,
                  c.dec.sent() ? c.dec.dir : '-', c.dec.sent() ? c.dec.ms : 0, glitch ? "glitch" : why_text(c.ra),
                  glitch ? "glitch" : why_text(c.dec));
    line(buf);
}

void guide_log_lost(double x, double y) {
    guide_history_lost();
    if (!g_run.file) return;
    ++g_run.lost;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s,%.3f,%.1f,%.1f,,,-,0,-,0,lost", ut_stamp(false).c_str(), seconds(), x, y);
    line(buf);
}

void guide_log_step(double x, double y, char dir, int ms) {
    if (!g_run.file) return;
    // Only steps with ms > 0 count as pulses.
    if (ms > 0) ++g_run.pulses;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s,%.3f,%.1f,%.1f,,,%c,%d,-,0,training step", ut_stamp(false).c_str(), seconds(),
                  x, y, dir ? dir : '-', ms);
    line(buf);
}

void guide_log_result(const std::string& text) { line(("# result " + text).c_str()); }

void guide_log_end() {
    // The graph history ends even when the run has no file.
    guide_history_end();
    if (!g_run.file) return;
    // With no samples the divisor is 1, so both RMS values print as 0 instead of dividing by zero.
    const double n = g_run.samples > 0 ? static_cast<double>(g_run.samples) : 1.0;
    char buf[256];
    std::snprintf(buf, sizeof buf, "# run end %s UT, %ld corrections, %ld pulses, %ld lost, rms_x %.3f px, rms_y %.3f px",
                  ut_stamp(true).c_str(), g_run.corrections, g_run.pulses, g_run.lost, std::sqrt(g_run.sum_x / n),
                  std::sqrt(g_run.sum_y / n));
    line(buf);
    std::fclose(g_run.file);
    g_run.file = nullptr;
}
