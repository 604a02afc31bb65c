// The desktop's help viewer: a window of the program's own that shows the
// HTML user guide, with Back, Forward and Contents and the guide's links.
#pragma once
#include <QAction>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

namespace platform::qt {

class HelpWindow : public QWidget {
public:
    HelpWindow();

    // Opens the page (a local file) and brings the window to the front. The
    // first page opened is the one Contents returns to.
    void open_page(const QString& path);

    QTextBrowser* browser() const { return browser_; }
    QAction* back_action() const { return back_; }
    QAction* forward_action() const { return forward_; }
    QAction* contents_action() const { return contents_; }

private:
    void update_title();

    QTextBrowser* browser_ = nullptr;
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* contents_ = nullptr;
    QUrl contents_page_;
};

}  // namespace platform::qt
