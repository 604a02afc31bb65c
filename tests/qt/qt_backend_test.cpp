// The Qt backend's pump, host services and drawing surface.
#include <QAbstractButton>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QThread>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/qt/qt_dc.h"
#include "qt/qt_fixture.h"

using namespace platform;

namespace {

// Posts a plain 'a' key press rather than sending it, so it waits in the queue until a pump or an
// event loop dispatches it.
void post_key(QObject* to) {
    QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
}

// Posts a press of button b at (5,5), given as both local and scene position, and it is queued the
// same way as post_key.
void post_press(QObject* to, Qt::MouseButton b) {
    QPointF p(5, 5);
    QCoreApplication::postEvent(to, new QMouseEvent(QEvent::MouseButtonPress, p, p, b, b, Qt::NoModifier));
}

using PumpTest = QtPlatformTest;

// Gives each Press a short name for the recorded strings; "?" covers any value outside the three
// cases.
const char* press_name(Press p) {
    switch (p) {
    case Press::Key: return "key";
    case Press::LeftButton: return "left";
    case Press::RightButton: return "right";
    }
    return "?";
}

// The hook sees presses the pump itself dispatches, not those of a loop or
// pump nested in one of the dispatched events.
TEST_F(PumpTest, HookSeesOnlyPressesDispatchedAtItsOwnLevel) {
    QWidget target;
    target.resize(50, 50);
    target.show();
    Backend& b = backend();
    std::vector<std::string> seen;
    // hook(who) builds a hook that records "who:press", so each case can tell presses seen by the
    // outer pump from those seen by an inner one.
    auto hook = [&](const char* who) {
        return [&seen, who](Press p) { seen.push_back(std::string(who) + ":" + press_name(p)); };
    };
    struct Case {
        const char* what;
        std::function<void()> post;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"posted key and buttons",
         [&] {
             post_key(&target);
             post_press(&target, Qt::LeftButton);
             post_press(&target, Qt::RightButton);
             // The middle-button press is posted but appears nowhere in want, so only key, left
             // and right presses reach the hook.
             post_press(&target, Qt::MiddleButton);
         },
         {"outer:key", "outer:left", "outer:right"}},
        {"key inside a modal dialog opened by a dispatched event",
         [&] {
             // A zero timer opens the dialog from inside an event the outer pump dispatches; the
             // Escape is handled by the dialog's own loop and must not reach the outer hook.
             QTimer::singleShot(0, [] {
                 QDialog dlg;
                 // Escape closes the dialog, so its loop ends by itself.
                 QCoreApplication::postEvent(&dlg, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                 dlg.exec();
             });
         },
         {}},
        {"key inside a nested pump without a hook",
         [&] {
             QTimer::singleShot(0, [&] {
                 post_key(&target);
                 // A nested pump with an empty hook dispatches this key, which must stay invisible
                 // to the outer hook.
                 b.Pump({}, 0);
             });
         },
         {}},
        {"nested pump with its own hook",
         [&] {
             QTimer::singleShot(0, [&] {
                 post_press(&target, Qt::RightButton);
                 // The nested pump reports through its own hook, so the right press is recorded as
                 // "inner" and not as "outer".
                 b.Pump(hook("inner"), 0);
             });
         },
         {"inner:right"}},
        {"hooked pump inside a modal loop, then a key at the outer level",
         [&] {
             QTimer::singleShot(0, [&] {
                 QDialog dlg;
                 // This timer is parented to the dialog and fires inside dlg.exec's loop, so the
                 // hooked pump runs two levels down; done(IDOK) then ends the modal loop.
                 QTimer::singleShot(0, &dlg, [&] {
                     post_press(&target, Qt::LeftButton);
                     b.Pump(hook("inner"), 0);
                     dlg.done(IDOK);
                 });
                 dlg.exec();
                 // Posted after exec has returned, so the outer pump dispatches this key and its
                 // hook records it.
                 post_key(&target);
             });
         },
         {"inner:left", "outer:key"}},
    };
    for (const Case& c : cases) {
        // Drains whatever earlier cases left queued: Pump returns how many events it dispatched,
        // and 0 once the queue is empty.
        while (b.Pump({}, 0) > 0) {
        }
        seen.clear();
        c.post();
        int dispatched = 0;
        // Four passes give the zero timers, and the events they post, time to be dispatched; the
        // total must be positive because each case puts at least one event in the outer queue.
        for (int i = 0; i < 4; ++i) dispatched += b.Pump(hook("outer"), 0);
        EXPECT_EQ(seen, c.want) << c.what;
        EXPECT_GT(dispatched, 0) << c.what;
    }
}

TEST_F(PumpTest, HookRunsBeforeTheEventIsDelivered) {
    struct Target : QWidget {
        bool got = false;
        void keyPressEvent(QKeyEvent*) override { got = true; }
    } target;
    // Starts true so that the check below fails if the hook never runs.
    bool delivered_before_hook = true;
    post_key(&target);
    // The hook records whether the widget already had the key, so false means the hook ran before
    // delivery.
    backend().Pump([&](Press) { delivered_before_hook = target.got; }, 0);
    EXPECT_TRUE(target.got);
    EXPECT_FALSE(delivered_before_hook);
}

// A hook that asks the user (a modal loop) must not see the presses made
// in that loop: they answer the question, not the pump.
TEST_F(PumpTest, HookThatOpensAModalLoopIsNotReentered) {
    QWidget target;
    int calls = 0;
    post_key(&target);
    // The hook opens a dialog that a queued Escape closes; that Escape is dispatched inside the
    // modal loop and must not call the hook a second time.
    backend().Pump(
        [&](Press) {
            if (++calls > 1) return;   // a re-entered hook would open dialogs without end
            QDialog ask;
            QCoreApplication::postEvent(&ask, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            ask.exec();
        },
        0);
    EXPECT_EQ(calls, 1);
}

TEST_F(PumpTest, IdleWaitIsNotCountedAsAnEvent) {
    Backend& b = backend();
    // The queue is drained first so that the 5 ms wait starts with nothing pending.
    while (b.Pump({}, 0) > 0) {
    }
    // With nothing to dispatch, a 5 ms wait returns 0, because waiting is not an event.
    EXPECT_EQ(b.Pump({}, 5), 0);
}

using ServicesTest = QtPlatformTest;

TEST_F(ServicesTest, MessageBoxOffersTheButtonsAndMapsTheAnswer) {
    struct Case {
        Buttons buttons;
        QMessageBox::StandardButtons offered;
        QMessageBox::StandardButton press;
        int result;
    };
    const Case cases[] = {
        {Buttons::Ok, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {Buttons::OkCancel, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, IDCANCEL},
        {Buttons::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, IDNO},
        {Buttons::YesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes, IDYES},
        {Buttons::RetryCancel, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, IDRETRY},
    };
    for (const Case& c : cases) {
        QMessageBox::StandardButtons offered;
        // Starts true so that a box which never appeared fails the no-icon check.
        bool had_icon = true;
        // The zero timer fires inside MessageBox's modal loop, reads the active box, and clicks
        // the case's button. If no message box is active it does nothing, so offered stays empty
        // and the check fails.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            offered = box->standardButtons();
            had_icon = box->icon() != QMessageBox::NoIcon;
            box->button(c.press)->click();
        });
        // Each pressed standard button must map to its ID result, and Icon::None must give a box
        // without an icon.
        EXPECT_EQ(backend().MessageBox("Text", "Caption", c.buttons, Icon::None), c.result);
        EXPECT_EQ(offered, c.offered);
        EXPECT_FALSE(had_icon);
    }
}

TEST_F(ServicesTest, FileDialogFiltersInitialPlaceAndChosenFilter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FileDialogSpec spec;
    spec.save = true;
    spec.title = "Save image";
    // Each filter is a label plus a list of patterns split by semicolons. As checked below, the
    // label's own parenthesised part is replaced by the patterns split by spaces, so "FITS files
    // (*.fit)" becomes "FITS files (*.fit *.fts)" and "TIFF files" becomes "TIFF files (*.tif)".
    spec.filters = {{"FITS files (*.fit)", "*.fit;*.fts"}, {"TIFF files", "*.tif"}, {"All files", "*.*"}};
    // filter_index counts from 1: here 2 preselects the TIFF entry, and after the user picks the
    // first filter it reads back as 1.
    spec.filter_index = 2;
    spec.initial_dir = dir.path().toStdString();
    spec.initial_name = "m31";
    spec.default_ext = "tif";

    QStringList filters;
    QString preselected, suffix, directory, title;
    bool saving = false;
    QTimer::singleShot(0, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!fd) return;
        filters = fd->nameFilters();
        preselected = fd->selectedNameFilter();
        suffix = fd->defaultSuffix();
        directory = fd->directory().absolutePath();
        title = fd->windowTitle();
        saving = fd->acceptMode() == QFileDialog::AcceptSave;
        // Choosing the first filter and a .fit name makes the returned path and the stored index
        // show the user's choice rather than the spec's.
        fd->selectNameFilter(filters.value(0));
        fd->selectFile(dir.filePath("m31.fit"));
        // accept is called by name through the meta-object system, which closes the dialog as
        // accepted.
        QMetaObject::invokeMethod(fd, "accept");
    });
    std::string path;
    ASSERT_TRUE(backend().FileDialog(spec, path));
    EXPECT_EQ(filters, QStringList({"FITS files (*.fit *.fts)", "TIFF files (*.tif)", "All files (*.*)"}));
    EXPECT_EQ(preselected, "TIFF files (*.tif)");
    EXPECT_EQ(suffix, "tif");
    EXPECT_EQ(directory, QDir(dir.path()).absolutePath());
    EXPECT_EQ(title, "Save image");
    EXPECT_TRUE(saving);
    // The path keeps its .fit ending even though the default suffix is tif, because Qt adds the
    // default suffix only to names that have none.
    EXPECT_EQ(path, dir.filePath("m31.fit").toStdString());
    EXPECT_EQ(spec.filter_index, 1);

    // Cancelled: false, and the remembered filter stays.
    QTimer::singleShot(0, [] {
        // Cancels the dialog; the null check means nothing happens if no file dialog is active.
        if (auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) fd->reject();
    });
    path.clear();
    EXPECT_FALSE(backend().FileDialog(spec, path));
    // A cancel leaves filter_index at the filter the user last chose.
    EXPECT_EQ(spec.filter_index, 1);
}

