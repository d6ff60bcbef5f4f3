/*
 * A modal, fixed-size dialog base: it opens a database connection while it is built, leaves the
 * work behind button 0 to a derived class, and gives the connection back when the dialog ends.
 * Execute hands the derived window's operation that connection and a context read from the
 * program's globals. FollowBooks then rereads the stored account set, refreshes the period boxes
 * and tells the other windows. A failed opening does not stop construction; its text waits until
 * the window is shown. The Add functions place child controls in twips.
 */
#include "vouchers/PeriodWindow.h"

#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modFunction.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

PeriodWindow::PeriodWindow(const QString& name, const QString& caption, QSize clientTwips, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(name);
    // The object deletes itself once closed, so it has to live on the heap, and no pointer to it
    // may be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(caption);
    setFixedSize(forms::twipsToPixels(clientTwips));

    LoadSteps steps;
    steps([&] { connection_.open(); });
    if (steps.failed()) {
        openError_ = steps.firstError();
        steps.logFailure();
        connection_.release();
    }
}

PeriodWindow::~PeriodWindow() = default;

// Built from the globals on each call, so a second run in the same window works with the period
// FollowBooks has read back since.
vouchers::PeriodContext PeriodWindow::ContextFromState() {
    return vouchers::PeriodContext::Of(modMain::gAccountSet, modMain::gUserName, modMain::gUserLevel);
}

void PeriodWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::centerOnScreen(this);
    ReportLoadFailure(this, openError_);
}

void PeriodWindow::cmdOk_Click(int index) {
    if (index == 0)
        Run();
    else if (index == 1)
        reject();
}

// True means only that no NumberedError came out of the operation. A refusal such as
// PostResult::Unbalanced is an ordinary result and still gives true, so the caller has to look at
// that result too. Exceptions of other types pass through.
bool PeriodWindow::Execute(
    const std::function<void(engine::Database, const vouchers::PeriodContext&)>& operation) {
    try {
        // Another window may have taken the shared connection since loading.
        operation(connection_.current(), ContextFromState());
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
        return false;
    }
    return true;
}

void PeriodWindow::FollowBooks() {
    // Read back after the commit, so that the state never shows a period the books do not hold.
    try {
        modMain::FollowStoredAccountSet(connection_.current());
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
    }
    // Reached after a failed reread as well: the boxes then show what the globals hold, and the
    // other windows are still told.
    ShowPeriod();
    TellOpenWindows();
}

// The receivers are addressed by a string, so the compiler does not notice a name changed on one
// side only.
void PeriodWindow::TellOpenWindows() { WindowRegistry::InvokeEach("BooksChanged"); }

// The boxes are null until AddPeriodBoxes has run, so a window without them can still use
// FollowBooks.
void PeriodWindow::ShowPeriod() {
    if (txtTime_[0])
        txtTime_[0]->setText(modMain::gYear);
    if (txtTime_[1])
        txtTime_[1]->setText(modMain::gMonth);
}

QLabel* PeriodWindow::AddLabel(const QString& name, const QString& text, int left, int top, int width,
                               int height) {
    auto* label = new QLabel(text, this);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    forms::setGeometryTwips(label, left, top, width, height);
    return label;
}

void PeriodWindow::AddButtons(const QString& run, const QString& leave, int left, int top) {
    const int width = 1155, height = 375, gap = 150;
    const QString captions[] = {run, leave};
    for (int i = 0; i < 2; ++i) {
        cmdOk_[i] = new QPushButton(captions[i], this);
        cmdOk_[i]->setObjectName(QStringLiteral("cmdOk_%1").arg(i));
        forms::setGeometryTwips(cmdOk_[i], left + i * (width + gap), top, width, height);
        // The index is captured by value, because the loop variable is gone by the time a button
        // is clicked.
        connect(cmdOk_[i], &QPushButton::clicked, this, [this, i] { cmdOk_Click(i); });
    }
    // Each run changes the books: Enter alone does not start one.
    cmdOk_[0]->setAutoDefault(false);
    cmdOk_[1]->setDefault(true);
}

// Box 0 receives gYear and box 1 gMonth in ShowPeriod, so the captions must keep that order. A box
// starts 885 twips right of its label's left edge (840 + 45): with left = 120, at 1005.
void PeriodWindow::AddPeriodBoxes(int left, int top, int secondLeft) {
    const QString captions[] = {QStringLiteral("当前年度"), QStringLiteral("当前期间")};
    const int labelWidth = 840, boxWidth = 1095, boxHeight = 330;
    for (int i = 0; i < 2; ++i) {
        const int x = i == 0 ? left : secondLeft;
        AddLabel(QStringLiteral("Label1_%1").arg(i), captions[i], x, top + 60, labelWidth, 255);
        txtTime_[i] = new QLineEdit(this);
        txtTime_[i]->setObjectName(QStringLiteral("txtTime_%1").arg(i));
        txtTime_[i]->setReadOnly(true);
        txtTime_[i]->setFocusPolicy(Qt::NoFocus);
        forms::setGeometryTwips(txtTime_[i], x + labelWidth + 45, top, boxWidth, boxHeight);
    }
    ShowPeriod();
}

QPlainTextEdit* PeriodWindow::AddExplanation(const QStringList& lines, int left, int top, int width, int height) {
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("Text1"));
    text->setPlainText(lines.join(u'\n'));
    text->setReadOnly(true);
    // Without wrapping or scroll bars, a line wider than the box is simply cut off, so the
    // caller's size has to fit the text.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = text->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 0xC0));
    text->setPalette(palette);
    forms::setGeometryTwips(text, left, top, width, height);
    return text;
}

void PeriodWindow::AddSeparator(int left, int top, int right) {
    // A line in the button shadow's colour with one in the window background's just below it.
    const QPalette::ColorRole roles[] = {QPalette::Base, QPalette::Dark};
    for (int i = 1; i >= 0; --i) {
        auto* line = new QFrame(this);
        line->setObjectName(QStringLiteral("Line1_%1").arg(i));
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, palette.color(roles[i]));
        line->setPalette(palette);
        const QPoint from = forms::twipsToPixels(QPoint(left, top));
        // The one-pixel step is added after the conversion from twips, which keeps the two lines
        // touching at any screen scale. If top converts to 200, the Dark line (i = 1) lies at 200
        // and the Base line (i = 0) at 201.
        line->setGeometry(from.x(), from.y() + (1 - i), forms::twipsToPixels(right) - from.x(), 1);
    }
}

// Both reject() and closing the visible window from its title bar end here, so the connection is
// given back whichever way the operator leaves.
void PeriodWindow::done(int result) {
    connection_.release();
    QDialog::done(result);
}


// --- posting --------------------------------------------------------------------------------------
