/*
 * Checks the main camera's readout on a headless platform whose bus records every block written
 * and replays queued replies. It covers the read commands and their reply lengths, and how fields,
 * binned frames and guider bytes land in the image planes. It also covers the one-time download
 * timing, odd-row interpolation, and the field-variation correction compared bit for bit with a
 * single-precision reference. The rest covers the focus, guide, self-guide and guider-camera
 * frames with their waits and gains. TimedBus wraps each opened channel so every transfer is
 * stamped with the virtual clock and each read advances it, which lets waits be checked as clock
 * differences. Settings and planes are globals, so each test sets what it reads.
 */
#include "camera/readout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/commands.h"
#include "camera/exposure_call.h"
#include "camera/transport.h"
#include "core/state.h"
#include "fake_camera_bus.h"

namespace {

using camera_test::Bytes;
using platform::headless::HeadlessBackend;

// Columns of a full-resolution row; every plane index below is row × W + column.
constexpr int W = kFullWidth;

// A channel that stamps every transfer with the virtual clock and lets a read
// take `read_ms` of it, as a real transfer would.
struct Timing {
    // Virtual milliseconds each read consumes; zero leaves the clock still.
    std::uint32_t read_ms = 0;
    // Clock value at the start of each write and each read, one entry per transfer, in call order.
    std::vector<std::uint32_t> write_times, read_times;
};

// Stamps each transfer, then forwards it to the wrapped channel. Write leaves the clock alone,
// while Read advances it by read_ms before forwarding. Code timing a read therefore sees read_ms
// elapse, and the next stamp is that much later.
class TimedChannel : public platform::CameraChannel {
public:
    TimedChannel(std::unique_ptr<platform::CameraChannel> inner, HeadlessBackend& backend, Timing& timing)
        : inner_(std::move(inner)), backend_(backend), timing_(timing) {}
    bool Write(const unsigned char* data, std::size_t n, std::size_t& written) override {
        timing_.write_times.push_back(backend_.Now());
        return inner_->Write(data, n, written);
    }
    bool Read(unsigned char* data, std::size_t n, std::size_t& got) override {
        timing_.read_times.push_back(backend_.Now());
        backend_.AdvanceClock(timing_.read_ms);
        return inner_->Read(data, n, got);
    }
    int LastError() const override { return inner_->LastError(); }
    const platform::UsbInterfaceInfo& Info() const override { return inner_->Info(); }

private:
    std::unique_ptr<platform::CameraChannel> inner_;
    HeadlessBackend& backend_;
    Timing& timing_;
};

// Opens the channel through FakeBus and wraps it, so every channel of this bus shares the one
// Timing; a failed open comes back as null with the inner reason.
class TimedBus : public camera_test::FakeBus {
public:
    explicit TimedBus(HeadlessBackend& backend) : backend_(backend) {}
    std::unique_ptr<platform::CameraChannel> Open(const platform::UsbInterfaceInfo& which,
                                                  platform::OpenFailure& why) override {
        auto inner = FakeBus::Open(which, why);
        if (!inner) return nullptr;
        return std::make_unique<TimedChannel>(std::move(inner), backend_, timing);
    }
    Timing timing;

private:
    HeadlessBackend& backend_;
};

// The headless platform with one camera interface found, a full-resolution
// geometry and the readout pointers bound to their planes.
class Readout : public ::testing::Test {
protected:
    // Installs platform and bus before enumeration, which must find exactly the one interface
    // added. It then binds the global readout pointers to the global planes, so reads land in
    // image_int and image_guider_int.
    void SetUp() override {
        platform::install(&backend);
        platform::install_camera_bus(&bus);
        bus.Add(0, 0x1234, 0x5678);
        ASSERT_EQ(CollectingUSBHidInfo(), 1);
        init_planes();
        binned = 0;
        RZ_binned();
        charimageptr = reinterpret_cast<char*>(image_int);
        imageptr = intimageptr = image_int;
        guider_imageptr = image_guider_int;
        charguiderimageptr = reinterpret_cast<unsigned char*>(image_guider_int);
        guider_trialptr = trial_guider_int;
        guider_darkframeptr = guider_darkframe_int;
        // The guider's filter and gain as the program starts.
        guider_use_median = 1;
        // Stretch 8 is gain 1 in the guider gain steps checked below, so guider reads give
        // unscaled values unless a test changes it.
        guider_stretch = 8;
    }
    // Releases the channel first, then uninstalls in reverse order of installation.
    void TearDown() override {
        release_camera_channel();
        platform::install_camera_bus(nullptr);
        platform::install(nullptr);
    }
    camera_test::Wire& wire() { return *bus.wire; }
    // Replies are consumed in queue order, one per read.
    void Reply(Bytes b) { wire().replies.push_back(std::move(b)); }
    // Blocks written that equal `block`.
    int Count(const Bytes& block) const {
        return static_cast<int>(std::count(bus.wire->writes.begin(), bus.wire->writes.end(), block));
    }

