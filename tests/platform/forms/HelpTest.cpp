// The help viewer: pages, links inside the help, links that leave it, back, forward and home;
// and every link of the supplied help leads to one of its pages, each shown with its style sheet.
#include "platform/forms/Help.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace forms;

namespace {

// The name also becomes the page's title, which the window title is compared with later. A failed
// ASSERT here leaves only this function, not the test that called it.
void writePage(const QDir& dir, const QString& name, const QString& body) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<html><head><title>%1</title></head><body>%2</body></html>").arg(name, body).toUtf8());
}

class HelpViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The help gets a folder of its own below the temporary one, so that outside.html can
        // exist next to it. Its link is then refused for leaving the help, not because the file is
        // missing.
        QDir(dir.path()).mkdir("help");
        help = QDir(dir.filePath("help"));
        writePage(help, "index.html",
                  "<a href='topic.html#part'>topic</a> <a href='https://example.com/'>web</a> "
                  "<a href='../outside.html'>outside</a>");
        writePage(help, "topic.html", "<p>topic</p><a name='part'>part</a>");
        writePage(help, "search.html", "<a href='topic.html'>topic</a>");
        writePage(QDir(dir.path()), "outside.html", "outside");
    }
    // The viewer is shared by the whole process, so it is removed before the next test. It goes
    // before the temporary folder does, and deleting null does nothing when no page was opened.
    void TearDown() override { delete helpViewer(); }

    QUrl page(const QString& name, const QString& fragment = {}) {
        QUrl url = QUrl::fromLocalFile(help.filePath(name));
        if (!fragment.isEmpty())
            url.setFragment(fragment);
        return url;
    }

    QTemporaryDir dir;
    QDir help;
};

}  // namespace

TEST_F(HelpViewerTest, OpensThePageInItsOwnWindowOrSaysWhyNot) {
    EXPECT_EQ(openHelpPage(help.filePath("none.html")), HelpResult::Missing);
    EXPECT_EQ(openHelpPage(QString()), HelpResult::Missing);
    // A failed request must not leave an empty viewer behind.
    EXPECT_EQ(helpViewer(), nullptr);

    ASSERT_EQ(openHelpPage(help.filePath("search.html")), HelpResult::Opened);
    HelpViewer* viewer = helpViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->source(), page("search.html"));
    // The title comes from the page's title element, which writePage() fills with the file name.
    EXPECT_EQ(viewer->windowTitle(), "search.html");
    EXPECT_TRUE(viewer->browser()->toPlainText().contains("topic"));
    // Home is the contents page, even when another page was asked for.
    EXPECT_EQ(viewer->home(), page("index.html"));

    // The one viewer shows the next page asked for.
    ASSERT_EQ(openHelpPage(help.filePath("index.html")), HelpResult::Opened);
    EXPECT_EQ(helpViewer(), viewer);
    EXPECT_EQ(viewer->source(), page("index.html"));
}

TEST_F(HelpViewerTest, LinksOfTheHelpOpenInsideOthersAreNotFollowed) {
    ASSERT_EQ(openHelpPage(help.filePath("index.html")), HelpResult::Opened);
    HelpViewer* viewer = helpViewer();
    QToolButton* back = viewer->button("cmdBack");
    QToolButton* forward = viewer->button("cmdForward");
    QToolButton* home = viewer->button("cmdHome");
    ASSERT_TRUE(back && forward && home);
    EXPECT_FALSE(back->isEnabled());

    // Sends the signal a click on the link would send. The address is relative, so the viewer has
    // to resolve it against the page it shows.
    emit viewer->browser()->anchorClicked(QUrl("topic.html#part"));
    EXPECT_EQ(viewer->source(), page("topic.html", "part"));
    EXPECT_TRUE(back->isEnabled());

    for (const char* away : {"https://example.com/", "../outside.html", "mailto:a@b.c"}) {
        emit viewer->browser()->anchorClicked(QUrl(away));
        EXPECT_EQ(viewer->source(), page("topic.html", "part")) << away;
    }

    // One step back reaches index.html, so the three refused links left no entries in the history.
    back->click();
    EXPECT_EQ(viewer->source(), page("index.html"));
    EXPECT_TRUE(forward->isEnabled());
    forward->click();
    EXPECT_EQ(viewer->source(), page("topic.html", "part"));
    home->click();
    EXPECT_EQ(viewer->source(), page("index.html"));
}

