/*
 * Turns opening-balance rows into the sheet of a print preview. One table of title, figure and
 * condition decides both the amount columns and the figures put under them, so headings and
 * amounts stay in step.
 */
#include "accounts/OpeningSheet.h"

#include "app/modFunction.h"

namespace OpeningBalances {

ReportSheet OpeningSheet(std::vector<Row> rows, int firstPeriod, bool trialBalance) {
    constexpr int kAmountWidth = 1500;
    const struct {
        QString title;
        Figure figure;
        bool shown;
    } pairs[] = {
        {QStringLiteral("年初借方"), YearDebit, trialBalance},     {QStringLiteral("年初贷方"), YearCredit, trialBalance},
        {QStringLiteral("累计借方"), YtdDebit, firstPeriod != 1},  {QStringLiteral("累计贷方"), YtdCredit, firstPeriod != 1},
        {QStringLiteral("期初借方"), OpeningDebit, true},          {QStringLiteral("期初贷方"), OpeningCredit, true},
    };
    QList<ReportColumn> columns = {{QStringLiteral("科目代码"), trialBalance ? 800 : 2000, false, true},
                                   {QStringLiteral("科目名称"), 2500}};
    QList<Figure> figures;
    // An ordinary sheet with first period 1 keeps just the opening pair, four columns with code
    // and name; a trial balance from period 3 keeps all six figures, eight columns.
    for (const auto& p : pairs)
        if (p.shown) {
            columns << ReportColumn{p.title, kAmountWidth, true, true};
            figures << p.figure;
        }
    if (trialBalance) {
        Row total;
        total.name = QStringLiteral("合计");
        // Summed before the total row joins the list: a new Row is topLevel by default, so it
        // would be counted as an account too.
        total.figures = TrialBalanceTotals(rows);
        std::erase_if(rows, [](const Row& r) { return !r.topLevel; });
        rows.push_back(total);
    }
    ReportSheet sheet = SheetOfRows(trialBalance ? kTrialTitle : kOpeningTitle, columns, std::move(rows),
                       [figures](const Row& r) {
                           QStringList texts{r.code, r.name};
                           for (Figure f : figures)
                               texts << AmountCellText(r.figures[size_t(f)]);
                           return texts;
                       });
    sheet.hasSubtitle = false;
    return sheet;
}

}  // namespace OpeningBalances
