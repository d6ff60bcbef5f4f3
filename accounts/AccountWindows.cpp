/*
 * Binds six window names to factories, so that a window of accounts/ can be created from its name
 * alone.
 */
#include "accounts/AccountWindows.h"

#include "accounts/FrmItem.h"
#include "accounts/frmInit.h"
#include "accounts/frmInitData.h"
#include "accounts/frmItemModify.h"
#include "accounts/frmSubject.h"
#include "accounts/frmWizard.h"
#include "app/WindowRegistry.h"

// Nothing is built during registration: a lambda constructs its window when it is called, and a
// second call gives a second, separate window without a parent.
void RegisterAccountWindows() {
    // Modal windows get their owner when they are opened (the main window, or the wizard).
    WindowRegistry::Register(QStringLiteral("frmSubject"), []() -> QWidget* { return new frmSubject; });
    WindowRegistry::Register(QStringLiteral("frmInit"), []() -> QWidget* { return new frmInit; });
    WindowRegistry::Register(QStringLiteral("frmWizard"), []() -> QWidget* { return new frmWizard; });
    WindowRegistry::Register(QStringLiteral("FrmItem"), []() -> QWidget* { return new FrmItem; });
    WindowRegistry::Register(QStringLiteral("frmItemModify"), []() -> QWidget* { return new frmItemModify; });
    WindowRegistry::Register(QStringLiteral("frmInitData"), []() -> QWidget* { return new frmInitData; });
}
