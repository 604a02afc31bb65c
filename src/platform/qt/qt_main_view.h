// The main window: menus, tool bar, status bar and a scrolled drawing area,
// all built from the system's tables and forwarding to its MainWindowLogic.
#pragma once
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <memory>

#include "platform/main_view.h"

namespace platform::qt {

// Key code of a Qt key (0 for keys the system has no code for), and back.
int key_code_of(int qt_key);
int qt_key_of(int code);
// A 16 × 16 icon from rows of icon_color() characters.
QImage icon_image(const char* const* rows);

class MainWindow;

// The scroll area showing the image. Its preferred size is the client area the
// window should open with, so the window's own preferred size adds its bars.
class ViewArea : public QScrollArea {
public:
    explicit ViewArea(QWidget* parent) : QScrollArea(parent) {}
    QSize sizeHint() const override { return wanted.isValid() ? wanted : QScrollArea::sizeHint(); }
    QSize wanted;
};

// The scrolled content: painted by the logic, (0, 0) at its top-left.
class ContentWidget : public QWidget {
public:
    ContentWidget(MainWindow* win, QScrollArea* area);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    MainWindow* win_;
    QScrollArea* area_;
};

class MainWindow : public QMainWindow {
public:
    MainWindow(MainWindowLogic& logic, const MainWindowSpec& spec);
    ~MainWindow() override;

    // Null once the window is being torn down, so late events reach nobody.
    MainWindowLogic* logic = nullptr;

    void build_toolbar(const std::vector<ToolButtonSpec>& buttons);
    void refresh_commands();
    void show_hint(int id);
    void set_scroll_range(int w, int h);
    QScrollArea* area() const { return area_; }
    ContentWidget* content() const { return content_; }
    QLabel* status_label() const { return status_; }
    // Shows the window for the first time, maximised when it was left so.
    void show_first();
    const std::vector<ToolButtonSpec>& toolbar_spec() const { return toolbar_spec_; }
    // A close was agreed to while a command was still at work and waits for it.
    bool close_pending() const { return close_retry_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build_menus(const std::vector<MenuSpec>& menus);
    void build_accelerators(const std::vector<AcceleratorSpec>& accels);
    void update_menu(QMenu* menu);
    void update_indicators(QKeyEvent* e);
    void place_first(const MainWindowSpec& spec);
    void remember_place();
    void keep_frame_on_screen();

    ViewArea* area_ = nullptr;
    ContentWidget* content_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* cap_ = nullptr;
    QLabel* num_ = nullptr;
    QLabel* ovr_ = nullptr;
    bool overtype_ = false;
    bool caps_ = false;
    bool num_lock_ = false;
    bool open_maximized_ = false;
    bool keep_frame_on_screen_ = false;   // the first framing is still to be checked
    std::vector<ToolButtonSpec> toolbar_spec_;
    std::vector<QAction*> bar_commands_;   // command items directly on the menu bar
    QTimer refresh_;
    QTimer close_retry_;   // a close put off while a command was still at work
};

class QtMainView : public MainView {
public:
    QtMainView(MainWindowLogic& logic, const MainWindowSpec& spec);
    ~QtMainView() override;

    void SetCaption(const std::string& caption) override;
    std::string Caption() const override;
    void Invalidate() override;
    void SetScrollRange(int width, int height) override;
    void SetScrollPos(int x, int y) override;
    void GetScrollPos(int& x, int& y) const override;
    Rect ClientRect() const override;
    void SetToolbar(const std::vector<ToolButtonSpec>& buttons) override;
    std::vector<ToolButtonSpec> Toolbar() const override;
    void SetStatusText(const std::string& text) override;
    void MovePointer(int x, int y) override;
    void Show() override;
    void Close() override;

    MainWindow* window() const { return win_.get(); }

private:
    std::unique_ptr<MainWindow> win_;
};

}  // namespace platform::qt
