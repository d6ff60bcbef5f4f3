/*
 * Shows local HTML help pages in a single window that is created on demand and destroys itself
 * when closed. openHelpPage() checks the file, finds or creates the viewer and has showPage() load
 * the page, which also sets the help folder and the home page. Clicks on links come back through
 * followLink(), which resolves them against the current page and loads only files under that
 * folder. The folder is therefore set before a page is loaded.
 */
#include "platform/forms/Help.h"

#include "platform/forms/ScreenFit.h"
#include "platform/forms/Twips.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace forms {

namespace {

// The QPointer turns null when the viewer is deleted, by closing or otherwise, so the next request
// builds a new one instead of using a dangling pointer.
QPointer<HelpViewer>& theViewer() {
    static QPointer<HelpViewer> viewer;
    return viewer;
}

}  // namespace

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("帮助"));

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char* name;
        QString text;
        QStyle::StandardPixmap icon;
    } buttons[] = {
        {"cmdBack", QStringLiteral("后退"), QStyle::SP_ArrowBack},
        {"cmdForward", QStringLiteral("前进"), QStyle::SP_ArrowForward},
        {"cmdHome", QStringLiteral("目录"), QStyle::SP_DirHomeIcon},
    };
    for (const auto& b : buttons) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(b.text);
        button->setIcon(style()->standardIcon(b.icon));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        bar->addWidget(button);
    }
    bar->addStretch();

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("brwHelp"));
    // Every link is looked at first: only the help's own pages are opened.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpViewer::followLink);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(browser_);

    // button() searches the children by object name, so these names must match the table above.
    QToolButton* back = button(QStringLiteral("cmdBack"));
    QToolButton* forward = button(QStringLiteral("cmdForward"));
    // There is no history yet; from here on the browser's availability signals switch both
    // buttons.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    connect(button(QStringLiteral("cmdHome")), &QToolButton::clicked, this, [this] {
        if (home_.isValid())
            browser_->setSource(home_);
    });
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = browser_->documentTitle().trimmed();
        setWindowTitle(title.isEmpty() ? QStringLiteral("帮助") : title);
    });

    // At 1440 twips to the inch this is 7.5 by 6 inches.
    resize(twipsToPixels(QSize(10800, 8640)));
}

QToolButton* HelpViewer::button(const QString& name) const { return findChild<QToolButton*>(name); }

QUrl HelpViewer::source() const { return browser_->source(); }

// Nothing is changed until the file has passed the check, so after a false the viewer still shows
// its earlier page with its earlier home.
bool HelpViewer::showPage(const QString& path) {
    const QString file = path.section(QLatin1Char('#'), 0, 0);
    const QFileInfo page(file);
    if (!page.isFile() || !page.isReadable())
        return false;
    folder_ = page.absolutePath();
    // Home is the contents page of the help, or the first page shown when there is none.
    const QFileInfo contents(QDir(folder_).filePath(QStringLiteral("index.html")));
    home_ = QUrl::fromLocalFile((contents.isFile() ? contents : page).absoluteFilePath());
    QUrl url = QUrl::fromLocalFile(page.absoluteFilePath());
    // The path is split at the first '#': "a.html#x" loads a.html and goes to x. The fragment is
    // set separately because fromLocalFile() would take '#' as part of the file name.
    if (path.contains(QLatin1Char('#')))
        url.setFragment(path.section(QLatin1Char('#'), 1));
    browser_->setSource(url);
    return true;
}

bool HelpViewer::insideHelp(const QUrl& url) const {
    if (!url.isLocalFile() || folder_.isEmpty())
        return false;
    const QFileInfo target(url.toLocalFile());
    // The added slash keeps out folders that merely start alike: for /a/help, the file
    // /a/help2/x.html does not match.
    return target.isFile() && target.absoluteFilePath().startsWith(folder_ + QLatin1Char('/'));
}

void HelpViewer::followLink(const QUrl& link) {
    // Relative links such as "b.html" or "#top" only become full addresses against the page being
    // shown.
    const QUrl target = browser_->source().resolved(link);
    if (insideHelp(target.adjusted(QUrl::RemoveFragment)))
        browser_->setSource(target);
}

HelpResult openHelpPage(const QString& path) {
    const QFileInfo page(path.section(QLatin1Char('#'), 0, 0));
    if (path.isEmpty() || !page.isFile())
        return HelpResult::Missing;
    QPointer<HelpViewer>& viewer = theViewer();
    // Remembers whether this call made the viewer: on failure only a new one is deleted, while one
    // already open stays as it was.
    const bool made = !viewer;
    if (made)
        viewer = new HelpViewer;
    if (!viewer->showPage(path)) {
        if (made)
            delete viewer.data();
        return HelpResult::Failed;
    }
    // Only a new window is fitted, so one already open keeps the place and size the user gave it.
    if (made)
        fitOnScreen(viewer);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return HelpResult::Opened;
}

// Null before the first page is opened and again after the viewer has been closed.
HelpViewer* helpViewer() { return theViewer().data(); }

}  // namespace forms
