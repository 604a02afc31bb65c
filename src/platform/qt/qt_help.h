// The desktop's help viewer: a window of the program's own that shows the
// HTML user guide, with Back, Forward and Contents and the guide's links.
#pragma once
#include <QAction>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

namespace platform::qt {

// The guide's pages; in night vision their pictures come in reds.
class HelpBrowser : public QTextBrowser {
public:
    explicit HelpBrowser(QWidget* parent) : QTextBrowser(parent) {}
    QVariant loadResource(int type, const QUrl& name) override;
};

class HelpWindow : public QWidget {
public:
    HelpWindow();

    // Shows the page again in the colours night vision now asks for.
    void night_vision_changed();

    // Opens the page (a local file) and brings the window to the front. The
    // first page opened is the one Contents returns to.
    void open_page(const QString& path);

    QTextBrowser* browser() const { return browser_; }
    QAction* back_action() const { return back_; }
    QAction* forward_action() const { return forward_; }
    QAction* contents_action() const { return contents_; }

private:
    void update_title();
    void set_icons();
    // In night vision: the page's text red, its backgrounds black, whatever
    // colours its style gives them.
    void recolour_page();

    QTextBrowser* browser_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* contents_ = nullptr;
    QUrl contents_page_;
};

}  // namespace platform::qt
