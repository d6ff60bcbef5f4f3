#pragma once
// A voucher sheet, on a block 18 cm wide: the title with a double underline, the number, the date
// and the page text; a ruled table of the title row, five line rows and a totals row; the
// signature line. A voucher of more than five lines takes several sheets; the amount in capitals
// and the totals stand on the last one only.
#include "printing/PrintRun.h"

#include <QDate>
#include <QList>
#include <QString>

class CPreViewPrint;
namespace vouchers {
struct Voucher;
}

namespace printing {

inline constexpr int kVoucherLinesPerSheet = 5;

// One table row: the first cell shows the code and the name, the amounts as displayed.
struct VoucherSheetLine {
    QString code, name, summary, debit, credit;
};

struct VoucherSheet {
    QString title = QStringLiteral("记 帐 凭 证");
    QString number;  // the voucher number as text
    QDate date;      // invalid: no date printed
    VoucherSheetLine titles{QString(), QStringLiteral("会计科目"), QStringLiteral("摘  要"),
                            QStringLiteral("借方金额"), QStringLiteral("贷方金额")};
    QList<VoucherSheetLine> lines;
    QString capitals;  // the credit total in capitals
    QString debitTotal, creditTotal;
    QString auditor, poster, maker;
};

// Lines per five, rounded up; no lines, no sheet.
int VoucherSheetCount(int lines);
// "第(  1/2)页"
QString VoucherPageText(int page, int count);
// "2000年5月8日"; empty for no date.
QString VoucherDateText(const QDate& date);

// The sheet of a stored voucher, as voucher entry shows it.
VoucherSheet VoucherSheetOf(const vouchers::Voucher& voucher);

// Draws sheet `page` of `count`: header, table, signatures.
void DrawVoucherSheet(CPreViewPrint& engine, const VoucherSheet& sheet, int page, int count,
                      const QString& pageText);

// Prints every sheet on the system printer, asking before each.
PrintResult PrintVoucherSheets(CPreViewPrint& engine, const VoucherSheet& sheet, double zoom,
                               const AcceptSheet& accept,
                               const std::function<void(const QString&)>& pageShown = {});

}  // namespace printing
