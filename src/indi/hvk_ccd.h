// indi_hvk_ccd: the camera interface as one INDI device. The main chip with
// its readout modes, the guider camera as the guide head, the autoguider
// socket as the guide port and the filter wheel on the interface's serial port.
#pragma once
#include <libindi/indiccd.h>
#include <libindi/indifilterinterface.h>

#include <atomic>
#include <memory>
#include <string>

#include "indi/camera_link.h"
#include "indi/driver_platform.h"
#include "indi/workers.h"

namespace hvk_indi {

class HvkCcd : public INDI::CCD, public INDI::FilterInterface {
public:
    HvkCcd();
    ~HvkCcd() override;

    const char* getDefaultName() override { return "HVK CCD"; }
    bool initProperties() override;
    bool updateProperties() override;
    void ISGetProperties(const char* dev) override;
    bool ISNewNumber(const char* dev, const char* name, double values[], char* names[], int n) override;
    bool ISNewSwitch(const char* dev, const char* name, ISState* states, char* names[], int n) override;
    bool ISNewText(const char* dev, const char* name, char* texts[], char* names[], int n) override;

protected:
    bool Connect() override;
    bool Disconnect() override;

    bool StartExposure(float duration) override;
    bool AbortExposure() override;
    bool StartGuideExposure(float duration) override;
    bool AbortGuideExposure() override;
    bool UpdateCCDBin(int hor, int ver) override;
    bool UpdateCCDFrame(int x, int y, int w, int h) override;
    bool UpdateCCDFrameType(INDI::CCDChip::CCD_FRAME type) override;
    bool UpdateGuiderBin(int hor, int ver) override;
    void addFITSKeywords(INDI::CCDChip* chip) override;
    void TimerHit() override;
    bool saveConfigItems(FILE* fp) override;

    IPState GuideNorth(uint32_t ms) override;
    IPState GuideSouth(uint32_t ms) override;
    IPState GuideEast(uint32_t ms) override;
    IPState GuideWest(uint32_t ms) override;

    int QueryFilter() override;
    bool SelectFilter(int position) override;
    bool GetFilterNames() override;

private:
    struct Exposing;   // one chip's exposure in flight
    void Finish(bool guider, unsigned generation, ExposeResult result, const Frame& frame, const std::string& why);
    void ReportPlatformMessages();
    IPState Pulse(int axis, std::uint8_t bit, uint32_t ms, const char* direction);
    bool StartChip(bool guider, float duration);
    void StopChip(bool guider);
    ReadoutMode CurrentMode() const;

    DriverPlatform platform_;
    CameraLink link_;
    MainQueue main_;
    std::unique_ptr<Worker> main_worker_, guider_worker_, command_worker_;
    std::unique_ptr<PulseTimer> pulses_;

    // Chip state, main thread only.
    unsigned generation_[2] = {0, 0};
    std::shared_ptr<StopFlag> stop_[2];
    std::uint32_t exposure_end_[2] = {0, 0};
    int timer_id_ = -1;
    bool attached_ = false;   // the main queue's pipe is watched by the event loop

    // The full-resolution mode used while binning is 1 × 1.
    ReadoutMode full_mode_ = ReadoutMode::Progressive;

    ISwitch ModeS[kReadoutModes];
    ISwitchVectorProperty ModeSP;
    IText InterfaceT[1] {};
    ITextVectorProperty InterfaceTP;
    IText InfoT[2] {};
    ITextVectorProperty InfoTP;
    // The guider camera's pixel size (micrometres, x and y): the camera
    // interface does not report it, so it is a setting kept in the config.
    INumber GuiderPixelN[2];
    INumberVectorProperty GuiderPixelNP;
};

// The camera choice a new driver starts with: $HVK_R4_CAMERA, else "usb".
std::string default_camera_choice();

}  // namespace hvk_indi
