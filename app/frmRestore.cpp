#include "app/frmRestore.h"

#include "app/BackupRestore.h"
#include "app/InstallationSettings.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/forms/DialogLayout.h"
#include "platform/forms/MessageBox.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>

namespace {
QMdiSubWindow* subWindowOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
            return sub;
    return nullptr;
}
}  // namespace

frmRestore::frmRestore(QWidget* parent)
    : FolderCopyDialog(QStringLiteral("数据恢复"),
                       QStringLiteral("请选择原来备份数据的源盘及目录，现有数据将被覆盖"),
                       QStringLiteral("开始恢复"), parent) {}

void frmRestore::Start() {
    const std::optional<QString> chosen = booksFileInChosenFolder();
    if (!chosen)
        return;
    const QString source = *chosen;
    const QString target = modMain::gDbName;
    if (!QFileInfo(source).isFile()) {
        reportError(QStringLiteral("找不到文件“%1”。").arg(source));
        return;
    }
    // The folder offered first is the program's own, where the books themselves lie.
    if (forms::sameFile(source, target)) {
        forms::msgBox(QStringLiteral("所选文件就是正在使用的帐套文件，请选择备份文件所在的文件夹！"), forms::Icon::Warning);
        return;
    }
    const QString password = InstallationSettings::load(modMain::ProgramFolder()).databasePassword;
    // A foreign or damaged file never reaches the books; the check writes nothing, so a backup
    // on read-only media is taken as well.
    if (const engine::FileCheck check = BackupRestore::CheckLedgerFile(source, password); !check.ok()) {
        forms::msgBox(BackupRestore::NotALedgerText(check.detail), forms::Icon::Information);
        return;
    }
    // Asked before anything is closed, so that "No" leaves every window as it was.
    if (QFileInfo::exists(target) &&
        forms::msgBox(QStringLiteral("文件已存在，是否替换？"), forms::Icon::Question,
                      forms::Buttons::YesNo) != forms::Answer::Yes)
        return;

    if (!closeConnectedWindows())
        return;
    modMain::ReleaseDatabase();
    // A connection still open would keep the books locked, or go on as if they had not changed.
    if (BackupRestore::IsInUse(target, password)) {
        reportError(QStringLiteral("帐套数据库仍在使用中，不能恢复。"));
        return;
    }
    const auto copy = [&](const BackupRestore::AskReplace& ask, const forms::CopyProgress& progress) {
        // Checked again as copied, so that what is written into the books is what was checked.
        return BackupRestore::Restore(source, target, ask, progress, password);
    };
    const BackupRestore::Result result = copyWithDialogs(copy, false);
    const bool restored = result.status == BackupRestore::Status::Copied;
    if (restored)
        forms::msgBox(QStringLiteral("恢复完成，请核对有关份数据！"));
    // The only copy of the damaged books may be the one kept: its place is told however it ended.
    if (!result.kept.isEmpty())
        forms::msgBox(BackupRestore::KeptDamagedText(result.kept, restored),
                      restored ? forms::Icon::Information : forms::Icon::Warning);
    if (restored)
        loginAgain();
}

bool frmRestore::closeConnectedWindows() {
    // The child windows that keep the books open while they are shown; the others (the wizard,
    // the journal) hold no connection and stay.
    QList<QPointer<QMdiSubWindow>> children;
    for (const char* name : {"frmAll", "frmPart", "frmInitData"}) {
        if (QMdiSubWindow* sub = subWindowOf(WindowRegistry::Existing(QString::fromLatin1(name))))
            children.append(sub);
    }
    bool allClosed = true;
    for (const QPointer<QMdiSubWindow>& sub : children)
        if (sub && !sub->close())
            allClosed = false;
    return allClosed;
}

void frmRestore::loginAgain() {
    QWidget* login = WindowRegistry::Get(QStringLiteral("frmLogin"));
    if (!login)
        return;
    // The state of the last login belongs to the old books: only a new login may go on.
    modMain::gLoggedIn = false;
    if (!WindowRegistry::Invoke(login, "Display")) {
        if (auto* dialog = qobject_cast<QDialog*>(login))
            dialog->exec();
    }
    if (!modMain::gLoggedIn)
        modMain::EndNow();
    // The login read the restored books' period and state; the frame still shows the old ones.
    if (auto* main = qobject_cast<frmMain*>(modMain::gMainForm))
        main->RefreshFromState();
    // Restored books still being set up would leave a frame without its menus and no way on; a
    // wizard left from the old books has no business in enabled ones (its first step rewrites
    // the year and first period).
    if (!modMain::gIniInfo)
        modMain::ResumeSetUp();
    else if (QWidget* wizard = WindowRegistry::Existing(QStringLiteral("frmWizard")))
        forms::closeWindow(wizard);
}
