/*
 * Builds the about dialog once, in its constructor, at positions given in twips, taking its texts
 * from build-time macros, the installation settings and the operating-system account. Once all
 * widgets stand, fitDescription enlarges the notice if needed and moves what lies below it.
 * Afterwards only the buttons act: one closes the dialog, the other starts the configured program
 * through StartSysInfo.
 */
#include "app/frmAbout.h"

#include "Version.h"
#include "app/InstallationSettings.h"
#include "app/modMain.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    // Loaded anew each time it is shown.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setFixedSize(forms::twipsToPixels(QSize(5655, 3870)));

    const QString title = QStringLiteral(QV_APP_TITLE);
    setWindowTitle(QStringLiteral("关于 ") + title);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    forms::setGeometryTwips(icon, 240, 240, 480, 480);
    QIcon appIcon = QApplication::windowIcon();
    // Without an application icon the style's computer icon stands in, so the picture is not left
    // blank.
    if (appIcon.isNull())
        appIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
    // Reads the label's size, so the geometry must have been set before this.
    icon->setPixmap(appIcon.pixmap(icon->size()));

    addLabel(this, "lblTitle", title, 1080, 240, 3885, 225);
    addLabel(this, "lblVersion", QStringLiteral("版本 ") + QStringLiteral(QV_VERSION_TEXT), 1080,
             543, 3885, 225);
    addLabel(this, "LblCompanyName", QStringLiteral(QV_COMPANY), 1080, 846, 3885, 225);
    QLabel* description =
        addLabel(this, "lblDescription", QStringLiteral(QV_LEGAL_NOTICE), 1080, 1149, 3165, 210);
    addLabel(this, "lblUerAndCorp", QStringLiteral("此软件的使用权属于"), 1080, 1440, 3765, 210);

    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    forms::setGeometryTwips(frame, 1080, 1680, 4380, 855);

    QString owner = AccountOwnerName();
    // An empty owner or organisation is replaced by a generic caption, so neither line of the
    // frame is blank. The organisation is trimmed first, so one made only of spaces counts as
    // empty.
    if (owner.isEmpty())
        owner = QStringLiteral("用户名称");
    QString organisation = InstallationSettings::load(modMain::ProgramFolder()).organisation.trimmed();
    if (organisation.isEmpty())
        organisation = QStringLiteral("组织名称");
    // These two labels are children of the frame: their positions count from its corner, and they
    // move with it when fitDescription shifts it.
    addLabel(frame, "lblUserName", owner, 480, 240, 3405, 225);
    addLabel(frame, "lblUserCorp", organisation, 480, 480, 3645, 225);

    // The etched separator: a grey line with a white one just below it.
    auto* grey = new QFrame(this);
    grey->setObjectName(QStringLiteral("Line1_1"));
    grey->setGeometry(QRect(forms::twipsToPixels(QPoint(225, 2670)),
                            QSize(forms::twipsToPixels(5450 - 225), 1)));
    grey->setStyleSheet(QStringLiteral("background-color: #808080;"));
    auto* white = new QFrame(this);
    white->setObjectName(QStringLiteral("Line1_0"));
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row under
    // the grey line: with the grey line at row 178 and 1 pixel high, the white one starts at 179.
    white->setGeometry(QRect(QPoint(forms::twipsToPixels(240), grey->geometry().bottom() + 1),
                             QSize(forms::twipsToPixels(5450 - 240), 2)));
    white->setStyleSheet(QStringLiteral("background-color: #ffffff;"));

    const QFont buttonFont(QStringLiteral("宋体"), 12);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("cmdOk"));
    ok->setFont(buttonFont);
    forms::setGeometryTwips(ok, 4245, 2865, 1260, 345);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);  // Esc rejects, which also closes

    auto* sysInfo = new QPushButton(QStringLiteral("系统信息"), this);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    sysInfo->setFont(buttonFont);
    // Keeps this button from becoming the default when it receives the focus, so the confirm
    // button keeps that role.
    sysInfo->setAutoDefault(false);
    forms::setGeometryTwips(sysInfo, 4260, 3315, 1245, 345);
    connect(sysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    // Has to stay last: it moves only children that already exist, so a widget added after it
    // would keep its old place and could be covered by the longer notice.
    fitDescription(description);
}

void frmAbout::fitDescription(QLabel* description) {
    // A legal notice longer than its line first takes the width up to the frame's right edge,
    // then further lines; whatever lies below moves down by those lines, so nothing is cut.
    const QFontMetrics metrics(description->font());
    if (metrics.horizontalAdvance(description->text()) <= description->width())
        return;
    description->setWordWrap(true);
    // The notice starts at 1080 and the frame ends at 1080 + 4380 = 5460, which leaves 4380 twips
    // of width.
    description->resize(forms::twipsToPixels(5460 - 1080), description->height());
    // The height of 10000 is only a generous bound; the width alone decides where lines break, and
    // the height of the result is what the wrapped text needs.
    const int needed =
        metrics.boundingRect(QRect(0, 0, description->width(), 10000), Qt::TextWordWrap,
                             description->text()).height();
    // For example, text needing 42 pixels in a label 14 high gives 28 extra pixels; text that fits
    // after widening gives 0, and nothing else moves.
    const int extra = std::max(0, needed - description->height());
    description->resize(description->width(), description->height() + extra);
    if (extra == 0)
        return;
    const int below = description->geometry().top() + 1;
    // Only direct children are visited. Shifting the labels inside the frame as well would move
    // them twice, once with the frame and once by themselves.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != description && child->geometry().top() > below)
            child->move(child->x(), child->y() + extra);
    // The dialog has a fixed size, so it must grow by the same amount or the lowest button would
    // be pushed out of it.
    setFixedSize(width(), height() + extra);
}

QLabel* frmAbout::addLabel(QWidget* parent, const char* name, const QString& text, int left,
                           int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    label->setFont(font);
    forms::setGeometryTwips(label, left, top, width, height);
    return label;
}

// Looks up the real user id, and copies the texts into QStrings at once because getpwuid returns
// storage that a later call may overwrite.
QString frmAbout::AccountOwnerName() {
    const passwd* pw = ::getpwuid(::getuid());
    if (!pw)
        return QString();
    // The comment field holds "Full Name,room,phone,...": the name is its first part.
    if (pw->pw_gecos) {
        const QString fullName =
            QString::fromLocal8Bit(pw->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
        // A field such as ",12,555" has an empty first part, in which case the login name below is
        // used.
        if (!fullName.isEmpty())
            return fullName;
    }
    return pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

void frmAbout::StartSysInfo() {
    const QString command = InstallationSettings::load(modMain::ProgramFolder()).sysInfoCommand;
    // Program and arguments are split here and started directly, never through a shell.
    const QStringList parts = QProcess::splitCommand(command);
    // The empty check must come first, because first() may not be called on an empty list. Quoted
    // parts stay together when split: "/opt/my tool" -x gives one program and one argument. The
    // message below appears both for an empty command and for a program that cannot be started.
    if (!parts.isEmpty() && QProcess::startDetached(parts.first(), parts.mid(1)))
        return;
    forms::msgBox(QStringLiteral("此时系统信息不可用"));
}
