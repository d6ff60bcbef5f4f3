// The start-up procedure of the program.
#include "Version.h"
#include "app/CError.h"
#include "app/InstallationSettings.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/frmTip.h"
#include "app/modMain.h"
#include "platform/engine/NumberedError.h"
#include "platform/forms/EventLog.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <exception>
#include <memory>
#include <new>

namespace modMain {

namespace {

// The lock of the books, held for the life of the process (a restore moves it to the restored
// file); the kernel drops it with the process however that ends.
std::unique_ptr<forms::SingleInstance>& instanceLock() {
    static std::unique_ptr<forms::SingleInstance> lock;
    return lock;
}

constexpr qint64 kMissingWindowError = kObjectErrorBase + 1001;

QWidget* requiredWindow(const char* name) {
    QWidget* window = WindowRegistry::Get(QString::fromLatin1(name));
    if (!window)
        throw NumberedError(kMissingWindowError, QStringLiteral("modMain::Main"),
                            QStringLiteral("本程序缺少窗口“%1”。").arg(QLatin1String(name)));
    return window;
}

// Turns the tip setting into a whole number the way the setting's readers always have:
// anything else is a type mismatch.
int tipSettingValue() {
    bool ok = false;
    const int value = frmTip::StartupSetting().trimmed().toInt(&ok);
    if (!ok)
        throw NumberedError(engine_error::TypeMismatch, QStringLiteral("modMain::Main"), QStringLiteral("类型不匹配。"));
    return value;
}

// What the message says of a failure: the description of our own errors; any other failure's
// text is not written for users (nor in their language), so it goes to the event log only.
QString failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const NumberedError& e) {
        return e.description();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("内存不足。");
    } catch (...) {
    }
    return QStringLiteral("程序内部出错，原因已记入事件日志。");
}

QString refusalText(const forms::SingleInstance& lock) {
    switch (lock.refusal()) {
    case forms::SingleInstance::Refusal::Unusable:
        return forms::unusableBooksText(QDir::toNativeSeparators(lock.booksFile()), lock.error());
    case forms::SingleInstance::Refusal::Running:
    case forms::SingleInstance::Refusal::None:
        break;
    }
    return QStringLiteral(QV_APP_TITLE) + QStringLiteral("已经运行或未正常退出。");
}

}  // namespace

void ResumeSetUp() {
    if (gIniInfo)
        return;
    if (QWidget* wizard = WindowRegistry::Get(QStringLiteral("frmWizard")))
        if (!WindowRegistry::Invoke(wizard, "Display"))
            wizard->show();
}

void Main() {
    bool waitCursor = false;
    bool shown = false;
    const int ends = EndCount();
    try {
        const InstallationSettings settings = InstallationSettings::load(ProgramFolder());
        if (!settings.eventLogFile.isEmpty())
            forms::setEventLogFile(settings.eventLogFile);

        // Missing books are refused here too: nothing may run on them without their lock, and a
        // start without books could do nothing but say so.
        const QString books = ProgramFile(QStringLiteral("samples.mdb"));
        auto lock = std::make_unique<forms::SingleInstance>(books);
        if (!lock->tryAcquire()) {
            forms::msgBox(refusalText(*lock), forms::Icon::Critical);
            return;
        }
        instanceLock() = std::move(lock);

        QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor = true;

        if (QWidget* splash = WindowRegistry::Get(QStringLiteral("frmSplash")))
            WindowRegistry::Invoke(splash, "Display");

        gErrorLog().ErrorLog(QStringLiteral("Quorvex2000 Application Started"), CError::kInformation);

        auto* main = new frmMain;
        gMainForm = main;
        WindowRegistry::Adopt(QStringLiteral("frmMain"), main);

        gDbName = books;

        WindowRegistry::Invoke(requiredWindow("frmLogin"), "Display");

        if (!gLoggedIn) {
            QApplication::restoreOverrideCursor();
            waitCursor = false;
            main->Unload();  // saves the placement it was loaded with, and ends the program
        }

        gErrorLog().ErrorLog(QStringLiteral("User : ") + gUserName + QStringLiteral(" has logged in"),
                             CError::kInformation);

        main->RefreshFromState();
        ResumeSetUp();

        main->showMaximized();
        shown = true;

        if (tipSettingValue() == 1) {
            if (QWidget* tip = WindowRegistry::Get(QStringLiteral("frmTip"))) {
                tip->show();
                tip->raise();
            }
        }

        QApplication::restoreOverrideCursor();
        waitCursor = false;
    } catch (...) {
        // The program is already ending (a test's end handler returns control by throwing).
        if (EndCount() != ends)
            throw;
        const std::exception_ptr error = std::current_exception();
        if (QWidget* splash = WindowRegistry::Existing(QStringLiteral("frmSplash")))
            splash->close();
        gErrorLog().ErrorLog(QStringLiteral("Application Error"), CError::kError, error);
        if (waitCursor)
            QApplication::restoreOverrideCursor();
        forms::msgBox(QStringLiteral("This application has generated an error: ") + failureText(error));
        // With no window shown, nothing would remain for the user.
        if (!shown)
            EndNow(1);
    }
}

}  // namespace modMain