TEST(SuppliedHelp, EveryLinkLeadsToAPageOfTheHelp) {
    const QDir help(QStringLiteral(QV_HELP_DIR));
    ASSERT_TRUE(QFile::exists(help.filePath("index.html")));
    ASSERT_TRUE(QFile::exists(help.filePath("search.html")));
    // Matches only addresses in double quotes. Each one is looked up as a file below, so a web
    // address among them would fail the test.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    int links = 0;
    for (const QString& name : help.entryList({"*.html"}, QDir::Files)) {
        QFile f(help.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = href.globalMatch(text); it.hasNext();) {
            const QString link = it.next().captured(1);
            // "topic.html#part" splits into "topic.html" and "part". A link such as "#part" has no
            // file and points into the page it stands on.
            const QString file = link.section('#', 0, 0);
            const QString fragment = link.section('#', 1);
            const QString target = file.isEmpty() ? name : file;
            ASSERT_TRUE(QFile::exists(help.filePath(target))) << name.toStdString() << ": " << link.toStdString();
            if (fragment.isEmpty())
                continue;
            QFile t(help.filePath(target));
            ASSERT_TRUE(t.open(QIODevice::ReadOnly));
            const QString targetText = QString::fromUtf8(t.readAll());
            // The place a fragment names may be marked by either an id or a name attribute.
            EXPECT_TRUE(targetText.contains(QStringLiteral("id=\"%1\"").arg(fragment)) ||
                        targetText.contains(QStringLiteral("name=\"%1\"").arg(fragment)))
                << name.toStdString() << ": " << link.toStdString();
            ++links;
        }
    }
    // Only links with a fragment are counted, as the others leave the loop earlier. The minimum
    // keeps the test from passing when the pattern matches next to nothing.
    EXPECT_GT(links, 50);
}

// The viewer reads a linked style sheet only when the link names its type: without it every page
// shows unstyled, its tables without rules.
TEST(SuppliedHelp, EveryPageShowsWithItsStyleSheet) {
    const QDir help(QStringLiteral(QV_HELP_DIR));
    QFile css(help.filePath(QStringLiteral("help.css")));
    ASSERT_TRUE(css.open(QIODevice::ReadOnly));
    // Finds the h1 rule at the start of a line and takes its six-digit colour. The character
    // before "color" must be a semicolon, brace or space, so "background-color" is not taken for
    // it.
    static const QRegularExpression h1Colour(QStringLiteral("(?:^|\\n)h1\\s*\\{[^}]*[;{\\s]color:\\s*(#[0-9a-fA-F]{6})"));
    const QRegularExpressionMatch m = h1Colour.match(QString::fromUtf8(css.readAll()));
    ASSERT_TRUE(m.hasMatch()) << "help.css gives h1 no colour";
    const QColor wanted(m.captured(1));

    const QStringList pages = help.entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_FALSE(pages.isEmpty());
    for (const QString& name : pages) {
        ASSERT_EQ(openHelpPage(help.filePath(name)), HelpResult::Opened) << name.toStdString();
        const QTextDocument* doc = helpViewer()->browser()->document();
        QTextBlock heading;
        // Walks the text blocks and stops at the first level 1 heading.
        for (QTextBlock b = doc->begin(); b.isValid() && !heading.isValid(); b = b.next())
            if (b.blockFormat().headingLevel() == 1)
                heading = b;
        ASSERT_TRUE(heading.isValid()) << name.toStdString();
        // A heading without text has no fragment to read a colour from.
        ASSERT_FALSE(heading.begin().atEnd()) << name.toStdString();
        // The colour can only come from help.css if the viewer loaded it, so a match on the
        // heading stands for the whole style sheet.
        EXPECT_EQ(heading.begin().fragment().charFormat().foreground().color(), wanted) << name.toStdString();
    }
    // This test has no fixture to clean up after it, so it removes the shared viewer itself.
    delete helpViewer();
}
