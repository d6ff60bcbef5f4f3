#include "ledgers/LedgerWindows.h"

#include "app/WindowRegistry.h"
#include "ledgers/frmAll.h"
#include "ledgers/frmAllView.h"
#include "ledgers/frmPart.h"
#include "ledgers/frmPartView.h"

void RegisterLedgerWindows() {
    // The query dialogs are modal and made anew each time (they close themselves); the result
    // windows are child windows of the frame, one each.
    WindowRegistry::Register(QStringLiteral("frmAllView"), []() -> QWidget* { return new frmAllView; });
    WindowRegistry::Register(QStringLiteral("frmPartView"), []() -> QWidget* { return new frmPartView; });
    WindowRegistry::Register(QStringLiteral("frmAll"), []() -> QWidget* { return new frmAll; });
    WindowRegistry::Register(QStringLiteral("frmPart"), []() -> QWidget* { return new frmPart; });
}
