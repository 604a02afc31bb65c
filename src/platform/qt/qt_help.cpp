#include "platform/qt/qt_help.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace platform::qt {

HelpWindow::HelpWindow() {
    setObjectName("help");
    setAttribute(Qt::WA_QuitOnClose, false);   // closing the guide never ends the program

    auto* bar = new QToolBar(this);
    bar->setObjectName("help_toolbar");
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Back"));
    forward_ = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Forward"));
    contents_ = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Contents"));
    back_->setShortcut(QKeySequence::Back);
    forward_->setShortcut(QKeySequence::Forward);
    back_->setEnabled(false);
    forward_->setEnabled(false);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName("help_browser");
    // Links within the guide are followed here; links to the web go to the
    // desktop's browser.
    browser_->setOpenLinks(true);
    browser_->setOpenExternalLinks(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(browser_);

    connect(back_, &QAction::triggered, browser_, &QTextBrowser::backward);
    connect(forward_, &QAction::triggered, browser_, &QTextBrowser::forward);
    connect(contents_, &QAction::triggered, this, [this] {
        if (contents_page_.isValid()) browser_->setSource(contents_page_);
    });
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { update_title(); });

    // A comfortable reading size, within the screen.
    QSize size(900, 720);
    if (QScreen* s = QGuiApplication::primaryScreen()) size = size.boundedTo(s->availableGeometry().size());
    resize(size);
    update_title();
}

void HelpWindow::open_page(const QString& path) {
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (!contents_page_.isValid()) contents_page_ = url;
    if (browser_->source() != url) browser_->setSource(url);
    show();
    raise();
    activateWindow();
}

void HelpWindow::update_title() {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("HVK_R4_USB Help") : QStringLiteral("HVK_R4_USB Help - %1").arg(title));
}

}  // namespace platform::qt
