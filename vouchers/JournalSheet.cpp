/*
 * Turns journal rows into a printable sheet by pairing a fixed column list with a function that
 * gives one row's cell texts.
 */
#include "vouchers/JournalSheet.h"

#include "app/modFunction.h"

#include <memory>

namespace vouchers {

ReportSheet JournalSheet(const QString& title, std::vector<JournalRow> rows) {
    // The cell texts below follow this order, so a column added, removed or moved here needs the
    // same change there.
    const QList<ReportColumn> columns = {
        {QStringLiteral("日期"), 1000, false, true},
        {QStringLiteral("制单"), 800},
        {QStringLiteral("审核"), 800},
        {QStringLiteral("过帐"), 800},
        {QStringLiteral("ID"), 600, false, true},
        {QStringLiteral("摘要"), 2000},
        {QStringLiteral("科目代码"), 1350},
        {QStringLiteral("科目名称"), 2000},
        {QStringLiteral("借方金额"), 1000, true, true},
        {QStringLiteral("贷方金额"), 1000, true, true},
    };
    // The lambda shares ownership, so the object outlives this call if the row function is kept,
    // and copies of that function use the same one.
    auto dates = std::make_shared<ShortDateTexts>();
    const auto dateText = [dates](const QDate& date) { return (*dates)(date); };
    ReportSheet sheet = SheetOfRows(title, columns, std::move(rows), [dateText](const JournalRow& r) {
        return QStringList{dateText(r.date), r.maker,       r.auditor,       r.poster,
                           QString::number(r.id), r.summary, r.accountCode, r.accountName,
                           AmountCellText(r.debit), AmountCellText(r.credit)};
    });
    sheet.hasSubtitle = false;
    return sheet;
}

}  // namespace vouchers
