/*
 * Warns the operator, wipes the account set on confirmation and opens the wizard for a new one.
 * The constructor builds the controls and opens the connection; a failure there is kept in
 * openError_ and told once the window is shown. Start works in a fixed order: check the right,
 * close the other windows, wipe, switch the shared state to not enabled, close this dialog, bring
 * up the wizard. A refusal, a window that stays open or an engine error ends the run with this
 * dialog still there.
 */
#include "accounts/frmInit.h"

#include "accounts/Initialisation.h"
#include "accounts/frmWizard.h"
#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Twips.h"
#include "users/Rights.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

frmInit::frmInit(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmInit"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(QStringLiteral("系统初始化"));

    auto* warning = new QLabel(QStringLiteral("系统初始化将清除系统内所有凭证及帐务数据，只有系统管理人员才能使用本功能，"
                                              "为慎重起见请在初始化前作好备份工作。"),
                               this);
    warning->setObjectName(QStringLiteral("lblWarning"));
    warning->setWordWrap(true);
    warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* hint = new QLabel(QStringLiteral("按确定按钮开始进行初始化。"), this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    const char* captions[] = {"确定", "取消"};
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (int i = 0; i < 2; ++i) {
        cmdInit_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        cmdInit_[i]->setObjectName(QStringLiteral("cmdInit%1").arg(i));
        cmdInit_[i]->setMinimumSize(forms::twipsToPixels(QSize(1100, 380)));
        // i is captured by value, because the loop variable is gone when the click comes.
        connect(cmdInit_[i], &QPushButton::clicked, this, [this, i] { cmdInit_Click(i); });
        buttons->addWidget(cmdInit_[i]);
    }
    // Starting is the deliberate choice: Enter alone does not wipe the books.
    cmdInit_[0]->setAutoDefault(false);
    cmdInit_[1]->setDefault(true);

    auto* all = new QVBoxLayout(this);
    const int margin = forms::twipsToPixels(240);
    all->setContentsMargins(margin, margin, margin, margin);
    all->setSpacing(forms::twipsToPixels(180));
    all->addWidget(warning, 1);
    all->addWidget(hint);
    all->addWidget(line);
    all->addLayout(buttons);
    // The dialog of 4185 by 3645 twips, without its title bar and borders.
    setFixedSize(forms::twipsToPixels(QSize(4095, 3240)));

    LoadSteps steps;
    steps([&] { connection_.open(); });
    if (steps.failed()) {
        // Only kept here: the window is not visible yet, so showEvent tells the operator.
        openError_ = steps.firstError();
        steps.logFailure();
        connection_.release();
    }
}

frmInit::~frmInit() = default;

void frmInit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    forms::centerOnScreen(this);
    ReportLoadFailure(this, openError_);
}

void frmInit::cmdInit_Click(int index) {
    if (index == 1) {
        reject();
        return;
    }
    if (index == 0)
        Start();
}

bool frmInit::closeChildWindows() {
    // The wizard comes next and shows nothing of the books; closing it before the set is
    // enabled would end the program.
    const QWidget* wizard = WindowRegistry::Existing(QStringLiteral("frmWizard"));
    // Guarded pointers, because closing one window may delete another in the list. For MDI
    // children the list holds the frames, not the widgets inside them.
    QList<QPointer<QWidget>> windows;
    if (auto* main = qobject_cast<frmMain*>(modMain::gMainForm))
        for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
            if (sub->widget() != wizard && !qobject_cast<frmWizard*>(sub->widget()))
                windows.append(sub);
    // Voucher entry opened from the journal stands beside it as a window of its own.
    if (QWidget* entry = WindowRegistry::Existing(QStringLiteral("frmEntry")))
        windows.append(entry);
    // A window already deleted or hidden counts as closed. Those closed before another one refuses
    // stay closed.
    for (const QPointer<QWidget>& window : windows)
        if (window && !window->isHidden() && !window->close())
            return false;
    return true;
}

void frmInit::Start() {
    // Asked before any window is closed, so that a user without the right keeps the desktop as it
    // is. InitialiseAccountSet is given the level again and can refuse too.
    if (!Rights::CanInitialise(modMain::gUserLevel)) {
        forms::msgBox(Initialisation::Message(Initialisation::Verdict::Refused), forms::Icon::Information);
        return;
    }
    // No window may go on showing or changing what is wiped; one that stays open stops it.
    if (!closeChildWindows())
        return;
    Initialisation::Verdict verdict;
    try {
        verdict = Initialisation::InitialiseAccountSet(connection_.current(), modMain::gUserLevel);
    } catch (const NumberedError& e) {
        // The shared account set has not been changed at this point, and the dialog stays open for
        // another attempt.
        ShowAppError(e.description());
        return;
    }
    if (verdict == Initialisation::Verdict::Refused) {
        forms::msgBox(Initialisation::Message(verdict), forms::Icon::Information);
        return;
    }

    // Taken as a copy with one field changed, so the other fields pass through SetAccountSet as
    // they were.
    AccountSet wiped = modMain::gAccountSet;
    wiped.enabled = false;
    modMain::SetAccountSet(wiped);
    // Nothing may be entered or posted against the wiped books while the wizard runs, and they
    // have no period to show.
    auto* main = qobject_cast<frmMain*>(modMain::gMainForm);
    if (main)
        main->RefreshFromState();
    // After this no member is used: done has released the connection, and WA_DeleteOnClose lets
    // the dialog go. What follows works with locals and globals only.
    accept();
    forms::msgBox(Initialisation::Message(verdict));
    if (QWidget* wizard = WindowRegistry::Get(QStringLiteral("frmWizard"))) {
        // If the wizard cannot be shown through its own ShowAsChild, it becomes a child of the
        // main window, or a window by itself where there is no main window.
        if (!WindowRegistry::Invoke(wizard, "ShowAsChild")) {
            if (main)
                main->AddChild(wizard);
            else
                wizard->show();
        }
    }
}

void frmInit::done(int result) {
    // Both buttons and the close box of the title bar end up in done, so the connection is given
    // back whichever way the dialog is left.
    connection_.release();
    QDialog::done(result);
}