    HeadlessBackend backend;
    TimedBus bus{backend};
};

// Clear blocks compared whole against the writes; kGuiderClear differs from kWiper only in byte 4.
const Bytes kClearvert{0x40, 0x01, 0x08, 0, 0, 0, 0, 0};
const Bytes kWiper{0x40, 0x01, 0, 0, 0, 0, 0, 0};
const Bytes kGuiderClear{0x40, 0x01, 0, 0, 0x01, 0, 0, 0};

// Little-endian bytes of 16-bit samples, as the camera sends them.
Bytes le_bytes(const std::vector<unsigned short>& samples) {
    // 0x1234 becomes 0x34, 0x12.
    Bytes out(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        out[2 * i] = static_cast<unsigned char>(samples[i] & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(samples[i] >> 8);
    }
    return out;
}

// A distinct value for every (row, column) of a field.
unsigned short field_value(int r, int x) { return static_cast<unsigned short>(r * 211 + x * 7 + 1); }

// One field reply: kFieldRows rows of W samples, row r holding field_value(r, x), as little-endian
// bytes.
Bytes field_reply() {
    std::vector<unsigned short> s(kFieldRows * W);
    for (int r = 0; r < kFieldRows; ++r)
        for (int x = 0; x < W; ++x) s[r * W + x] = field_value(r, x);
    return le_bytes(s);
}

// One read of the exposure call with the program's settings (exposure,
// focus_x, focus_y) into the image plane.
void read(ReadoutMode mode, int field = 3, int line = 0) {
    ExposureRequest r;
    r.mode = mode;
    r.ms = exposure;
    r.field = field;
    r.line = line;
    r.x = focus_x;
    r.y = focus_y;
    r.plane = image_int;
    read_frame(r);
}

// Byte 1 of a read command is 2 for a delayed read and 3 for an immediate one.
bool is_read_command(const Bytes& b) { return b.size() >= 2 && (b[1] == 2 || b[1] == 3); }

// ---- The read commands on the wire ----

TEST_F(Readout, ReadCommandsAskForTheirReplyLengths) {
    struct Case {
        const char* name;
        void (*run)();
        int exposure_ms;
        std::size_t reply;       // length of the one read asked for
        unsigned char command;   // 2 delayed, 3 now
        unsigned char camera;    // index byte
        int guider_clears;       // guider clears written after the read
    };
    // No replies are queued, so only what is written and asked for is checked. The delayed command
    // is 22 bytes and the immediate one 18. Binned switches at 1000 ms (999 delayed, 1000 now);
    // the field read is delayed at 800 and immediate at 2000; the focus read is still delayed at
    // 1000. Guider reads use camera index 1.
    const Case cases[] = {
        {"field read, short", [] { read(ReadoutMode::Field); }, 800, 436160, 2, 0, 0},
        {"field read, long", [] { read(ReadoutMode::Field); }, 2000, 436160, 3, 0, 0},
        {"binned read", [] { read(ReadoutMode::Binned); }, 999, 218080, 2, 0, 0},
        {"binned read at one second", [] { read(ReadoutMode::Binned); }, 1000, 218080, 3, 0, 0},
        {"focus read", [] { read(ReadoutMode::Focus); }, 1000, 32768, 2, 0, 0},
        {"guide read", [] { read(ReadoutMode::Guide); }, 1500, 32768, 3, 0, 0},
        {"guider read", HV_autoguider_read, 100, 145000, 3, 1, 0},
        {"guider clear", HV_autoguider_clear, 100, 145000, 3, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire().writes.clear();
        wire().read_sizes.clear();
        exposure = c.exposure_ms;
        c.run();
        // Each run asks for exactly one read, of the listed length.
        ASSERT_EQ(wire().read_sizes, std::vector<std::size_t>{c.reply});
        ASSERT_EQ(wire().writes.size(), 1u + c.guider_clears);
        const Bytes& cmd = wire().writes[0];
        ASSERT_TRUE(is_read_command(cmd));
        EXPECT_EQ(cmd[1], c.command);
        EXPECT_EQ(cmd.size(), c.command == 2 ? 22u : 18u);
        EXPECT_EQ(cmd[4], c.camera);
        for (int i = 1; i <= c.guider_clears; ++i) EXPECT_EQ(wire().writes[i], kGuiderClear);
        // byte_count is checked for every case but the guider clear, whose two clears follow the
        // read.
        if (c.guider_clears == 0) {
            EXPECT_EQ(camera().byte_count(), static_cast<long>(c.reply));
        }
    }
}

// ---- Field placement ----

TEST_F(Readout, FieldReadPlacesTheFieldIntoAlternateRows) {
    // Sentinel that marks rows the read must not touch.
    constexpr unsigned short kBefore = 0xABCD;
    for (int line : {0, 1}) {
        SCOPED_TRACE(line);
        std::fill(std::begin(image_int), std::end(image_int), kBefore);
        interlaced_line = line;
        ccd_frame = line ? 2 : 1;
        Reply(field_reply());
        read(ReadoutMode::Field, ccd_frame, interlaced_line);
        EXPECT_EQ(wire().writes.back()[2], ccd_frame);
        for (int y = 0; y < kFullHeight; ++y) {
            const bool ours = (y % 2) == line;
            for (int x = 0; x < W; ++x) {
                const unsigned short want = ours ? field_value(y / 2, x) : kBefore;
                ASSERT_EQ(image_int[y * W + x], want) << "row " << y << " column " << x;
            }
        }
        // Nothing past the frame is written.
        EXPECT_EQ(image_int[kFullHeight * W], kBefore);
    }
}

TEST_F(Readout, PlaceFieldKeepsTheOtherRows) {
    const Bytes field = field_reply();
    std::vector<unsigned short> plane(kPlaneSamples, 7);
    place_field(field.data(), plane.data(), 0);
    std::vector<unsigned short> both = plane;
    place_field(field.data(), both.data(), 1);
    for (int y = 0; y < kFullHeight; ++y) {
        EXPECT_EQ(plane[y * W + 5], y % 2 ? 7 : field_value(y / 2, 5));
        EXPECT_EQ(both[y * W + 5], field_value(y / 2, 5));
    }
}

TEST_F(Readout, BinnedReadCopiesTheReplyToThePlaneStart) {
    std::fill(std::begin(image_int), std::end(image_int), 0x5555);
    // 376 × 290 binned samples, copied in order to the start of the plane with no row spacing.
    std::vector<unsigned short> s(376 * 290);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<unsigned short>(i * 13 + 3);
    Reply(le_bytes(s));
    read(ReadoutMode::Binned);
    for (std::size_t i = 0; i < s.size(); ++i) ASSERT_EQ(image_int[i], s[i]) << i;
    // The sample just past the binned frame keeps the sentinel.
    EXPECT_EQ(image_int[s.size()], 0x5555);
}

TEST_F(Readout, GuiderBytesBecomeHighBytes) {
    std::fill(std::begin(image_guider_int), std::end(image_guider_int), 0x1111);
    Bytes reply(kGuiderSamplesRead);
    // One byte per guider sample; bytes 0 and 255 cover both ends, 255 becoming 65280.
    for (std::size_t i = 0; i < reply.size(); ++i) reply[i] = static_cast<unsigned char>((i * 37) & 0xFF);
    reply[0] = 0;
    reply[1] = 255;
    Reply(reply);
    HV_autoguider_read();
    for (std::size_t i = 0; i < reply.size(); ++i) ASSERT_EQ(image_guider_int[i], reply[i] * 256) << i;
    EXPECT_EQ(image_guider_int[kGuiderSamplesRead], 0x1111);
}

TEST_F(Readout, GuiderClearDiscardsTheFrame) {
    std::fill(std::begin(image_guider_int), std::end(image_guider_int), 0x1111);
    // The clear still consumes a full reply, yet no guider sample changes.
    Reply(Bytes(kGuiderSamplesRead, 0x80));
    HV_autoguider_clear();
    EXPECT_TRUE(std::all_of(std::begin(image_guider_int), std::end(image_guider_int),
                            [](unsigned short v) { return v == 0x1111; }));
}

// ---- Download timing ----

TEST_F(Readout, DownloadTimeIsMeasuredOnceOnLongExposures) {
    struct Case {
        const char* name;
        int exposure_ms;
        int before;
        std::uint32_t transfer_ms;
        int after;
    };
    // read_ms makes each read take transfer_ms of virtual time, the value link_ms is expected to
    // record. A starting 3000 is replaced after a 501 ms exposure but not after 500, and a
    // starting 800 is kept even at 5000 ms.
    const Case cases[] = {
        {"long exposure measures", 501, 3000, 1234, 1234},
        {"500 ms is too short", 500, 3000, 1234, 3000},
        {"already measured", 5000, 800, 1234, 800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exposure = c.exposure_ms;
        camera().set_link_ms(c.before);
        bus.timing.read_ms = c.transfer_ms;
        read(ReadoutMode::Field);
        EXPECT_EQ(camera().link_ms(), c.after);
    }
    // A later read of a different length keeps the first measurement.
    camera().set_link_ms(Camera::kLinkNotMeasured);
    exposure = 2000;
    bus.timing.read_ms = 900;
    read(ReadoutMode::Field);
    bus.timing.read_ms = 1700;
    read(ReadoutMode::Field);
    EXPECT_EQ(camera().link_ms(), 900);
}

// ---- Odd-row interpolation ----

TEST_F(Readout, FillBinnedAveragesWithoutOverflowAndLeavesTheLastRow) {
    std::vector<unsigned short> plane(kPlaneSamples);
    for (int y = 0; y < kFullHeight; ++y)
        for (int x = 0; x < W; ++x)
            plane[y * W + x] = static_cast<unsigned short>(y % 2 ? 999 : (y * 977 + x * 31) & 0xFFFF);
    // Saturated pairs must not wrap.
    for (int x = 0; x < W; x += 3) plane[100 * W + x] = plane[102 * W + x] = 65535;
    // Column 1 pairs 65535 with 65534: the sum 131069 halves to 65534 only if it is formed wider
    // than 16 bits.
    plane[100 * W + 1] = 65535;
    plane[102 * W + 1] = 65534;
    const std::vector<unsigned short> before = plane;
    fill_binned(plane.data());
    for (int y = 0; y < kFullHeight; ++y) {
        for (int x = 0; x < W; ++x) {
            unsigned want = before[y * W + x];
            // Odd rows up to 577 become the floor of their neighbours' mean; row 579 has no row
            // below and keeps its value.
            if (y % 2 == 1 && y <= 577)
                want = (static_cast<unsigned>(before[(y - 1) * W + x]) + before[(y + 1) * W + x]) / 2;
            ASSERT_EQ(plane[y * W + x], want) << "row " << y << " column " << x;
        }
    }
    EXPECT_EQ(plane[101 * W + 0], 65535);
    EXPECT_EQ(plane[101 * W + 1], 65534);
    EXPECT_EQ(plane[579 * W + 10], 999);
}

// ---- Field-variation correction ----

constexpr int kBias = 500;

// A full frame whose even rows hold a level rising across the columns from
// about 3000 to 50000 above the bias (and a little down the rows), and whose odd rows respond with
// gain(level) times the mean of their neighbours. Row 0 is a dark row, so the
// bias the correction estimates (8/10 of its mean) is exactly kBias.
std::vector<unsigned short> field_frame(const std::function<double(double)>& gain, double lo = 3000,
                                        double hi = 50000, double per_row = 3.0) {
    std::vector<unsigned short> p(kPlaneSamples, 0);
    // Level rises linearly from lo at column 0 to hi at column W − 1, plus per_row for each row.
    auto level = [&](int y, int x) { return lo + (hi - lo) * x / (W - 1) + per_row * y; };
    for (int y = 0; y < kFullHeight; y += 2)
        for (int x = 0; x < W; ++x) p[y * W + x] = static_cast<unsigned short>(std::lround(kBias + level(y, x)));
    // Row 0 is overwritten with 625, whose 8/10 is exactly 500.
    for (int x = 0; x < W; ++x) p[x] = kBias * 10 / 8;
    for (int y = 1; y < kFullHeight; y += 2) {
        for (int x = 0; x < W; ++x) {
            // Row 579 has no row below, so its neighbour mean uses row 578 twice.
            const double below = y + 1 < kFullHeight ? level(y + 1, x) : level(y - 1, x);
            const double mean = (level(y - 1, x) + below) / 2;
            // With constant gain 0.95, a neighbour mean of 20000 gives an odd sample of 500 +
            // 19000 = 19500.
            p[y * W + x] = static_cast<unsigned short>(std::lround(kBias + gain(mean) * mean));
        }
    }
    return p;
}

// Mean relative difference of the corrected odd rows from their neighbours' mean.
double odd_row_error(const std::vector<unsigned short>& p) {
    double sum = 0;
    long n = 0;
    // The same rows and columns the correction changes, so the error measures only corrected
    // samples.
    for (int y = 3; y <= 575; y += 2) {
        for (int x = 1; x < W; ++x) {
            const double mean = (p[(y - 1) * W + x] + p[(y + 1) * W + x]) / 2.0 - kBias;
            sum += std::abs(p[y * W + x] - kBias - mean) / mean;
            ++n;
        }
    }
    return sum / n;
}

TEST_F(Readout, CorrectVariationPullsTheOddFieldToTheEvenField) {
    struct Case {
        const char* name;
        std::function<double(double)> gain;
        double tolerance;  // mean relative error left after the correction
    };
    // Before correction a constant gain of 0.95 leaves a relative error of about 0.05, above the
    // 0.02 checked.
    const Case cases[] = {
        {"constant gain", [](double) { return 0.95; }, 0.0002},
        {"gain rising with brightness", [](double l) { return 0.90 + 0.08 * l / 50000; }, 0.0015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned short> p = field_frame(c.gain);
        const std::vector<unsigned short> before = p;
        const double error_before = odd_row_error(p);
        correct_variation(p.data());
        EXPECT_GT(error_before, 0.02);
        EXPECT_LT(odd_row_error(p), c.tolerance);
        // Even rows, the odd rows outside 3 … 575 and column 0 stay as they were.
        for (int y = 0; y < kFullHeight; ++y) {
            const bool corrected = y % 2 == 1 && y >= 3 && y <= 575;
            for (int x = 0; x < W; ++x) {
                if (!corrected || x == 0) {
                    ASSERT_EQ(p[y * W + x], before[y * W + x]) << y << "," << x;
                }
            }
        }
        // The correction only brightens.
        for (int y = 3; y <= 575; y += 2)
            for (int x = 1; x < W; ++x) ASSERT_GE(p[y * W + x], before[y * W + x]);
    }
}

TEST_F(Readout, CorrectVariationLeavesFramesItCannotFitOrNeedNotCorrect) {
    struct Case {
        const char* name;
        std::vector<unsigned short> frame;
    };
    // Traced through the reference below: gain 1.04 makes every odd sample brighter than its
    // neighbours' mean, so none is changed. Levels of 200 … 1900 or 60500 … 64900 above bias fall
    // outside 2000 … 60000 and leave no bin to fit. Levels of 20000 … 20100 give odd samples of
    // 18000 … 18090, all in bin 70, so the fit has no spread.
    const Case cases[] = {
        {"odd rows never darker", field_frame([](double) { return 1.04; })},
        {"no neighbours between 2000 and 60000", field_frame([](double) { return 0.9; }, 200, 1900, 0)},
        {"neighbours all saturated", field_frame([](double) { return 0.9; }, 60500, 64900, 0)},
        {"one brightness bin only", field_frame([](double) { return 0.9; }, 20000, 20100, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned short> p = c.frame;
        correct_variation(p.data());
        EXPECT_EQ(p, c.frame);
    }
}

// The correction as described, sample by sample, all in single precision.
void correct_variation_reference(unsigned short* p) {
    // Samples as ints, so the differences below can go negative.
    auto at = [p](int y, int x) { return static_cast<int>(p[y * W + x]); };
    long s = 0, n = 0;
    // The bias is the mean of row 0's samples below 4000, columns 1 … W − 1, times 8/10 in integer
    // steps: 625 gives 500, and with no such sample the bias is 0.
    for (int x = 1; x < W; ++x)
        if (at(0, x) < 4000) s += at(0, x), ++n;
    const int b = n ? static_cast<int>(s / n * 8 / 10) : 0;
    // One bin per 257 levels of the bias-free odd sample, so any 16-bit value falls in bins 0 …
    // 255.
    float sum[257] = {}, count[257] = {};
    // The fit draws only on an inner window, odd rows 7 … 571 and columns 10 … 740, narrower than
    // the area it corrects.
    for (int y = 7; y <= 571; y += 2) {
        for (int x = 10; x <= 740; ++x) {
            const int a = at(y - 1, x) - b, m = at(y, x) - b, c = at(y + 1, x) - b;
            // Both neighbours must lie between 2000 and 60000 above bias.
            if (!(2000 < a && a < 60000 && 2000 < c && c < 60000)) continue;
            const float ac = static_cast<float>(a) / static_cast<float>(c);
            // Neighbours must also be within a ratio of 0.75 … 1.5 of each other, and the odd
            // sample must not be below the bias.
            if (!(0.75f < ac && ac < 1.5f) || m < 0) continue;
            // Each bin gathers the ratio of the odd sample to its neighbours' mean: 19000 against
            // 20000 adds 0.95 to bin 73.
            sum[m / 257] += static_cast<float>(m) / (static_cast<float>(a + c) * 0.5f);
            count[m / 257] += 1.0f;
        }
    }
    // Bins seen once already hold their ratio; bin 0 is neither divided nor used in the fit.
    for (int k = 1; k <= 255; ++k)
        if (count[k] > 1) sum[k] /= count[k];
    // Unweighted least squares over the occupied bins, each bin one point (k, mean ratio), however
    // many samples it holds.
    float N = 0, K = 0, Y = 0;
    for (int k = 1; k <= 255; ++k)
        if (count[k] > 0) N += 1, K += static_cast<float>(k), Y += sum[k];
    // With no occupied bin the frame is left as it is.
    if (N == 0) return;
    K /= N;
    Y /= N;
    float sxx = 0, sxy = 0;
    for (int k = 1; k <= 255; ++k) {
        if (count[k] > 0) {
            sxx += (static_cast<float>(k) - K) * (static_cast<float>(k) - K);
            sxy += (static_cast<float>(k) - K) * (sum[k] - Y);
        }
    }
    sxx /= N;
    sxy /= N;
    // Points all in one bin give zero spread and no slope, so the frame is left.
    if (sxx == 0) return;
    const float slope = sxy / sxx, intercept = Y - slope * K;
    for (int y = 3; y <= 575; y += 2) {
        for (int x = 1; x < W; ++x) {
            // The correction covers odd rows 3 … 575 and columns 1 … W − 1, with bias-free values
            // floored at 0.
            const int a = std::max(0, at(y - 1, x) - b), m = std::max(0, at(y, x) - b), c = std::max(0, at(y + 1, x) - b);
            // g is positive only when the sample is darker than its neighbours' mean; brighter or
            // equal samples, and those between two zero neighbours, are skipped.
            const float g = a + c == 0 ? 0.0f : 1.0f - 2.0f * static_cast<float>(m) / static_cast<float>(a + c);
            if (g <= 0) continue;
            const float f = intercept + slope * static_cast<float>(m / 257);
            if (f <= 0) continue;
            // The sample is divided by its bin's fitted ratio and the bias added back: with a
            // ratio of 0.95, 9500 becomes about 10000, floored, plus 500.
            const double q = std::floor(static_cast<float>(m) / f) + b;
            // Clamped into the 16-bit range before storing.
            p[y * W + x] = static_cast<unsigned short>(std::clamp(q, 0.0, 65535.0));
        }
    }
}

TEST_F(Readout, CorrectVariationMatchesTheDescriptionToTheBit) {
    // Smooth frames, and a noisy starry frame whose ratios spread over many
    // bins with samples of one bin scattered across the rows; one with a
    // bright bias row, one whose odd field is brighter in places.
    auto noisy = [](std::uint32_t seed, int dark, double odd_gain) {
        std::vector<unsigned short> p(kPlaneSamples);
        for (int y = 0; y < kFullHeight; ++y) {
            for (int x = 0; x < W; ++x) {
                // A linear congruential step per sample, so each seed gives the same frame on
                // every run.
                seed = seed * 1664525u + 1013904223u;
                // A gradient down and across the frame, noise of 0 … 899, and about one sample in
                // 97 lifted by 30000 as a star.
                double v = 1500 + 40.0 * x + 30.0 * y + (seed >> 20) % 900;
                if ((seed >> 8) % 97 == 0) v += 30000;
                // Odd rows are scaled about 500 by odd_gain with a sinusoidal ripple of ±0.1
                // across the columns, so with odd_gain 1.0 some stretches come out brighter.
                if (y % 2) v = 500 + (v - 500) * (odd_gain + 0.1 * std::sin(x * 0.05));
                p[y * W + x] = static_cast<unsigned short>(std::min(v, 65535.0));
            }
        }
        // Row 0 is dark plus 0 … 6: with 3990 every sample stays below 4000, so the whole row
        // counts toward a high bias.
        for (int x = 0; x < W; ++x) p[x] = static_cast<unsigned short>(dark + x % 7);
        return p;
    };
    const std::vector<std::vector<unsigned short>> frames = {
        field_frame([](double) { return 0.95; }),
        field_frame([](double l) { return 0.90 + 0.08 * l / 50000; }),
        noisy(1, 600, 0.93),
        noisy(2, 3990, 0.97),
        noisy(3, 0, 1.0),
    };
    for (std::size_t k = 0; k < frames.size(); ++k) {
        SCOPED_TRACE(k);
        std::vector<unsigned short> p = frames[k], want = frames[k];
        correct_variation(p.data());
        correct_variation_reference(want.data());
        // The reference must actually change each frame, so the bit-for-bit match is never between
        // two untouched copies.
        EXPECT_NE(want, frames[k]);
        ASSERT_EQ(p, want);
    }
}

// ---- Focus frame ----

std::vector<unsigned short> dark_frame() { return std::vector<unsigned short>(kFocusSamples, 0); }

TEST_F(Readout, FocusPeakIgnoresBordersAndLonePixels) {
    struct Spot {
        int r, c;
        unsigned short v;
    };
    struct Case {
        const char* name;
        std::vector<Spot> spots;
        int peak;
    };
    // A "star" is two samples one above the other; a lone pixel has a dark sample above.
    const Case cases[] = {
        {"empty frame", {}, 0},
        {"star inside", {{60, 60, 8000}, {59, 60, 8000}}, 2000},
        {"lone pixel is ignored", {{60, 60, 40000}}, 0},
        {"lone pixel beside a fainter star", {{60, 60, 40000}, {80, 80, 4000}, {79, 80, 4000}}, 1000},
        {"first 12 rows ignored", {{10, 60, 40000}, {11, 60, 40000}}, 0},
        {"row 12 counts with row 11 above", {{12, 60, 40000}, {11, 60, 40000}}, 10000},
        {"last two rows ignored", {{126, 60, 40000}, {127, 60, 40000}}, 0},
        {"row 125 counts", {{125, 60, 40000}, {124, 60, 40000}}, 10000},
        {"first five columns ignored", {{60, 4, 40000}, {59, 4, 40000}}, 0},
        {"column 5 counts", {{60, 5, 40000}, {59, 5, 40000}}, 10000},
        {"last two columns ignored", {{60, 126, 40000}, {59, 126, 40000}, {60, 127, 40000}, {59, 127, 40000}}, 0},
        {"column 125 counts", {{60, 125, 40000}, {59, 125, 40000}}, 10000},
    };
    // In every case the peak is a quarter of the star's value, so 8000 gives 2000. Only samples in
    // rows 12 … 125 and columns 5 … 125 with a lit sample above them count, and that sample may
    // lie outside the window, as row 11 does.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned short> f = dark_frame();
        for (const Spot& s : c.spots) f[s.r * kFocusSize + s.c] = s.v;
        EXPECT_EQ(focus_peak(f.data()), c.peak);
    }
}

TEST_F(Readout, FocusFrameReturnsItsPeakAndAppliesTheGain) {
    struct Case {
        int stretch;
        int maxstretch;
        int factor;
    };
    // 10 and 11 continue the doubling of the defined steps 12 … 16.
    const Case cases[] = {{10, 0, 64}, {11, 0, 32}, {12, 0, 16}, {13, 0, 8}, {14, 0, 4},
                          {15, 0, 2},  {16, 0, 1},  {12, 1, 1},  {16, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "focus_stretch " << c.stretch << " max_stretch " << c.maxstretch);
        // max_stretch leaves focus_gain_factor as it is but turns the gain off in the frame, so
        // those cases expect factor 1.
        EXPECT_EQ(focus_gain_factor(c.stretch), c.maxstretch ? focus_gain_factor(c.stretch) : c.factor);
        std::vector<unsigned short> f = dark_frame();
        f[40 * kFocusSize + 40] = f[39 * kFocusSize + 40] = 2000;  // a star
        f[3] = 900;                                               // a faint sample in the border
        f[kFocusSamples - 1] = 60000;                             // a bright one
        Reply(le_bytes(f));
        std::fill(std::begin(image_int), std::end(image_int), 0x4242);
        focus_stretch = c.stretch;
        max_stretch = c.maxstretch;
        exp_range = 'h';
        exp_value = 5;
        // Range 'h' with value 5 makes 50 ms. The return is the peak, 500 for the 2000 star,
        // whatever the gain, so the peak comes from the frame before its gain.
        EXPECT_EQ(HV_camera_read(), 500);
        EXPECT_EQ(exposure, 50);
        // The gain saturates: 2000 × 64 = 128000 is stored as 65535.
        EXPECT_EQ(image_int[40 * kFocusSize + 40], std::min(2000 * c.factor, 65535));
        EXPECT_EQ(image_int[3], std::min(900 * c.factor, 65535));
        EXPECT_EQ(image_int[kFocusSamples - 1], std::min(60000 * c.factor, 65535));
        EXPECT_EQ(image_int[0], 0);
        // The gain covers the frame and nothing after it.
        EXPECT_EQ(image_int[kFocusSamples], 0x4242);
    }
}

TEST_F(Readout, FocusExposureUnits) {
    struct Case {
        char range;
        int value;
        int ms;
    };
    // 'q' counts milliseconds, 'h' tens, 't' hundreds, and 's' and 'm' thousands: 'm' with 2 gives
    // 2000.
    const Case cases[] = {{'q', 7, 7}, {'h', 7, 70}, {'t', 7, 700}, {'s', 7, 7000}, {'m', 2, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        exp_range = c.range;
        exp_value = c.value;
        HV_camera_read();
        EXPECT_EQ(exposure, c.ms);
    }
}

TEST_F(Readout, LongFocusExposureClearsPeriodicallyUntilItsEnd) {
    exp_range = 's';
    exp_value = 25;
    // The clock starts at 5000, so every stamp is measured from a non-zero start.
    backend.AdvanceClock(5000);
    const std::uint32_t start = platform::now_ms();
    endticks = 77;
    // Range 's' with 25 makes a 25000 ms exposure, which the host waits out while clearing.
    HV_camera_read();
    const auto& w = wire().writes;
    const auto& t = bus.timing.write_times;
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(w[0], kClearvert);
    EXPECT_EQ(w[1], kWiper);
    ASSERT_TRUE(is_read_command(w.back()));
    // The read goes out when the exposure has ended, not before, and not much later.
    EXPECT_EQ(t.back(), start + 25000);
    // The wait handles no messages, so the stopping pump's deadline stays as it was.
    EXPECT_EQ(endticks, 77u);
    // Between wiper and read only vertical clears, never more than 10 s apart.
    std::uint32_t last = t[1];
    // write_times has one entry per write, so t[i] is the time of w[i]; the loop stops before the
    // final read.
    for (std::size_t i = 2; i + 1 < w.size(); ++i) {
        EXPECT_EQ(w[i], kClearvert);
        EXPECT_LE(t[i] - last, 10000u);
        last = t[i];
    }
    EXPECT_LE(t.back() - last, 10000u);
    EXPECT_GE(Count(kClearvert), 4);
}

TEST_F(Readout, ShortFocusExposureLeavesTheWaitToTheCamera) {
    exp_range = 't';
    exp_value = 10;  // exactly 1000 ms: the delayed read waits in the camera
    HV_camera_read();
    // Clearvert, wiper and a delayed read (byte 1 is 2), all stamped at the same virtual time,
    // since the host does not wait.
    ASSERT_EQ(wire().writes.size(), 3u);
    EXPECT_EQ(wire().writes[2][1], 2);
    EXPECT_EQ(bus.timing.write_times[2], bus.timing.write_times[0]);
}

// ---- Guide and self-guide frames ----

TEST_F(Readout, GuideFrameWaitsFromHalfASecondWithoutClearing) {
    struct Case {
        int value_t;  // in units of 100 ms
        std::uint32_t waited;
    };
    // In units of 100 ms: 400 ms reads at once, while 500 and 3000 ms are waited in full between
    // wiper and read.
    const Case cases[] = {{4, 0}, {5, 500}, {30, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value_t);
        wire().writes.clear();
        bus.timing.write_times.clear();
        exp_range = 't';
        exp_value = c.value_t;
        HV_camera_guide();
        // Only clearvert, wiper and the read: no clears during the wait, whatever its length.
        ASSERT_EQ(wire().writes.size(), 3u);
        EXPECT_EQ(wire().writes[0], kClearvert);
        EXPECT_EQ(wire().writes[1], kWiper);
        EXPECT_EQ(bus.timing.write_times[2] - bus.timing.write_times[1], c.waited);
    }
}

TEST_F(Readout, GuideAndSelfGuideFramesTakeTheFocusGain) {
    struct Case {
        const char* name;
        void (*run)();
        int stretch, maxstretch, factor;
    };
    // Stretch 13 gives 8 and 15 gives 2, as for focus frames; max_stretch turns the gain off.
    const Case cases[] = {
        {"guide", HV_camera_guide, 13, 0, 8},
        {"guide, max stretch", HV_camera_guide, 13, 1, 1},
        {"self-guide", HV_camera_selfguide, 15, 0, 2},
        {"self-guide, max stretch", HV_camera_selfguide, 10, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned short> f = dark_frame();
        for (long i = 0; i < kFocusSamples; ++i) f[i] = static_cast<unsigned short>(i * 5);
        Reply(le_bytes(f));
        focus_stretch = c.stretch;
        max_stretch = c.maxstretch;
        c.run();
        // Every 97th sample is checked, with products above 65535 saturating.
        for (long i = 0; i < kFocusSamples; i += 97)
            ASSERT_EQ(image_int[i], std::min<long>(f[i] * static_cast<long>(c.factor), 65535)) << i;
    }
}

TEST_F(Readout, SelfGuideReadsTheFieldNotUsedByTheMainExposure) {
    struct Case {
        int switched;
        unsigned char field;
        int wait_ms;
        std::uint32_t waited;
    };
    // switched_frame 0 reads field 2 and 1 reads field 1. The self-guide exposure is waited on the
    // host only from 1000 ms (999 goes at once), whatever the 60000 ms main exposure.
    const Case cases[] = {{0, 2, 999, 0}, {1, 1, 1000, 1000}, {0, 2, 4000, 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait_ms);
        wire().writes.clear();
        bus.timing.write_times.clear();
        switched_frame = c.switched;
        selfguiding_exposure = c.wait_ms;
        exposure = 60000;
        HV_camera_selfguide();
        EXPECT_EQ(ccd_frame, c.field);
        ASSERT_EQ(wire().writes.size(), 2u);
        EXPECT_EQ(wire().writes[0], kClearvert);  // no wipe: the main exposure goes on
        EXPECT_EQ(wire().writes[1][2], c.field);
        // The wait lies between the clear and the read.
        EXPECT_EQ(bus.timing.write_times[1] - bus.timing.write_times[0], c.waited);
    }
}

// ---- Guider-camera frame ----

constexpr int GW = kGuiderWidth;

TEST_F(Readout, GuiderFrameWaitsItsExposureAfterClearing) {
    struct Case {
        char range;
        short value;
        int ms;
    };
    // Guider units differ from the focus ones: 'q' here counts seconds like 's', so 3 gives 3000
    // ms.
    const Case cases[] = {{'h', 3, 30}, {'t', 3, 300}, {'s', 3, 3000}, {'q', 3, 3000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        wire().writes.clear();
        bus.timing.write_times.clear();
        exp_guider_range = c.range;
        exp_guider_value = c.value;
        HV_guider_camera_read();
        EXPECT_EQ(guider_exposure, c.ms);
        // clear read, two guider clears, then the read after the exposure
        ASSERT_EQ(wire().writes.size(), 4u);
        EXPECT_EQ(wire().writes[2], kGuiderClear);
        // The exposure is waited between the second guider clear and the read.
        EXPECT_EQ(bus.timing.write_times[3] - bus.timing.write_times[2], static_cast<std::uint32_t>(c.ms));
    }
}

TEST_F(Readout, GuiderDarkSubtractionNeverWraps) {
    guider_use_median = 0;
    // A byte of 10 becomes 2560 after the ×256 expansion. The dark rises from 0 to 5119, so past
    // 2560 the difference stops at 0 instead of wrapping.
    Bytes reply(kGuiderSamplesRead, 10);  // samples of 2560
    // Replies go out in queue order, so the clearing read takes this one and the frame read the
    // next.
    Reply(Bytes(kGuiderSamplesRead, 0));  // the clearing read
    Reply(reply);
    for (long i = 0; i < kGuiderSamplesRead; ++i) guider_darkframe_int[i] = static_cast<unsigned short>(i % 5120);
    guider_use_darkframe = 1;
    HV_guider_camera_read();
    for (long i = 0; i < kGuiderSamplesRead; ++i) {
        const int dark = static_cast<int>(i % 5120);
        // A dark of 1000 leaves 1560; a dark of 3000 leaves 0.
        ASSERT_EQ(image_guider_int[i], dark < 2560 ? 2560 - dark : 0) << i;
    }
}

TEST_F(Readout, GuiderDarkFrameItselfIsNotSubtracted) {
    guider_use_median = 0;
    guider_use_darkframe = 1;
    // While a dark frame is being taken, the stored dark of 1000 is not subtracted, leaving 2560
    // instead of 1560.
    guider_taking_darkframe = 1;
    Reply(Bytes(kGuiderSamplesRead, 0));
    Reply(Bytes(kGuiderSamplesRead, 10));
    std::fill_n(guider_darkframe_int, kGuiderSamplesRead, 1000);
    HV_guider_camera_read();
    EXPECT_EQ(image_guider_int[1234], 2560);
}

TEST_F(Readout, GuiderNoiseFilterReplacesOutliersOnly) {
    std::vector<unsigned short> f(kGuiderSamples), work(kGuiderSamples, 0);
    // A gentle slope, a sharp vertical edge, a hot pixel and hot border pixels.
    for (int y = 0; y < kGuiderHeight; ++y)
        for (int x = 0; x < GW; ++x) f[y * GW + x] = static_cast<unsigned short>(x < 300 ? 1000 + 2 * x + y : 30000);
    f[100 * GW + 50] = 50000;
    // Hot samples on the first row, the first column, the last row and the last column, all
    // expected to stay.
    f[0 * GW + 10] = 50000;
    f[5 * GW + 0] = 50000;
    f[289 * GW + 200] = 50000;
    f[7 * GW + 499] = 50000;
    const std::vector<unsigned short> before = f;
    // work receives the filtered value too, checked at the hot pixel.
    guider_noise_filter(f.data(), work.data());

    // The hot pixel becomes the median of its neighbourhood.
    std::vector<unsigned short> n;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) n.push_back(before[(100 + dy) * GW + 50 + dx]);
    std::sort(n.begin(), n.end());
    EXPECT_EQ(f[100 * GW + 50], n[4]);
    EXPECT_EQ(work[100 * GW + 50], n[4]);
    // Everything else, the edge and the border included, is unchanged.
    for (long i = 0; i < kGuiderSamplesRead; ++i) {
        if (i != 100 * GW + 50) {
            ASSERT_EQ(f[i], before[i]) << "row " << i / GW << " column " << i % GW;
        }
    }
}

TEST_F(Readout, GuiderFrameFilteredThroughTheGuiderPlanes) {
    Bytes frame(kGuiderSamplesRead, 40);
    // A lone bright sample in a flat frame of 40; with the median on from SetUp, it becomes 40 ×
    // 256 in both the image and the trial planes.
    frame[150 * GW + 250] = 250;
    Reply(Bytes(kGuiderSamplesRead, 0));
    Reply(frame);
    HV_guider_camera_read();
    EXPECT_EQ(image_guider_int[150 * GW + 250], 40 * 256);
    EXPECT_EQ(trial_guider_int[150 * GW + 250], 40 * 256);
}

TEST_F(Readout, GuiderGainSteps) {
    struct Case {
        int stretch, factor;
    };
    // Each step below 8 doubles the gain, so 5 gives 8.
    const Case cases[] = {{5, 8}, {6, 4}, {7, 2}, {8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stretch);
        EXPECT_EQ(guider_gain_factor(c.stretch), c.factor);
        // Median off so the ramp reaches the checks unfiltered.
        guider_use_median = 0;
        guider_stretch = c.stretch;
        Bytes frame(kGuiderSamplesRead);
        for (long i = 0; i < kGuiderSamplesRead; ++i) frame[i] = static_cast<unsigned char>(i % 256);
        Reply(Bytes(kGuiderSamplesRead, 0));
        Reply(frame);
        HV_guider_camera_read();
        for (long i = 0; i < kGuiderSamplesRead; i += 31)
            ASSERT_EQ(image_guider_int[i], std::min(frame[i] * 256 * c.factor, 65535)) << i;
    }
}

// ---- Field correction after a full-resolution frame ----

TEST_F(Readout, FieldCorrectionFollowsTheSettings) {
    const std::vector<unsigned short> frame = field_frame([](double) { return 0.95; });
    struct Case {
        const char* name;
        int apply, mild;
        bool changed, smoothed;
    };
    // The correction is off whenever apply_correction is 0, mild or not. With it on, mild selects
    // the fit, which changes only odd rows; otherwise the vertical smoothing runs and changes even
    // rows as well.
    const Case cases[] = {
        {"off", 0, 0, false, false},
        {"off, mild set", 0, 1, false, false},
        {"fit", 1, 1, true, false},
        {"vertical smoothing", 1, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the history so a note left by an earlier case cannot match.
        std::memset(process_info, 0, sizeof process_info);
        std::copy(frame.begin(), frame.end(), image_int);
        // undo_int is zeroed, so matching the frame afterwards shows a copy was made.
        std::fill(std::begin(undo_int), std::end(undo_int), 0);
        apply_correction = c.apply;
        mild_correction = c.mild;
        field_correction();
        EXPECT_EQ(std::equal(frame.begin(), frame.end(), image_int), !c.changed);
        // Only the vertical smoothing changes even rows, keeps an undo copy and notes it in the history.
        EXPECT_EQ(image_int[100 * W + 300] != frame[100 * W + 300], c.smoothed);
        EXPECT_EQ(std::equal(frame.begin(), frame.end(), undo_int), c.smoothed);
        EXPECT_EQ(std::string(process_info[0]), c.smoothed ? "Vertical Smoothing Filter" : "");
    }
}

}  // namespace

namespace {

// The gain goes onto the frame just read, wherever imageptr points: after the
// guider camera's dialog it points at the guider plane, which a main-camera
// guide frame must leave alone.
TEST_F(Readout, GuideFrameGainStaysOnTheFrameWhenImageptrPointsElsewhere) {
    std::vector<unsigned short> f = dark_frame();
    for (long i = 0; i < kFocusSamples; ++i) f[i] = static_cast<unsigned short>(100 + i % 50);
    Reply(le_bytes(f));
    std::fill(std::begin(image_guider_int), std::end(image_guider_int), 7);
    imageptr = image_guider_int;
    focus_stretch = 14;   // gain 4
    max_stretch = 0;
    exp_range = 't';
    // 't' with 2 is a 200 ms guide exposure, below the 500 ms from which the host waits.
    exp_value = 2;
    HV_camera_guide();
    // Samples of 100 … 149 times 4 stay below 65535, so the image plane shows the gain unclipped,
    // while the guider plane keeps 7 at both ends of the frame's span.
    for (long i = 0; i < kFocusSamples; i += 89) ASSERT_EQ(image_int[i], f[i] * 4) << i;
    EXPECT_EQ(image_guider_int[0], 7);
    EXPECT_EQ(image_guider_int[kFocusSamples - 1], 7);
}

}  // namespace
