// A headless dialog: the controls' values kept in memory, changed by the
// system and by the script's dialog lines.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/headless/headless_dc.h"

namespace platform::headless {

class HeadlessDialogPeer;

// What a headless dialog needs of the platform that runs it: to be counted as
// open or closed, and its modal loop.
class DialogHost {
public:
    virtual void DialogOpened(HeadlessDialogPeer* peer) = 0;
    virtual void DialogClosed(HeadlessDialogPeer* peer) = 0;
    virtual void ModalLoop(HeadlessDialogPeer& peer) = 0;

protected:
    ~DialogHost() = default;
};

class HeadlessDialogPeer : public DialogPeer {
public:
    HeadlessDialogPeer(DialogHost& b, TDialog& d);
    ~HeadlessDialogPeer() override;
    int Execute() override;
    bool Create() override;
    void Destroy() override;
    void EndModal(int result) override;
    void SetText(int id, const std::string& text) override;
    std::string GetText(int id) const override;
    void SetChecked(int id, bool on) override;
    bool IsChecked(int id) const override;
    void SetScrollRange(int id, int min, int max) override;
    void SetScrollPos(int id, int pos) override;
    int GetScrollPos(int id) const override;
    void Enable(int id, bool on) override;
    bool IsEnabled(int id) const override;
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    std::string Caption() const override { return caption_; }
    void Invalidate() override;
    // The classic 8-point dialog font: 6 × 13 pixels per character.
    Rect MapDialogRect(const Rect& r) const override {
        return Rect{r.left * 3 / 2, r.top * 13 / 8, r.right * 3 / 2, r.bottom * 13 / 8};
    }

    struct Control {
        ControlKind kind = ControlKind::StaticText;
        std::string text;
        bool checked = false;
        bool enabled = true;
        int min = 0, max = 100, pos = 0;
        int group = 0;   // radio group number
    };
    void PlaceBeside(DialogPeer& anchor) override;
    // The headless screen, and where the window stands on it (frame
    // included): centred when it opens, moved by PlaceBeside.
    static constexpr Rect kScreen{0, 0, 1280, 1024};
    Rect frame;
    int beside = 0;   // the resource of the dialog it was placed beside (0: none)

    Control* Find(int id);
    const Control* Find(int id) const;
    // What a user does to a control; false when it cannot be done, with a reason.
    bool UserClick(int id, std::string& why);
    bool UserType(int id, const std::string& text, std::string& why);
    bool UserScroll(int id, ScrollCode code, int pos, bool has_pos, std::string& why);
    // A click at (x, y) of the picture the dialog drew last (its top-left is
    // 0, 0): press and release of the left button, or the right button's release.
    bool UserClickPicture(int x, int y, bool right, std::string& why);
    void Close(int result);

    TDialog& dialog;
    bool open = false;
    bool modal = false;
    int result = IDCANCEL;
    std::vector<std::string> last_paint;
    Canvas last_image;   // what the last paint drew, over the dialog's grey


private:
    DialogHost& b_;
    std::map<int, Control> controls_;
    std::string caption_;
    bool painting_ = false, repaint_ = false;
};

}  // namespace platform::headless
