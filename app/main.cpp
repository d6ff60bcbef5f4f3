#include "Version.h"
#include "accounts/AccountWindows.h"
#include "app/AppWindows.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "ledgers/LedgerWindows.h"
#include "printing/PrintingWindows.h"
#include "users/UserWindows.h"
#include "vouchers/FigureCheck.h"
#include "vouchers/VoucherWindows.h"

#include "app/InstallationSettings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Secrets.h"
#include "platform/preview/SystemPrinter.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);

    const InstallationSettings settings = InstallationSettings::load(modMain::ProgramFolder());
    if (settings.minimumHashCost)
        engine::setHashCost(engine::HashCost::Minimum);
    // The first connection checks the workgroup and database passwords, a full hash each: begun
    // now and side by side, they are done by the time the login dialog opens the connection.
    engine::precheckConnection(modMain::ProgramFile(QStringLiteral("system.mdw")), settings.workgroupUser,
                               settings.workgroupPassword, modMain::ProgramFile(QStringLiteral("samples.mdb")),
                               settings.databasePassword);

    // Without a printer, sheets are written as PDF files into the folder of the settings.
    preview::SystemPrinter::SetPrintFolder(settings.pdfFolder);

    QApplication::setApplicationName(QStringLiteral("quorvex"));
    QApplication::setApplicationVersion(QStringLiteral(QV_VERSION_TEXT));
    // Chinese text needs a font that has it; prefer the one the installation brings.
    const QString cjk = QStringLiteral("WenQuanYi Micro Hei");
    if (QFontDatabase::families().contains(cjk)) {
        QFont font(cjk);
        font.setPointSize(10);
        QApplication::setFont(font);
    }

    QApplication::setWindowIcon(frmMain::ProgramIcon());

    // Qt's own dialogs (printer set-up, progress, file lists) in Chinese where the machine has them.
    QTranslator qtChinese;
    if (qtChinese.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtChinese);

    RegisterAppWindows();
    RegisterUserWindows();
    RegisterAccountWindows();
    RegisterVoucherWindows();
    vouchers::RegisterFiguresRule();
    RegisterLedgerWindows();
    RegisterPrintingWindows();

    modMain::Main();
    // Main has shown the main window, or the start was refused or failed.
    if (!modMain::gMainForm || !modMain::gMainForm->isVisible())
        return 0;
    return app.exec();
}
