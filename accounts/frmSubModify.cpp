/*
 * Edits the code and name of one account over a connection held from construction until done().
 * The constructor loads the account to change, or leaves the boxes empty for a new one, and keeps
 * errors for showEvent to report. cmdOK_Click passes the typed text to Chart, whose verdict
 * decides whether the dialog stays open. Both accept and reject end in done(), which refreshes the
 * chart window and, after a stored change, sends out ChartChanged.
 */
#include "accounts/frmSubModify.h"

#include "accounts/Chart.h"
#include "accounts/frmSubject.h"
#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

using Chart::Verdict;

frmSubModify::frmSubModify(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    // Without the chart window as parent, one that is already open is looked for; chart_ stays
    // null when there is none.
    chart_ = qobject_cast<frmSubject*>(parent);
    if (!chart_)
        chart_ = qobject_cast<frmSubject*>(WindowRegistry::Existing(QStringLiteral("frmSubject")));
    setModal(true);
    setWindowTitle(QStringLiteral("会计科目维护"));
    buildWindow();

    LoadSteps steps;
    steps([&] { connection_.open(); })([&] { LoadSubject(); });
    if (steps.failed()) {
        openFailed_ = true;
        openMessage_ = steps.firstError();
        steps.logFailure();
    }
}

frmSubModify::~frmSubModify() = default;

void frmSubModify::buildWindow() {
    setFixedSize(forms::twipsToPixels(QSize(5010, 1125)));
    auto* codeLabel = new QLabel(QStringLiteral("科目代码:"), this);
    forms::setGeometryTwips(codeLabel, 120, 150, 960, 300);
    txtSubjectID_ = new QLineEdit(this);
    txtSubjectID_->setObjectName(QStringLiteral("txtSubjectID"));
    forms::setGeometryTwips(txtSubjectID_, 1080, 105, 2505, 360);
    auto* nameLabel = new QLabel(QStringLiteral("科目名称:"), this);
    forms::setGeometryTwips(nameLabel, 120, 630, 960, 300);
    txtSubjectName_ = new QLineEdit(this);
    txtSubjectName_->setObjectName(QStringLiteral("txtSubjectName"));
    forms::setGeometryTwips(txtSubjectName_, 1080, 585, 2505, 360);
    codeLabel->setBuddy(txtSubjectID_);
    nameLabel->setBuddy(txtSubjectName_);

    cmdOK_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setDefault(true);
    forms::setGeometryTwips(cmdOK_, 3765, 90, 1095, 390);
    cmdClose_ = new QPushButton(QStringLiteral("关闭"), this);
    cmdClose_->setObjectName(QStringLiteral("cmdClose"));
    cmdClose_->setAutoDefault(false);
    forms::setGeometryTwips(cmdClose_, 3765, 570, 1095, 390);
    connect(cmdOK_, &QPushButton::clicked, this, &frmSubModify::cmdOK_Click);
    connect(cmdClose_, &QPushButton::clicked, this, &frmSubModify::cmdClose_Click);
}

// Without a chart window the dialog can only add, so code that runs after a false result may use
// chart_ without a null check, as LoadSubject does.
bool frmSubModify::isAdd() const { return !chart_ || chart_->IsAdd(); }

void frmSubModify::LoadSubject() {
    if (isAdd())
        return;
    // The code of an account with sub-accounts stays; its name can change.
    txtSubjectID_->setEnabled(!chart_->IsParent());
    oldCode_ = chart_->SubjectCode();
    const std::optional<Chart::Account> account = Chart::FindAccount(connection_.current(), oldCode_);
    found_ = account.has_value();
    // A missing account is no failed opening: openFailed_ stays false, so showEvent shows the text
    // and leaves the dialog open, and the OK button then closes it with nothing written.
    if (!found_) {
        openMessage_ = Chart::kLookupFailedText;
        return;
    }
    txtSubjectID_->setText(account->code);
    txtSubjectName_->setText(account->name);
}

void frmSubModify::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::centerOnScreen(this);
    if (openMessage_.isEmpty())
        return;
    // The member is emptied so that a later show does not repeat the message, hence the copies.
    // The queued call waits for the event loop, so the box opens after the show is finished and
    // reject() can end a running exec().
    const QString message = openMessage_;
    const bool failed = openFailed_;
    openMessage_.clear();
    QMetaObject::invokeMethod(
        this,
        [this, message, failed] {
            if (failed) {
                ShowAppError(message);
                reject();
            } else {
                forms::msgBox(message);
            }
        },
        Qt::QueuedConnection);
}

void frmSubModify::ValidSub() {
    isValid_ = Chart::ValidSub(connection_.current(), txtSubjectID_->text()) == Chart::Validity::Valid;
}

void frmSubModify::cmdOK_Click() {
    if (openFailed_)
        return;
    if (!isAdd() && !found_) {
        // The account was gone at opening: nothing to change.
        accept();
        return;
    }
    const QString code = txtSubjectID_->text();
    const QString name = txtSubjectName_->text();
    Verdict verdict;
    try {
        verdict = isAdd() ? Chart::AddAccount(connection_.current(), code, name)
                          : Chart::ChangeAccount(connection_.current(), oldCode_, code, name);
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
        return;
    }
    const Chart::Operation operation = isAdd() ? Chart::Operation::Add : Chart::Operation::Change;
    const QString text = Chart::RefusalText(operation, verdict, code);
    // A code refused further on, such as one already taken, is still recorded; a bad code or name
    // leaves SubjectID as it was.
    if (verdict != Verdict::BadCode && verdict != Verdict::BadName)
        subjectId_ = code;
    switch (verdict) {
    case Verdict::BadCode:
    case Verdict::BadName:
    case Verdict::HasSubAccounts:
        // What was typed stays to be put right.
        forms::msgBox(text);
        return;
    // These two refusals mark the code valid, yet store nothing and keep the dialog open; the next
    // group marks it invalid and closes.
    case Verdict::InUse:
    case Verdict::ParentInUse:
        isValid_ = true;
        forms::msgBox(text, forms::Icon::Information);
        return;
    case Verdict::Taken:
    case Verdict::NoParent:
    case Verdict::UnderItself:
        isValid_ = false;
        forms::msgBox(text);
        reject();
        return;
    case Verdict::Done:
        isValid_ = true;
        stored_ = true;
        accept();
        return;
    // The account vanished after opening: the dialog closes as accepted, but stored_ stays false
    // and no ChartChanged goes out.
    case Verdict::NotFound:
        accept();
        return;
    }
}

void frmSubModify::cmdClose_Click() { reject(); }

// closed_ keeps the work to the first call. The dialog's connection is released before the chart
// window opens its own for the refill, and the refill comes before QDialog::done, so the tree is
// rebuilt by the time exec() returns.
void frmSubModify::done(int result) {
    if (!closed_) {
        closed_ = true;
        connection_.release();
        if (chart_) {
            chart_->FillTree(chart_->selectedClass());
            chart_->setSubjectID(QString());
        }
        if (stored_)
            WindowRegistry::InvokeEach("ChartChanged");
    }
    QDialog::done(result);
}

