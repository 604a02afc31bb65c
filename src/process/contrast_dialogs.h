// The dialogs of the contrast stretches and of the maximum palette stretch,
// and the commands that open them.
#pragma once
#include "platform/dialog.h"

// "Normal Stretch": black and white points on two scroll bars over the
// histogram of display values, with arrows marking both points.
class TStretchDialog : public platform::TDialog {
public:
    TStretchDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;
    void EvPaint(platform::DC& dc) override;
    static constexpr int kResource = 3;
    static constexpr int kBlackText = 101, kBlackBar = 102, kWhiteBar = 103, kWhiteText = 104, kHelp = 9;
};

// "Power Law Stretch": the exponent in tenths on a scroll bar.
class TPowerDialog : public platform::TDialog {
public:
    TPowerDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;
    static constexpr int kResource = 2;
    static constexpr int kBar = 101, kText = 102, kHelp = 9;
};

// "Non-Linear Stretch": the power 2 … 50 by arrows, or typed (1 … 50) and read on OK.
class TNonLiniarDialog : public platform::TDialog {
public:
    TNonLiniarDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;
    static constexpr int kResource = 16;
    static constexpr int kBar = 213, kText = 102, kHelp = 9;
};

// "Stretch Palette": the maximum stretch's strength and the focus-frame compression.
class TMaxDialog : public platform::TDialog {
public:
    TMaxDialog();
    void EvInitDialog() override;
    void EvCommand(int id) override;
    void EvScroll(int id, platform::ScrollCode code, int pos) override;
    static constexpr int kResource = 20;
    static constexpr int kAllImages = 1, kFocusOnly = 21004, kUseOnAll = 21002;
    static constexpr int kCompressBar = 21001, kCompressText = 21003, kPowerBar = 21005, kPowerText = 21006;

private:
    void ShowValues();
};

void CmContrastNormal();
void CmContrastPower();
void CmContrastOrvek();
void CmStretchMax();
void CmMaxStretchOn();
void CmMaxStretchOff();
