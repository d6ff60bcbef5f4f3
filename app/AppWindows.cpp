/*
 * Fills the window registry with one factory for each name; registering builds no window, as each
 * is made only when its factory runs.
 */
#include "app/AppWindows.h"

#include "app/WindowRegistry.h"
#include "app/frmAbout.h"
#include "app/frmBackUp.h"
#include "app/frmCalculator.h"
#include "app/frmRestore.h"
#include "app/frmSplash.h"
#include "app/frmTip.h"
#include "app/modMain.h"

void RegisterAppWindows() {
    WindowRegistry::Register(QStringLiteral("frmSplash"), []() -> QWidget* { return new frmSplash; });
    // The lambda reads gMainForm when the window is made, not when it is registered, so
    // registration may come before the main form is set.
    WindowRegistry::Register(QStringLiteral("frmTip"), []() -> QWidget* { return new frmTip(modMain::gMainForm); });
    WindowRegistry::Register(QStringLiteral("frmBackUp"), []() -> QWidget* { return new frmBackUp(modMain::gMainForm); });
    WindowRegistry::Register(QStringLiteral("frmRestore"), []() -> QWidget* { return new frmRestore(modMain::gMainForm); });
    WindowRegistry::Register(QStringLiteral("frmAbout"), []() -> QWidget* { return new frmAbout(modMain::gMainForm); });
    WindowRegistry::Register(QStringLiteral("frmCalculator"), []() -> QWidget* { return new frmCalculator(modMain::gMainForm); });
}
