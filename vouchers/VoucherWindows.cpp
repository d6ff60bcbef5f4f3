#include "vouchers/VoucherWindows.h"

#include "app/WindowRegistry.h"
#include "vouchers/frmEntry.h"
#include "vouchers/frmView.h"

void RegisterVoucherWindows() {
    // Voucher entry is modal from the menus and stands beside the journal when opened from it;
    // the journal is a child window of the frame.
    WindowRegistry::Register(QStringLiteral("frmEntry"), []() -> QWidget* { return new frmEntry; });
    WindowRegistry::Register(QStringLiteral("frmView"), []() -> QWidget* { return new frmView; });
}
