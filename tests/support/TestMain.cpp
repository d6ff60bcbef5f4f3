#include "app/modMain.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"
#include "vouchers/FigureCheck.h"

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Test discovery runs the binary without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Per-user settings of tests go to a test location, never the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // Test processes run in parallel: each keeps its per-user settings apart.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    engine::setHashCost(engine::HashCost::Minimum);
    vouchers::RegisterFiguresRule();
    modMain::SetEndHandler([](int code) { throw testing_support::ProgramEnded(code); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
