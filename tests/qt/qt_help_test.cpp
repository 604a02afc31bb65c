// The desktop's help window: the guide shown in the program's own browser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBrowser>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host.h"
#include "platform/paths.h"
#include "platform/qt/qt_help.h"
#include "qt_fixture.h"

namespace {

using platform::qt::HelpWindow;

// Writes a two-page guide under the data root: index.html, titled Contents, links to files.html,
// titled Files, which links back; the titles feed the window-title checks.
class HelpWindowTest : public QtPlatformTest {
protected:
    void SetUp() override {
        QtPlatformTest::SetUp();
        guide = platform::data_root() + "/guide";
        platform::make_dirs(guide);
        std::ofstream(guide + "/index.html")
            << "<html><head><title>Contents</title></head><body><h1>Contents</h1>"
               "<p><a href=\"files.html\">Files</a></p></body></html>";
        std::ofstream(guide + "/files.html")
            << "<html><head><title>Files</title></head><body><h1>Files</h1><p>Opening FITS files.</p>"
               "<p><a href=\"index.html\">Back to the contents</a></p></body></html>";
    }
    // Returns the help window if show_help has created one, else nullptr, which is how the tests
    // tell whether any window was opened.
    static HelpWindow* Help() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* h = dynamic_cast<HelpWindow*>(w)) return h;
        }
        return nullptr;
    }
    // The browser's source is a local-file URL, so expected pages are built the same way for the
    // comparisons.
    static QUrl Page(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }
    std::string guide;
};

TEST_F(HelpWindowTest, OpensTheGuideAtItsContentsPage) {
    ASSERT_TRUE(platform::show_help(guide + "/index.html"));
    HelpWindow* help = Help();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->browser()->source(), Page(guide + "/index.html"));
    EXPECT_TRUE(help->browser()->toPlainText().contains("Contents"));
    // The title is the fixed prefix followed by the shown page's own title.
    EXPECT_EQ(help->windowTitle(), "HVK_R4_USB Help - Contents");
    // A first page has no history, so neither direction is available yet.
    EXPECT_FALSE(help->back_action()->isEnabled());
    EXPECT_FALSE(help->forward_action()->isEnabled());
}

TEST_F(HelpWindowTest, LinksBackForwardAndContents) {
    ASSERT_TRUE(platform::show_help(guide + "/index.html"));
    HelpWindow* help = Help();
    ASSERT_NE(help, nullptr);
    QTextBrowser* b = help->browser();

    // Following the link, as a click on it does.
    b->setSource(b->source().resolved(QUrl("files.html")));
    EXPECT_EQ(b->source(), Page(guide + "/files.html"));
    EXPECT_TRUE(b->toPlainText().contains("Opening FITS files."));
    EXPECT_EQ(help->windowTitle(), "HVK_R4_USB Help - Files");
    EXPECT_TRUE(help->back_action()->isEnabled());

    // Back returns to index.html and makes forward available; contents then goes to index.html
    // from files.html.
    help->back_action()->trigger();
    EXPECT_EQ(b->source(), Page(guide + "/index.html"));
    EXPECT_TRUE(help->forward_action()->isEnabled());
    help->forward_action()->trigger();
    EXPECT_EQ(b->source(), Page(guide + "/files.html"));
    help->contents_action()->trigger();
    EXPECT_EQ(b->source(), Page(guide + "/index.html"));
}

TEST_F(HelpWindowTest, SecondRequestReusesTheWindow) {
    ASSERT_TRUE(platform::show_help(guide + "/index.html"));
    HelpWindow* first = Help();
    ASSERT_NE(first, nullptr);
    // The window is left on files.html and hidden, so the next request must show it again and
    // navigate back to index.html.
    first->browser()->setSource(Page(guide + "/files.html"));
    first->hide();
    ASSERT_TRUE(platform::show_help(guide + "/index.html"));
    // The same object is returned: a second request reuses the window instead of opening another.
    EXPECT_EQ(Help(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->browser()->source(), Page(guide + "/index.html"));
}

TEST_F(HelpWindowTest, MissingPageOpensNothing) {
    // A path to a missing file and a path to a directory both fail, and neither leaves a window
    // behind.
    EXPECT_FALSE(platform::show_help(guide + "/nothing.html"));
    EXPECT_FALSE(platform::show_help(guide));
    EXPECT_EQ(Help(), nullptr);
}

}  // namespace
