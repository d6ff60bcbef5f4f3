/*
 * Turns typed ledger rows into printable sheets: each function pairs a fixed column list with a
 * lambda that renders one row as seven texts, and SheetOfRows combines them. Neither touches the
 * database, so the rows must already have been read from the work tables.
 */
#include "ledgers/LedgerSheets.h"

#include "app/modFunction.h"

#include <memory>

namespace ledgers {

ReportSheet GeneralLedgerSheet(const QString& title, std::vector<GeneralLedgerRow> rows) {
    const QList<ReportColumn> columns = {
        {QStringLiteral("科目代码"), 1500, false, true},
        {QStringLiteral("科目名称"), 2000},
        {QStringLiteral("摘要"), 2000},
        {QStringLiteral("借方"), 2000, true, true},
        {QStringLiteral("贷方"), 2000, true, true},
        {QString(), 300, false, true},
        {QStringLiteral("余额"), 2000, true, true},
    };
    // Cells match the columns by position only, so a column added, dropped or moved above needs
    // the same change in this list.
    return SheetOfRows(title, columns, std::move(rows), [](const GeneralLedgerRow& r) {
        return QStringList{r.code,
                           r.name,
                           r.summary,
                           AmountCellText(r.debit),
                           AmountCellText(r.credit),
                           r.direction,
                           AmountCellText(r.balance)};
    });
}

ReportSheet DetailLedgerSheet(const QString& title, std::vector<DetailLedgerRow> rows) {
    const QList<ReportColumn> columns = {
        {QStringLiteral("日期"), 2000, false, true},
        {QStringLiteral("凭证号"), 300, false, true},
        {QStringLiteral("摘要"), 2500},
        {QStringLiteral("借方"), 1500, true, true},
        {QStringLiteral("贷方"), 1500, true, true},
        {QString(), 300, false, true},
        {QStringLiteral("余额"), 1500, true, true},
    };
    // Held by shared pointer so that every copy of the lambda uses the same converter, which lives
    // as long as any copy does.
    auto dates = std::make_shared<ShortDateTexts>();
    return SheetOfRows(title, columns, std::move(rows), [dates](const DetailLedgerRow& r) {
        // The opening and total rows are stored without a voucher number; 0 gives an empty cell,
        // 12 gives "12".
        return QStringList{(*dates)(r.date),
                           r.voucher == 0 ? QString() : QString::number(r.voucher),
                           r.summary,
                           AmountCellText(r.debit),
                           AmountCellText(r.credit),
                           r.direction,
                           AmountCellText(r.balance)};
    });
}

}  // namespace ledgers
