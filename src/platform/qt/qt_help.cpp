/*
 * Shows local HTML guide pages in a HelpBrowser under a tool bar whose Back, Forward and Contents
 * actions drive the browser's history. The first page passed to open_page becomes the Contents
 * target. Every source change, from open_page or from a clicked link, recolours the page and
 * renames the window. In night vision, pictures are turned red as loadResource delivers them, and
 * the text and backgrounds by recolour_page; night_vision_changed redraws the icons and reloads
 * the page so both apply again.
 */
#include "platform/qt/qt_help.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/night_vision.h"
#include "platform/qt/qt_dc.h"

namespace platform::qt {

HelpWindow::HelpWindow() {
    setObjectName("help");
    setAttribute(Qt::WA_QuitOnClose, false);   // closing the guide never ends the program

    auto* bar = new QToolBar(this);
    bar->setObjectName("help_toolbar");
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    back_ = bar->addAction(QStringLiteral("Back"));
    forward_ = bar->addAction(QStringLiteral("Forward"));
    contents_ = bar->addAction(QStringLiteral("Contents"));
    set_icons();
    back_->setShortcut(QKeySequence::Back);
    forward_->setShortcut(QKeySequence::Forward);
    // Both stay off until the browser reports history through backwardAvailable and
    // forwardAvailable.
    back_->setEnabled(false);
    forward_->setEnabled(false);

    browser_ = new HelpBrowser(this);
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
        // Before the first open_page the URL is invalid, so Contents does nothing.
        if (contents_page_.isValid()) browser_->setSource(contents_page_);
    });
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QAction::setEnabled);
    // Fires on link navigation as well as on open_page, so pages reached by links are recoloured
    // too.
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        recolour_page();
        update_title();
    });

    // A comfortable reading size, within the screen.
    QSize size(900, 720);
    // Each side is clamped separately: on a 1280×680 available area the window is 900×680.
    if (QScreen* s = QGuiApplication::primaryScreen()) size = size.boundedTo(s->availableGeometry().size());
    resize(size);
    update_title();
}

void HelpWindow::open_page(const QString& path) {
    // An absolute path makes the same file reached by different relative paths give an equal URL,
    // so the comparison below holds.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    if (!contents_page_.isValid()) contents_page_ = url;
    // Reopening the page already shown skips setSource, which keeps its scroll position and
    // history.
    if (browser_->source() != url) browser_->setSource(url);
    show();
    raise();
    activateWindow();
}

void HelpWindow::set_icons() {
    back_->setIcon(night_icon(style()->standardIcon(QStyle::SP_ArrowBack)));
    forward_->setIcon(night_icon(style()->standardIcon(QStyle::SP_ArrowForward)));
    contents_->setIcon(night_icon(style()->standardIcon(QStyle::SP_DirHomeIcon)));
}

void HelpWindow::night_vision_changed() {
    set_icons();
    // The pictures are loaded again through loadResource, in the new colours.
    browser_->document()->clear();
    browser_->reload();
    // The reloaded page comes back in its style's colours, so it is recoloured again; outside
    // night vision this leaves the reload's colours.
    recolour_page();
}

void HelpWindow::recolour_page() {
    if (!night_vision()) return;
    const QColor red(200, 0, 0), dim(110, 0, 0), black(0, 0, 0);
    QTextDocument* doc = browser_->document();
    // Text in red, on no background of its own; links too.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor bc(b);
        QTextBlockFormat bf = b.blockFormat();
        bf.setBackground(Qt::NoBrush);
        bc.setBlockFormat(bf);
        // Each fragment is a run of one character format; the cursor selects exactly that run so
        // only its colours change.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid()) continue;
            QTextCursor fc(doc);
            fc.setPosition(f.position());
            fc.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
            QTextCharFormat cf = f.charFormat();
            cf.setForeground(red);
            cf.setBackground(Qt::NoBrush);
            cf.setUnderlineColor(red);
            fc.setCharFormat(cf);
        }
    }
    // Frames and tables (cells included) on black, with dim red rules.
    QList<QTextFrame*> frames{doc->rootFrame()};
    while (!frames.isEmpty()) {
        QTextFrame* frame = frames.takeFirst();
        QTextFrameFormat ff = frame->frameFormat();
        ff.setBackground(black);
        ff.setBorderBrush(dim);
        frame->setFrameFormat(ff);
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            for (int r = 0; r < table->rows(); ++r) {
                for (int c = 0; c < table->columns(); ++c) {
                    QTextTableCell cell = table->cellAt(r, c);
                    QTextCharFormat cf = cell.format();
                    cf.setBackground(black);
                    cell.setFormat(cf);
                }
            }
        }
        frames.append(frame->childFrames());
    }
    // The colour changes are presentation only and should not mark the document as edited.
    doc->setModified(false);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
    QVariant v = QTextBrowser::loadResource(type, name);
    // Only images in night vision are changed; failed loads and other resources pass through
    // unchanged.
    if (type != QTextDocument::ImageResource || !night_vision() || !v.isValid()) return v;
    QImage img;
    // The base loader may return a QImage, a QPixmap or raw file bytes; each is turned into a
    // QImage.
    if (v.canConvert<QImage>() && v.typeId() == QMetaType::QImage) {
        img = v.value<QImage>();
    } else if (v.typeId() == QMetaType::QPixmap) {
        img = v.value<QPixmap>().toImage();
    } else {
        img.loadFromData(v.toByteArray());
    }
    // Bytes that don't decode to an image are returned as they came.
    if (img.isNull()) return v;
    return night_image(img);
}

void HelpWindow::update_title() {
    const QString title = browser_->documentTitle();
    // A page without a title leaves only the base caption.
    setWindowTitle(title.isEmpty() ? QStringLiteral("HVK_R4_USB Help") : QStringLiteral("HVK_R4_USB Help - %1").arg(title));
}

}  // namespace platform::qt
