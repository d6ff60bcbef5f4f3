#pragma once
// Voucher printing (凭证打印): the voucher that voucher entry shows, previewed sheet by sheet and
// printed with its totals in capitals and its signature line. It asks voucher entry for the voucher
// it shows (its PrintSheet, a vouchers::Voucher) every time it draws: the window that opened it,
// else the registered voucher entry.
#include "printing/PrintPreviewWindow.h"
#include "printing/VoucherSheet.h"

class frmViewEntry : public PrintPreviewWindow {
    Q_OBJECT
public:
    explicit frmViewEntry(QWidget* parent = nullptr);

    // The sheet as voucher entry shows it now; an empty one when it is gone.
    printing::VoucherSheet sheet() const;

    // The print loop, as the toolbar's "print" key runs it.
    Q_INVOKABLE void PrintReport();

protected:
    void ShowPreview() override;
    void showEvent(QShowEvent* event) override;
    void PrintPages() override { PrintReport(); }

private:
    QWidget* source() const;

    bool fitted_ = false;
};
