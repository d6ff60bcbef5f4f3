#pragma once
// The program's help: its HTML pages shown in a viewer of its own (no desktop browser needed),
// with back, forward and home (the contents page beside the pages). Links between the help's
// pages open inside the viewer; links that leave the help folder are not followed.
#include <QString>
#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace forms {

enum class HelpResult { Opened, Missing, Failed };

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the page at `path` (a fragment may follow after '#'); false when it cannot be read.
    bool showPage(const QString& path);
    // Follows a link of the shown page as a click on it does.
    void followLink(const QUrl& link);

    QTextBrowser* browser() const { return browser_; }
    QToolButton* button(const QString& name) const;
    QUrl source() const;
    QUrl home() const { return home_; }

private:
    bool insideHelp(const QUrl& url) const;

    QTextBrowser* browser_ = nullptr;
    QUrl home_;
    QString folder_;
};

// Opens the page at `path` in the program's one help viewer (made on first use, brought to the
// front afterwards); Missing when there is no such file, Failed when it cannot be read.
HelpResult openHelpPage(const QString& path);
// The help viewer, while one is open.
HelpViewer* helpViewer();

}  // namespace forms