// "*.FIT" shows "m31.fit" as well as "M42.FIT": names on this host come in
// either case.
TEST_F(ServicesTest, FileDialogPatternsMatchNamesInEitherCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Three empty files: two match *.FIT in different letter case, and one must not match.
    for (const char* name : {"m31.fit", "M42.FIT", "pic.tif"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FileDialogSpec spec;
    spec.title = "Open";
    spec.filters = {{"FITS files", "*.FIT"}};
    spec.initial_dir = dir.path().toStdString();

    QStringList shown;
    bool own_dialog = false, case_blind = false;
    QTimer::singleShot(0, [&] {
        auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!fd) return;
        // The desktop's native dialogs match patterns by case; Qt's own does not.
        own_dialog = fd->testOption(QFileDialog::DontUseNativeDialog);
        // Without QDir::CaseSensitive in the dialog's filter, patterns match names in either case.
        case_blind = !fd->filter().testFlag(QDir::CaseSensitive);
        auto* view = fd->findChild<QListView*>("listView");
        if (view && view->model()) {
            // The folder is read in the background: wait until both files show or it plainly never will.
            for (int pass = 0; pass < 400 && shown.size() < 2; ++pass) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                QThread::msleep(5);
                shown.clear();
                const QAbstractItemModel* m = view->model();
                for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) {
                    const QModelIndex i = m->index(r, 0, view->rootIndex());
                    // Only enabled rows count, so a file that is listed but greyed out by the
                    // filter is not taken as shown.
                    if (m->flags(i) & Qt::ItemIsEnabled) shown << i.data().toString();
                }
            }
        }
        fd->reject();
    });
    std::string path;
    EXPECT_FALSE(backend().FileDialog(spec, path));
    EXPECT_TRUE(own_dialog);
    EXPECT_TRUE(case_blind);
    // Sorting removes any dependence on the view's order; uppercase sorts first, so "M42.FIT"
    // comes before "m31.fit".
    shown.sort();
    EXPECT_EQ(shown, QStringList({"M42.FIT", "m31.fit"}));
}

