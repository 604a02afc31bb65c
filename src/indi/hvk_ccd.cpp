/*
 * Implements the INDI camera device on top of CameraLink. It defines the properties for both
 * chips, the readout mode, the camera interface, the guider pixel size and the filter wheel, and
 * it checks client requests before libindi's base handles them. Exposures and filter moves run on
 * worker threads and guide pulses on the pulse timer. Each posts its result through main_, where
 * Finish and the filter callback update the properties. A generation counter for each chip ties a
 * worker's result to the exposure that started it, so an aborted or restarted exposure drops its
 * stale frame. Connect opens the link and creates the workers that Disconnect later joins.
 */
#include "indi/hvk_ccd.h"

#include <libindi/indilogger.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "camera/commands.h"
#include "camera/readout.h"
#include "camera/readout_modes.h"
#include "files/auto_save.h"
#include "files/fits.h"
#include "guide/guide_settings.h"
#include "platform/host.h"
#include "scope/scope_state.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/settings_rows.h"

namespace hvk_indi {

namespace {

// These are the indices of stop_, generation_ and exposure_end_ for each chip.
constexpr int kMainChip = 0;
constexpr int kGuiderChip = 1;
constexpr double kMinExposure = 0.001;     // seconds: the camera's shortest exposure
constexpr double kMaxExposure = 36000.0;   // ten hours
// Guider exposure bounds in seconds, applied to GUIDER_EXPOSURE.
constexpr double kMinGuiderExposure = 0.01;
constexpr double kMaxGuiderExposure = 3600.0;
// Pixel size of the main sensor, micrometres (binning 2 × 2 doubles both).
constexpr float kPixelWidth = 11.6f;
constexpr float kPixelHeight = 11.2f;
// The guider camera's pixel size until the user gives it (GUIDER_PIXEL_SIZE).
constexpr double kDefaultGuiderPixel = 10.0;
// The guide head bins by averaging blocks of its 500 × 290 frame.
constexpr int kMaxGuiderBin = 4;

// The settings file's table, gathered from its owners as the program does,
// so the driver reads the same file the same way.
void install_settings_table() {
    // The function-local static runs the gathering only on the first call; later calls from each
    // Connect do nothing, and C++ makes this initialisation thread-safe.
    static const bool installed = [] {
        install_settings_rows(gather_settings_rows(
            {&settings_own_rows(), &files_settings_rows(), &guide_settings_rows(), &scope_settings_rows()}));
        return true;
    }();
    (void)installed;
}

// Relay bits of the autoguider socket.
constexpr std::uint8_t kWest = 1, kSouth = 2, kNorth = 4, kEast = 8;

// The guide port's properties (libindi's standard names).
const char* const kGuideNS = "TELESCOPE_TIMED_GUIDE_NS";
const char* const kGuideWE = "TELESCOPE_TIMED_GUIDE_WE";

// The filter wheel libindi's camera base names until a client chooses one.
const char* const kLibraryFilterDefault = "CCD Simulator";

// Element names of READOUT_MODE in ReadoutMode order: switch indices and ReadoutMode values are
// cast into each other, so this order must follow the enum's.
const char* const kModeNames[kReadoutModes] = {"BINNED", "HIGHRES_FAST", "HIGHRES_PROGRESSIVE",
                                               "HIGHRES_INTERLACED"};

}  // namespace

// An unset or empty HVK_R4_CAMERA gives "usb"; the result seeds the CHOICE text when the
// properties are built.
std::string default_camera_choice() {
    const char* env = std::getenv("HVK_R4_CAMERA");
    return env && *env ? env : "usb";
}

HvkCcd::HvkCcd() : INDI::FilterInterface(this) {
    setVersion(1, 0);
    // The camera code's platform calls go to this driver's backend from here on; the destructor
    // uninstalls it as its last step.
    platform::install(&platform_);
}

HvkCcd::~HvkCcd() {
    // The pulse timer goes first, because its callbacks use link_ and main_. The workers are
    // joined next, and only then is the link closed, so no thread is left using it.
    pulses_.reset();
    main_worker_.reset();
    guider_worker_.reset();
    command_worker_.reset();
    link_.Close();
    platform::install(nullptr);
}

bool HvkCcd::initProperties() {
    INDI::CCD::initProperties();
    INDI::FilterInterface::initProperties(FILTER_TAB);

    SetCCDCapability(CCD_CAN_ABORT | CCD_CAN_BIN | CCD_HAS_GUIDE_HEAD | CCD_HAS_ST4_PORT);

    // Both chips deliver 16-bit monochrome samples; they go out as FITS.
    CaptureFormat mono;
    mono.name = "INDI_MONO";
    mono.label = "Mono";
    mono.bitsPerPixel = 16;
    mono.isDefault = true;
    addCaptureFormat(mono);

    // The filter wheel is this device's own, unless the saved configuration
    // names another one; the library's stock name is not a choice the user made.
    char saved_filter[MAXINDIDEVICE] = {};
    // A failed read, an empty name or the library's stock name all make this device its own filter
    // wheel, and the device then snoops its own filter properties.
    if (IUGetConfigText(getDeviceName(), "ACTIVE_DEVICES", "ACTIVE_FILTER", saved_filter, sizeof saved_filter) != 0 ||
        !saved_filter[0] || std::strcmp(saved_filter, kLibraryFilterDefault) == 0) {
        IUSaveText(&ActiveDeviceT[ACTIVE_FILTER], getDeviceName());
        IDSnoopDevice(getDeviceName(), "FILTER_SLOT");
        IDSnoopDevice(getDeviceName(), "FILTER_NAME");
    }

    // The limits are 1 to 40 µm in steps of 0.01. The value reaches libindi at connect and
    // whenever a client changes it while connected.
    IUFillNumber(&GuiderPixelN[0], "PIXEL_SIZE_X", "Pixel width (um)", "%.2f", 1, 40, 0.01, kDefaultGuiderPixel);
    IUFillNumber(&GuiderPixelN[1], "PIXEL_SIZE_Y", "Pixel height (um)", "%.2f", 1, 40, 0.01, kDefaultGuiderPixel);
    IUFillNumberVector(&GuiderPixelNP, GuiderPixelN, 2, getDeviceName(), "GUIDER_PIXEL_SIZE", "Guider pixel size",
                       OPTIONS_TAB, IP_RW, 0, IPS_IDLE);

    for (int i = 0; i < kReadoutModes; ++i)
        IUFillSwitch(&ModeS[i], kModeNames[i], mode_label(static_cast<ReadoutMode>(i)), ISS_OFF);
    // The current full-resolution choice is switched on. The binned switch follows from the
    // binning, in UpdateCCDBin and ISNewSwitch.
    ModeS[static_cast<int>(full_mode_)].s = ISS_ON;
    IUFillSwitchVector(&ModeSP, ModeS, kReadoutModes, getDeviceName(), "READOUT_MODE", "Readout mode",
                       MAIN_CONTROL_TAB, IP_RW, ISR_1OFMANY, 0, IPS_IDLE);

    IUFillText(&InterfaceT[0], "CHOICE", "sim or usb:VID:PID", default_camera_choice().c_str());
    IUFillTextVector(&InterfaceTP, InterfaceT, 1, getDeviceName(), "CAMERA_INTERFACE", "Camera interface",
                     OPTIONS_TAB, IP_RW, 0, IPS_IDLE);

    IUFillText(&InfoT[0], "DEVICE", "Device", "");
    IUFillText(&InfoT[1], "FIELD_MS", "Field transfer (ms)", "");
    IUFillTextVector(&InfoTP, InfoT, 2, getDeviceName(), "CAMERA_LINK", "Camera link", INFO_TAB, IP_RO, 0,
                     IPS_IDLE);

    // The main chip bins only 1 or 2, and the guider 1 to kMaxGuiderBin; UpdateCCDBin and
    // UpdateGuiderBin reject any other value.
    PrimaryCCD.setMinMaxStep("CCD_EXPOSURE", "CCD_EXPOSURE_VALUE", kMinExposure, kMaxExposure, 1, false);
    PrimaryCCD.setMinMaxStep("CCD_BINNING", "HOR_BIN", 1, 2, 1, false);
    PrimaryCCD.setMinMaxStep("CCD_BINNING", "VER_BIN", 1, 2, 1, false);
    GuideCCD.setMinMaxStep("GUIDER_EXPOSURE", "GUIDER_EXPOSURE_VALUE", kMinGuiderExposure, kMaxGuiderExposure, 1,
                           false);
    GuideCCD.setMinMaxStep("GUIDER_BINNING", "HOR_BIN", 1, kMaxGuiderBin, 1, false);
    GuideCCD.setMinMaxStep("GUIDER_BINNING", "VER_BIN", 1, kMaxGuiderBin, 1, false);

    setDriverInterface(getDriverInterface() | FILTER_INTERFACE | GUIDER_INTERFACE);
    addAuxControls();
    return true;
}

void HvkCcd::ISGetProperties(const char* dev) {
    INDI::CCD::ISGetProperties(dev);
    defineProperty(&InterfaceTP);
    // The saved interface choice is loaded as soon as the property is defined, so a later Connect
    // opens the configured camera.
    loadConfig(true, InterfaceTP.name);
    defineProperty(&GuiderPixelNP);
    loadConfig(true, GuiderPixelNP.name);
}

bool HvkCcd::updateProperties() {
    INDI::CCD::updateProperties();
    if (isConnected()) {
        SetCCDParams(kFullWidth, kFullHeight, 16, kPixelWidth, kPixelHeight);
        SetGuiderParams(kGuiderWidth, kGuiderHeight, 16, static_cast<float>(GuiderPixelN[0].value),
                        static_cast<float>(GuiderPixelN[1].value));
        // The buffers hold two bytes per 16-bit sample; Finish enlarges one if a frame needs more.
        PrimaryCCD.setFrameBufferSize(kFullWidth * kFullHeight * 2);
        GuideCCD.setFrameBufferSize(kGuiderWidth * kGuiderHeight * 2);
        defineProperty(&ModeSP);
        defineProperty(&InfoTP);
        // The filter names are rebuilt from the settings read in Connect before the filter
        // interface defines its properties.
        GetFilterNames();
        INDI::FilterInterface::updateProperties();
    } else {
        deleteProperty(ModeSP.name);
        deleteProperty(InfoTP.name);
        INDI::FilterInterface::updateProperties();
    }
    return true;
}

// ---- Connection ----

bool HvkCcd::Connect() {
    // The program's settings file gives the filter wheel's names and port and
    // the field correction; a missing file leaves the defaults.
    install_settings_table();
    LoadINIFile();
    // Messages left from loading the settings are discarded, so a failed Open reports only its
    // own.
    platform_.TakeMessages();
    std::string why;
    // A null CHOICE text is passed as an empty choice.
    if (!link_.Open(InterfaceT[0].text ? InterfaceT[0].text : "", why)) {
        ReportPlatformMessages();
        LOGF_ERROR("Cannot connect to the camera: %s.", why.c_str());
        return false;
    }
    // On success the messages of Open are discarded as well, so the next report starts empty.
    platform_.TakeMessages();
    // main_ is attached only once; a reconnect reuses it.
    if (!attached_) {
        main_.Attach();
        attached_ = true;
    }
    // Each connection gets fresh workers: the main chip, the guider and the filter wheel each have
    // their own, so a long main exposure does not queue ahead of a guider frame or a filter move.
    main_worker_ = std::make_unique<Worker>();
    guider_worker_ = std::make_unique<Worker>();
    command_worker_ = std::make_unique<Worker>();
    pulses_ = std::make_unique<PulseTimer>(
        [this](std::uint8_t bits) {
            std::string why_relay;
            if (link_.SetRelays(bits, why_relay)) return true;
            main_.Post([this, why_relay] { LOGF_ERROR("Guide port: %s.", why_relay.c_str()); });
            return false;
        },
        [this](int axis, bool ok) {
            main_.Post([this, axis, ok] {
                // Both lengths return to 0, so that the next request naming
                // one direction only is not taken for the previous one.
                auto p = getNumber(axis == 0 ? kGuideNS : kGuideWE);
                if (p) {
                    p[0].setValue(0);
                    p[1].setValue(0);
                }
                GuideComplete(axis == 0 ? AXIS_DE : AXIS_RA);
                if (!ok && p) {
                    p.setState(IPS_ALERT);
                    p.apply("The guide pulse did not complete.");
                }
            });
        });
    char ms[16];
    // Sixteen bytes hold any int in decimal, with its sign and terminator.
    std::snprintf(ms, sizeof ms, "%d", link_.FieldTransferMs());
    IUSaveText(&InfoT[0], InterfaceT[0].text);
    IUSaveText(&InfoT[1], ms);
    LOGF_INFO("Camera interface %s connected; one field takes %s ms to transfer.", InterfaceT[0].text, ms);
    return true;
}

bool HvkCcd::Disconnect() {
    // Each busy chip is stopped and marked failed before the workers are joined, so the generation
    // check in Finish drops the results they still post.
    for (int chip : {kMainChip, kGuiderChip}) {
        const bool busy = chip == kMainChip ? InExposure : InGuideExposure;
        if (!busy) continue;
        StopChip(chip == kGuiderChip);
        INDI::CCDChip& c = chip == kMainChip ? PrimaryCCD : GuideCCD;
        c.setExposureFailed();
        LOG_WARN("The exposure in progress was abandoned: the camera is being disconnected.");
    }
    // Pending pulses are stopped before the timer is destroyed.
    if (pulses_) pulses_->StopAll();
    // Joining the workers waits for a transfer already under way (at most a field).
    pulses_.reset();
    main_worker_.reset();
    guider_worker_.reset();
    command_worker_.reset();
    link_.Close();
    ReportPlatformMessages();
    LOG_INFO("Camera interface disconnected.");
    return true;
}

// ---- Exposures ----

ReadoutMode HvkCcd::CurrentMode() const {
    // Binning 2 means the binned mode, whatever full_mode_ holds; at binning 1 the remembered
    // full-resolution mode applies.
    return PrimaryCCD.getBinX() == 2 ? ReadoutMode::Binned : full_mode_;
}

bool HvkCcd::StartChip(bool guider, float duration) {
    const int chip = guider ? kGuiderChip : kMainChip;
    if (!link_.IsOpen()) {
        LOG_ERROR("The camera is not connected.");
        return false;
    }
    // Seconds become whole milliseconds, never fewer than 1: 0.0004 s rounds to 0 and becomes 1
    // ms, and 1.5 s becomes 1500 ms.
    const int ms = std::max(1, static_cast<int>(std::lround(static_cast<double>(duration) * 1000.0)));
    // Each exposure gets a new flag. The worker holds its own shared copy, so replacing
    // stop_[chip] with a later exposure's flag keeps the earlier one alive while it is still
    // waited on.
    auto stop = std::make_shared<StopFlag>();
    stop_[chip] = stop;
    // The generation is raised before queuing, and Finish publishes a result only when the
    // generation still matches.
    const unsigned generation = ++generation_[chip];
    // This end time feeds only the countdown in TimerHit, whose signed difference absorbs the
    // 32-bit wrap.
    exposure_end_[chip] = monotonic_ms() + static_cast<std::uint32_t>(ms);
    INDI::CCDChip& c = guider ? GuideCCD : PrimaryCCD;
    c.setExposureDuration(duration);
    if (guider) {
        guider_worker_->Queue([this, ms, stop, generation] {
            Frame frame;
            std::string why;
            const ExposeResult r = link_.ExposeGuider(ms, *stop, frame, why);
            main_.Post([this, generation, r, frame = std::move(frame), why] {
                Finish(true, generation, r, frame, why);
            });
        });
        InGuideExposure = true;
    } else {
        const ExposureRequest request = main_exposure(CurrentMode(), ms);
        // This check only logs; the request is queued with the mode as chosen.
        const ReadoutMode used = mode_for_exposure(request.mode, ms, link_.FieldTransferMs());
        if (used != request.mode)
            LOGF_INFO("%d ms is shorter than a field's transfer: this frame is read in the interlaced mode "
                      "(two exposures of %d ms).",
                      ms, ms);
        main_worker_->Queue([this, request, stop, generation] {
            Frame frame;
            std::string why;
            const ExposeResult r = link_.Expose(request, *stop, frame, why);
            main_.Post([this, generation, r, frame = std::move(frame), why] {
                Finish(false, generation, r, frame, why);
            });
        });
        InExposure = true;
    }
    // One timer serves both chips and is armed only when none is pending. It first fires after the
    // exposure or after one second, whichever is shorter; TimerHit then re-arms it every second
    // while a chip is busy.
    if (timer_id_ < 0) timer_id_ = SetTimer(std::min(ms, 1000));
    return true;
}

void HvkCcd::StopChip(bool guider) {
    const int chip = guider ? kGuiderChip : kMainChip;
    // Setting the flag wakes the worker's wait at once, and the chip is marked idle without
    // waiting for the worker to return.
    if (stop_[chip]) stop_[chip]->Set();
    ++generation_[chip];   // whatever the worker still returns is dropped
    (guider ? InGuideExposure : InExposure) = false;
}

bool HvkCcd::StartExposure(float duration) { return StartChip(false, duration); }
bool HvkCcd::StartGuideExposure(float duration) { return StartChip(true, duration); }

bool HvkCcd::AbortExposure() {
    StopChip(false);
    LOG_INFO("Exposure aborted.");
    return true;
}

bool HvkCcd::AbortGuideExposure() {
    StopChip(true);
    LOG_INFO("Guider exposure aborted.");
    return true;
}

void HvkCcd::Finish(bool guider, unsigned generation, ExposeResult result, const Frame& frame,
                    const std::string& why) {
    const int chip = guider ? kGuiderChip : kMainChip;
    ReportPlatformMessages();
    // A result from an aborted or replaced exposure returns here without touching the chip, though
    // its platform messages have already been reported.
    if (generation != generation_[chip]) return;   // aborted meanwhile
    INDI::CCDChip& c = guider ? GuideCCD : PrimaryCCD;
    (guider ? InGuideExposure : InExposure) = false;
    // A stopped exposure fails quietly; only Failed logs its reason.
    if (result != ExposeResult::Done) {
        c.setExposureFailed();
        if (result == ExposeResult::Failed) LOGF_ERROR("The exposure failed: %s.", why.c_str());
        return;
    }
    // The guider reads its whole frame at every binning; libindi sends the
    // buffer as (width / bin) × (height / bin), so the blocks are averaged here.
    Frame binned;
    const Frame* sent = &frame;
    // At binning 2, 500 × 290 becomes 250 × 145 means; at 3 it becomes 166 × 96, the last column
    // and two rows being dropped.
    if (guider && c.getBinX() > 1) {
        binned = bin_frame(frame, c.getBinX());
        sent = &binned;
    }
    const std::size_t bytes = sent->pixels.size() * sizeof(std::uint16_t);
    // The buffer only ever grows, so it always holds the bytes copied next.
    if (static_cast<std::size_t>(c.getFrameBufferSize()) < bytes) c.setFrameBufferSize(static_cast<uint32_t>(bytes));
    std::memcpy(c.getFrameBuffer(), sent->pixels.data(), bytes);
    c.setExposureLeft(0);
    LOGF_DEBUG("Frame of %d x %d read out at %u ms (monotonic), %u ms after the light started.", frame.width,
               frame.height, frame.end_ms, frame.end_ms - frame.start_ms);
    // ExposureComplete builds the FITS file, and addFITSKeywords is called along the way.
    ExposureComplete(&c);
    LOGF_DEBUG("The FITS file was handed to the server %u ms after the readout.", monotonic_ms() - frame.end_ms);
}

void HvkCcd::TimerHit() {
    // The timer has fired, so its id is cleared. It is re-armed below only while a chip is busy;
    // otherwise the next StartChip arms a new one.
    timer_id_ = -1;
    if (!isConnected()) return;
    bool any = false;
    const std::uint32_t now = monotonic_ms();
    for (int chip : {kMainChip, kGuiderChip}) {
        const bool busy = chip == kMainChip ? InExposure : InGuideExposure;
        if (!busy) continue;
        any = true;
        const auto left = static_cast<std::int32_t>(exposure_end_[chip] - now);
        (chip == kMainChip ? PrimaryCCD : GuideCCD).setExposureLeft(left > 0 ? left / 1000.0 : 0.0);
    }
    if (any) timer_id_ = SetTimer(1000);
}

void HvkCcd::ReportPlatformMessages() {
    for (const std::string& m : platform_.TakeMessages()) LOGF_ERROR("Camera interface: %s", m.c_str());
}

bool HvkCcd::UpdateCCDBin(int hor, int ver) {
    // Only a square binning of 1 × 1 or 2 × 2 is accepted. The switch is then reset and the mode
    // recomputed, so READOUT_MODE follows the binning.
    if (hor != ver || (hor != 1 && hor != 2)) {
        LOGF_ERROR("Binning %d x %d is not available: 1 x 1 reads the full 752 x 580 frame, 2 x 2 the binned "
                   "376 x 290 frame.",
                   hor, ver);
        return false;
    }
    PrimaryCCD.setBin(hor, ver);
    IUResetSwitch(&ModeSP);
    ModeS[static_cast<int>(CurrentMode())].s = ISS_ON;
    ModeSP.s = IPS_OK;
    IDSetSwitch(&ModeSP, nullptr);
    return true;
}

bool HvkCcd::UpdateGuiderBin(int hor, int ver) {
    if (hor != ver || hor < 1 || hor > kMaxGuiderBin) {
        LOGF_ERROR("Guider binning %d x %d is not available: the guide head bins 1 x 1 to %d x %d.", hor, ver,
                   kMaxGuiderBin, kMaxGuiderBin);
        return false;
    }
    GuideCCD.setBin(hor, ver);
    return true;
}

bool HvkCcd::UpdateCCDFrame(int x, int y, int w, int h) {
    // The full frame is the only subframe accepted.
    if (x != 0 || y != 0 || w != kFullWidth || h != kFullHeight) {
        LOG_ERROR("The camera reads whole frames only (0, 0, 752, 580).");
        return false;
    }
    PrimaryCCD.setFrame(0, 0, kFullWidth, kFullHeight);
    return true;
}

bool HvkCcd::UpdateCCDFrameType(INDI::CCDChip::CCD_FRAME type) {
    // Dark and bias frames are still accepted; the message only warns the user.
    if (type != INDI::CCDChip::LIGHT_FRAME && type != INDI::CCDChip::FLAT_FRAME)
        LOG_INFO("The camera has no shutter: cover the telescope for dark and bias frames.");
    PrimaryCCD.setFrameType(type);
    return true;
}

void HvkCcd::addFITSKeywords(INDI::CCDChip* chip) {
    INDI::CCD::addFITSKeywords(chip);
    // Nothing is added when no FITS file is open.
    fitsfile* f = *chip->fitsFilePointer();
    if (!f) return;
    int status = 0;
    if (FITS_Ins[0]) fits_update_key_str(f, "INSTRUME", FITS_Ins, "CCD Name", &status);
    if (chip == &PrimaryCCD) {
        // The mode is recomputed from the exposure's own duration, so READMODE names the mode
        // mode_for_exposure picks for it, for example a different one for a frame shorter than a
        // field transfer.
        const ReadoutMode mode = mode_for_exposure(CurrentMode(), static_cast<int>(std::lround(
                                                                    chip->getExposureDuration() * 1000.0)),
                                                link_.FieldTransferMs());
        fits_update_key_str(f, "READMODE", mode_label(mode), "Readout mode", &status);
    }
}

bool HvkCcd::saveConfigItems(FILE* fp) {
    INDI::CCD::saveConfigItems(fp);
    INDI::FilterInterface::saveConfigItems(fp);
    IUSaveConfigText(fp, &InterfaceTP);
    IUSaveConfigSwitch(fp, &ModeSP);
    IUSaveConfigNumber(fp, &GuiderPixelNP);
    return true;
}

// ---- Client requests ----

bool HvkCcd::ISNewSwitch(const char* dev, const char* name, ISState* states, char* names[], int n) {
    // A mode change is refused while the main chip exposes, because the queued request already
    // carries the old mode.
    if (dev && std::strcmp(dev, getDeviceName()) == 0 && std::strcmp(name, ModeSP.name) == 0) {
        if (InExposure) {
            ModeSP.s = IPS_ALERT;
            IDSetSwitch(&ModeSP, "The readout mode cannot change during an exposure.");
            return true;
        }
        IUUpdateSwitch(&ModeSP, states, names, n);
        // The switch that is on is cast to ReadoutMode in kModeNames' order. Binned sets only the
        // binning, so full_mode_ keeps the last full-resolution mode for the return to 1 × 1.
        const auto mode = static_cast<ReadoutMode>(IUFindOnSwitchIndex(&ModeSP));
        if (mode == ReadoutMode::Binned) {
            PrimaryCCD.setBin(2, 2);
        } else {
            full_mode_ = mode;
            PrimaryCCD.setBin(1, 1);
        }
        ModeSP.s = IPS_OK;
        IDSetSwitch(&ModeSP, nullptr);
        return true;
    }
    return INDI::CCD::ISNewSwitch(dev, name, states, names, n);
}

bool HvkCcd::ISNewText(const char* dev, const char* name, char* texts[], char* names[], int n) {
    if (dev && std::strcmp(dev, getDeviceName()) == 0) {
        if (std::strcmp(name, InterfaceTP.name) == 0) {
            if (isConnected()) {
                InterfaceTP.s = IPS_ALERT;
                IDSetText(&InterfaceTP, "Disconnect before choosing another camera interface.");
                return true;
            }
            IUUpdateText(&InterfaceTP, texts, names, n);
            InterfaceTP.s = IPS_OK;
            IDSetText(&InterfaceTP, nullptr);
            return true;
        }
        // FilterNameTP may be null until GetFilterNames has built the names.
        if (FilterNameTP && std::strcmp(name, FilterNameTP->name) == 0) {
            INDI::FilterInterface::processText(dev, name, texts, names, n);
            return true;
        }
    }
    return INDI::CCD::ISNewText(dev, name, texts, names, n);
}

bool HvkCcd::ISNewNumber(const char* dev, const char* name, double values[], char* names[], int n) {
    if (dev && std::strcmp(dev, getDeviceName()) == 0) {
        if (std::strcmp(name, GuiderPixelNP.name) == 0) {
            IUUpdateNumber(&GuiderPixelNP, values, names, n);
            GuiderPixelNP.s = IPS_OK;
            IDSetNumber(&GuiderPixelNP, nullptr);
            // The new size reaches libindi at once only while connected; otherwise
            // updateProperties uses it at the next connect.
            if (isConnected()) {
                GuideCCD.setPixelSize(GuiderPixelN[0].value, GuiderPixelN[1].value);
                auto info = getNumber("GUIDER_INFO");
                if (info) info.apply();
            }
            return true;
        }
        if (std::strcmp(name, FilterSlotNP.name) == 0) {
            INDI::FilterInterface::processNumber(dev, name, values, names, n);
            return true;
        }
        // A negative or non-finite length rejects the whole request, and so does a request in
        // which no length reaches 1 ms, such as 0 and 0.5. Valid requests go on to libindi's base.
        if (std::strcmp(name, kGuideNS) == 0 || std::strcmp(name, kGuideWE) == 0) {
            auto p = getNumber(name);
            bool positive = false;
            for (int i = 0; i < n; ++i) {
                if (values[i] < 0 || !std::isfinite(values[i])) {
                    LOGF_ERROR("A guide pulse of %g ms is not possible: give a length of 1 ms or more.", values[i]);
                    if (p) {
                        p.setState(IPS_ALERT);
                        p.apply();
                    }
                    return true;
                }
                if (values[i] >= 1) positive = true;
            }
            if (!positive) {
                LOG_ERROR("A guide pulse needs a length of 1 ms or more.");
                if (p) {
                    p.setState(IPS_ALERT);
                    p.apply();
                }
                return true;
            }
        }
    }
    return INDI::CCD::ISNewNumber(dev, name, values, names, n);
}

// ---- Guide port ----

IPState HvkCcd::Pulse(int axis, std::uint8_t bit, uint32_t ms, const char* direction) {
    // Both the timer and an open link are required; after Disconnect, pulses_ is null.
    if (!pulses_ || !link_.IsOpen()) {
        LOG_ERROR("The camera is not connected: no guide pulse.");
        return IPS_ALERT;
    }
    LOGF_DEBUG("Guide pulse %s %u ms.", direction, ms);
    // The pulse is reported busy at once; the timer's end callback later reports it through
    // GuideComplete.
    pulses_->Start(axis, bit, ms);
    return IPS_BUSY;
}

// Axis 0 carries north and south and axis 1 east and west, matching the callback's AXIS_DE and
// AXIS_RA.
IPState HvkCcd::GuideNorth(uint32_t ms) { return Pulse(0, kNorth, ms, "north"); }
IPState HvkCcd::GuideSouth(uint32_t ms) { return Pulse(0, kSouth, ms, "south"); }
IPState HvkCcd::GuideEast(uint32_t ms) { return Pulse(1, kEast, ms, "east"); }
IPState HvkCcd::GuideWest(uint32_t ms) { return Pulse(1, kWest, ms, "west"); }

// ---- Filter wheel ----

int HvkCcd::QueryFilter() { return CurrentFilter; }

bool HvkCcd::SelectFilter(int position) {
    if (!command_worker_ || !link_.IsOpen()) {
        LOG_ERROR("The camera is not connected: the filter wheel cannot move.");
        return false;
    }
    if (position < 1 || position > Max_Filters) {
        LOGF_ERROR("Filter %d does not exist: the wheel has positions 1 to %d.", position, Max_Filters);
        return false;
    }
    // The target is recorded before the move is queued, while the worker still has to run it.
    TargetFilter = position;
    command_worker_->Queue([this, position] {
        std::string why;
        const bool ok = link_.SelectFilter(position, why);
        // On failure the slot property goes to alert, and CurrentFilterSlot keeps its old value.
        main_.Post([this, position, ok, why] {
            ReportPlatformMessages();
            if (!ok) {
                FilterSlotNP.s = IPS_ALERT;
                IDSetNumber(&FilterSlotNP, "The filter wheel did not move: %s.", why.c_str());
                return;
            }
            CurrentFilterSlot = position;
            SelectFilterDone(position);
        });
    });
    return true;
}

bool HvkCcd::GetFilterNames() {
    // At least one name and at most eight are built, whatever Max_Filters holds.
    const int count = std::clamp(Max_Filters, 1, 8);
    // An array built by an earlier call is freed, text by text, before it is rebuilt.
    if (FilterNameT) {
        for (int i = 0; i < FilterNameTP->ntp; ++i) std::free(FilterNameT[i].text);
        delete[] FilterNameT;
    }
    FilterNameT = new IText[count];
    std::memset(FilterNameT, 0, sizeof(IText) * count);
    FilterNames.clear();
    for (int i = 0; i < count; ++i) {
        char element[MAXINDINAME], label[MAXINDILABEL];
        std::snprintf(element, sizeof element, "FILTER_SLOT_NAME_%d", i + 1);
        std::snprintf(label, sizeof label, "Filter#%d", i + 1);
        // The copy takes at most 10 bytes of the configured name and always ends with a
        // terminator.
        char text[11] = {};
        std::memcpy(text, Filterbox_Filter_Name[i], 10);
        IUFillText(&FilterNameT[i], element, label, text);
        FilterNames.emplace_back(text);
    }
    IUFillTextVector(FilterNameTP, FilterNameT, count, getDeviceName(), "FILTER_NAME", "Filter", FILTER_TAB, IP_RW,
                     0, IPS_IDLE);
    // The slot number's range is set to the number of names just built.
    FilterSlotN[0].min = 1;
    FilterSlotN[0].max = count;
    return true;
}

}  // namespace hvk_indi
