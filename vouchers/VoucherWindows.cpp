#include "vouchers/VoucherWindows.h"

#include "app/WindowRegistry.h"
#include "vouchers/frmBalance.h"
#include "vouchers/frmEntry.h"
#include "vouchers/frmKeep.h"
#include "vouchers/frmUnBalance.h"
#include "vouchers/frmUnKeep.h"
#include "vouchers/frmView.h"

void RegisterVoucherWindows() {
    // Voucher entry is modal from the menus and stands beside the journal when opened from it;
    // the journal is a child window of the frame.
    WindowRegistry::Register(QStringLiteral("frmEntry"), []() -> QWidget* { return new frmEntry; });
    WindowRegistry::Register(QStringLiteral("frmView"), []() -> QWidget* { return new frmView; });
    // Period processing: modal, each a fresh load that holds its own connection until it closes.
    WindowRegistry::Register(QStringLiteral("frmKeep"), []() -> QWidget* { return new frmKeep; });
    WindowRegistry::Register(QStringLiteral("frmBalance"), []() -> QWidget* { return new frmBalance; });
    WindowRegistry::Register(QStringLiteral("frmUnKeep"), []() -> QWidget* { return new frmUnKeep; });
    WindowRegistry::Register(QStringLiteral("frmUnBalance"), []() -> QWidget* { return new frmUnBalance; });
}
