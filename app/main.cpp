#include "Version.h"
#include "app/AppWindows.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "users/UserWindows.h"

#include "app/InstallationSettings.h"
#include "platform/engine/Engine.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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

    if (InstallationSettings::load(modMain::ProgramFolder()).minimumHashCost)
        engine::setHashCost(engine::HashCost::Minimum);

    RegisterAppWindows();
    RegisterUserWindows();

    modMain::Main();
    // Main has shown the main window, or the start was refused or failed.
    if (!modMain::gMainForm || !modMain::gMainForm->isVisible())
        return 0;
    return app.exec();
}
