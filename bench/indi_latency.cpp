// How long after a full frame's readout an INDI client holds the FITS file.
// The driver reports (at debug level) the monotonic instant each frame was
// assembled, after its last field arrived over the link; this client notes the
// monotonic instant the frame's BLOB arrives. The difference is the driver's
// FITS making, its upload through the INDI server and the client's decoding; the
// camera link's transfer time lies before the reported instant and is not in it.
//
//   indi_latency PORT FRAMES SECONDS
//
// A client only: it starts no server. scripts/indi_bench.sh runs it against
// the driver's server, which that script starts inside a private network
// namespace with only the loopback interface up.
#include <libindi/baseclient.h>
#include <libindi/basedevice.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kDevice = "HVK CCD";

double monotonic_exact_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

class Client : public INDI::BaseClient {
public:
    std::mutex m;
    std::condition_variable cv;
    bool device = false, have_end = false, have_blob = false;
    std::uint32_t end_ms = 0;
    double blob_ms = 0;
    int blob_bytes = 0;

    void newDevice(INDI::BaseDevice) override {
        std::lock_guard<std::mutex> l(m);
        device = true;
        cv.notify_all();
    }
    void newMessage(INDI::BaseDevice d, int id) override {
        const std::string text = d.messageQueue(id);
        if (text.find("handed to the server") != std::string::npos) std::printf("  %s\n", text.c_str());
        const auto at = text.find("read out at ");
        if (at == std::string::npos) return;
        std::lock_guard<std::mutex> l(m);
        end_ms = static_cast<std::uint32_t>(std::strtoul(text.c_str() + at + 12, nullptr, 10));
        have_end = true;
        cv.notify_all();
    }
    void newBLOB(IBLOB* bp) override {
        const double now = monotonic_exact_ms();
        std::lock_guard<std::mutex> l(m);
        blob_ms = now;
        blob_bytes = bp->size;
        have_blob = true;
        cv.notify_all();
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: indi_latency PORT FRAMES SECONDS\n");
        return 2;
    }
    const int port = std::atoi(argv[1]), frames = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    Client c;
    c.setServer("localhost", static_cast<unsigned>(port));
    c.watchDevice(kDevice);
    if (!c.connectServer()) {
        std::fprintf(stderr, "no server on port %d\n", port);
        return 1;
    }
    c.setBLOBMode(B_ALSO, kDevice, nullptr);
    {
        std::unique_lock<std::mutex> l(c.m);
        if (!c.cv.wait_for(l, std::chrono::seconds(10), [&] { return c.device; })) return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    c.sendNewSwitch(kDevice, "CONNECTION", "CONNECT");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    c.sendNewSwitch(kDevice, "DEBUG", "ENABLE");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    c.sendNewSwitch(kDevice, "DEBUG_LEVEL", "DBG_DEBUG");
    c.sendNewSwitch(kDevice, "READOUT_MODE", "HIGHRES_PROGRESSIVE");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> latencies;
    for (int i = 0; i < frames; ++i) {
        {
            std::lock_guard<std::mutex> l(c.m);
            c.have_end = c.have_blob = false;
        }
        const double start = monotonic_exact_ms();
        c.sendNewNumber(kDevice, "CCD_EXPOSURE", "CCD_EXPOSURE_VALUE", seconds);
        std::unique_lock<std::mutex> l(c.m);
        if (!c.cv.wait_for(l, std::chrono::seconds(static_cast<int>(seconds) + 20),
                           [&] { return c.have_end && c.have_blob; })) {
            std::fprintf(stderr, "frame %d did not arrive (readout instant %s, BLOB %s)\n", i,
                         c.have_end ? "seen" : "missing", c.have_blob ? "seen" : "missing");
            return 1;
        }
        const double latency = c.blob_ms - c.end_ms;
        latencies.push_back(latency);
        std::printf("frame %d: %d bytes, %.0f ms from the request to the FITS, %.1f ms from the end of the "
                    "readout to the FITS\n",
                    i, c.blob_bytes, c.blob_ms - start, latency);
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("end of readout to FITS at the client: median %.1f ms, worst %.1f ms over %d full frames\n",
                latencies[latencies.size() / 2], latencies.back(), frames);
    c.disconnectServer();
    return 0;
}