// A 3 × 2 indexed bitmap whose pixels run row by row: the first row is 0 1 2 and the second is 2 1
// 0, with three RGB palette entries.
Dib make_dib() {
    Dib d;
    d.width = 3;
    d.height = 2;
    d.pixels = {0, 1, 2, 2, 1, 0};
    d.palette[0] = {10, 20, 30};
    d.palette[1] = {200, 0, 0};
    d.palette[2] = {0, 0, 250};
    d.colors = 3;
    return d;
}

TEST_F(ServicesTest, ClipboardGetsTheBitmapInItsColours) {
    ASSERT_TRUE(backend().SetClipboardImage(make_dib()));
    QImage img = QGuiApplication::clipboard()->image();
    ASSERT_EQ(img.size(), QSize(3, 2));
    EXPECT_EQ(img.pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(img.pixelColor(1, 1), QColor(200, 0, 0));
    // (0,1) is the first pixel of the second row, which has index 2 and is therefore blue
    // (0,0,250).
    EXPECT_EQ(img.pixelColor(0, 1), QColor(0, 0, 250));
    // An empty Dib and a help file that does not exist must both report failure.
    EXPECT_FALSE(backend().SetClipboardImage(Dib{}));
    EXPECT_FALSE(backend().ShowHelp("/nonexistent/help.html"));
}

using QtDcTest = QtPlatformTest;   // text needs the application's fonts

// Each case draws on a white 16 × 16 image and checks some pixels.
TEST_F(QtDcTest, PrimitivesHitTheRightPixels) {
    struct Probe {
        int x, y;
        QColor want;
    };
    struct Case {
        const char* what;
        std::function<void(DC&)> draw;
        std::vector<Probe> probes;
    };
    // The colours the probes expect; white is the untouched background.
    const QColor white(255, 255, 255), red(255, 0, 0), blue(0, 0, 255);
    // In the stretched case a 3 × 2 bitmap fills 12 × 8, so each source pixel becomes a 4 × 4
    // block. (4,0) maps to source (1,0), index 1, which is red; (11,7) maps to (2,1), index 0. The
    // exact colours at block edges such as (3,3) and (4,0) show that no smoothing is applied.
    const Case cases[] = {
        {"fill",
         [](DC& dc) { dc.FillRect(Rect{2, 3, 6, 5}, Color{255, 0, 0}); },
         {{2, 3, red}, {5, 4, red}, {6, 4, white}, {5, 5, white}, {1, 3, white}}},
        {"rectangle: pen outline inside the rectangle, brush fill",
         [](DC& dc) {
             // The probes put the red outline at (2,2) and (9,7), while x=10 and y=8 stay white:
             // the right and bottom edges are exclusive, so the outline lies inside
             // Rect{2,2,10,8}.
             dc.SelectPen(Color{255, 0, 0});
             dc.SelectBrush(Color{0, 0, 255});
             dc.Rectangle(Rect{2, 2, 10, 8});
         },
         {{2, 2, red}, {9, 7, red}, {9, 4, red}, {5, 2, red}, {5, 5, blue}, {10, 5, white}, {5, 8, white}}},
        {"line",
         [](DC& dc) {
             dc.SelectPen(Color{255, 0, 0});
             dc.MoveTo(1, 10);
             // The end point is not drawn: (11,10) is red but (12,10) stays white.
             dc.LineTo(12, 10);
         },
         {{1, 10, red}, {8, 10, red}, {11, 10, red}, {12, 10, white}, {0, 10, white}, {8, 9, white}, {8, 11, white}}},
        {"text in the text colour, from the top left of its rectangle",
         [](DC& dc) {
             // The glyph takes the text colour, and the probe at (4,6) falls inside the block
             // drawn from the rectangle's top left.
             dc.SetTextColor(Color{0, 0, 255});
             dc.DrawText("\xe2\x96\x88", Rect{0, 0, 16, 16});   // a full block
         },
         {{4, 6, blue}, {15, 15, white}}},
        {"bitmap pixel for pixel",
         [](DC& dc) { dc.DrawDib(4, 4, make_dib()); },
         {{4, 4, QColor(10, 20, 30)}, {5, 4, QColor(200, 0, 0)}, {6, 4, QColor(0, 0, 250)}, {4, 5, QColor(0, 0, 250)},
          {7, 4, white}, {4, 6, white}}},
        {"stretched bitmap, no smoothing",
         [](DC& dc) { dc.StretchDib(Rect{0, 0, 12, 8}, make_dib()); },
         {{0, 0, QColor(10, 20, 30)}, {3, 3, QColor(10, 20, 30)}, {4, 0, QColor(200, 0, 0)}, {7, 3, QColor(200, 0, 0)},
          {8, 3, QColor(0, 0, 250)}, {11, 7, QColor(10, 20, 30)}, {0, 4, QColor(0, 0, 250)}, {12, 0, white}}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh white image, so one case's drawing cannot affect another's
        // probes.
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The painter lives in its own scope, so drawing has ended before any pixel is read.
            QPainter p(&img);
            qt::QtDC dc(p);
            c.draw(dc);
        }
        for (const Probe& pr : c.probes) {
            EXPECT_EQ(img.pixelColor(pr.x, pr.y), pr.want) << c.what << " at " << pr.x << "," << pr.y;
        }
    }
}

}  // namespace
