// The self-guiding information window and its guiding graph.
#pragma once
#include "platform/dialog.h"

// The self-guiding information window (resource 22, caption info_caption).
class TInfoDialog : public platform::TDialog {
public:
    TInfoDialog();
    static constexpr int kResource = 22;
    // The star's place and its drift, in pixels.
    static constexpr int kX = 101;
    static constexpr int kY = 102;
    static constexpr int kDx = 103;
    static constexpr int kDy = 104;
    void EvInitDialog() override { InfoUpdate(); }
    void EvPaint(platform::DC& dc) override;
    void InfoUpdate();
    void InfoCaption();
};

// Its guiding graph reports itself again at the next paint (the window opens).
void info_graph_reset();
