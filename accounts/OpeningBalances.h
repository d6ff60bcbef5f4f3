#pragma once
// The opening balances of an account set: the rows of the opening-balance grid, the rule for a
// typed amount, the sums of the summary accounts and the store of the figures.
//
// The grid shows six figures per account (its columns 3 to 8): the balance at the opening of the
// year (period 00), and for the first period sm the year-to-date turnover before it and the
// balance at its start. Only detail accounts take typed figures; a summary account always shows
// the sums of the detail accounts below it, at any depth.
#include "platform/engine/Engine.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace OpeningBalances {

// The figures in the order of the grid's columns 3 to 8.
enum Figure {
    YearDebit,      // M00_Jfye
    YearCredit,     // M00_Dfye
    YtdDebit,       // Jflj(sm)
    YtdCredit,      // Dflj(sm)
    OpeningDebit,   // Jfye(sm)
    OpeningCredit,  // Dfye(sm)
};
constexpr int kFigureCount = 6;
using Figures = std::array<Money, kFigureCount>;
// The figures an operator types; the year-opening pair is always derived from them.
constexpr Figure kTypedFigures[] = {YtdDebit, YtdCredit, OpeningDebit, OpeningCredit};

struct Row {
    QString code;  // as stored: the key the row is paired with
    QString name;
    bool detail = true;
    // No ancestor of the account is in the chart: the trial balance shows and totals it.
    bool topLevel = true;
    Figures figures{};

    friend bool operator==(const Row&, const Row&) = default;
};

// Every account of the chart in ascending code order (as text, so that each account is directly
// followed by its descendants), with its stored figures for the first period.
std::vector<Row> LoadRows(engine::Database db, int firstPeriod);

// Puts the typed figures of `typed` into the detail rows of `fresh` with the same code. Rows of
// `fresh` without a typed detail row keep what they hold; a typed row whose account is now a
// summary account gives nothing (its sums are computed again). Returns the typed detail rows
// holding a figure other than zero that no detail row of `fresh` took: their account was
// deleted, given another code or given sub-accounts meanwhile.
std::vector<Row> CarryTyped(std::vector<Row>& fresh, const std::vector<Row>& typed);
// Names the accounts of rows whose figures could not be kept, in their order.
QString LostFiguresText(const std::vector<Row>& lost);

// Every summary row gets, in each of the six figures, the sum of the detail rows below it at
// any depth; the figures of intermediate summary rows are not added a second time. A summary
// row with no detail row below it gets zeros. Raises NumberedError(Overflow) beyond the money range.
void SumParents(std::vector<Row>& rows);

// The figures the store writes for every row of `rows` (the chart in code order, each detail row
// holding the figures typed for it): summary rows take the sums of their detail rows (SumParents),
// every balance pair is held on one side, by the sign of its net, and the year-opening pair is
// that balance less the year-to-date pair, rounded to the cent and held on one side. Raises
// NumberedError(Overflow) beyond the money range.
void SettleFigures(std::vector<Row>& rows);

// A typed amount: optional blanks around an optional sign, digits and at most one decimal point
// with at most two decimals after it ("12", "-0.5", "12.", ".25", " 12 "). Blank text is zero.
// Anything else (thousands separators, currency signs, exponents, a third decimal, inner blanks,
// an amount beyond the money range) is refused: nullopt, shown as kNotANumber.
std::optional<Money> ParseCellText(const QString& text);
inline const QString kNotANumber = QStringLiteral("请输入数字值！");

// The value of a cell's text as the grid holds it (typed, or written from a stored amount).
Money CellValue(const QString& text);

enum class SaveVerdict {
    Stored,
    AccountSetEnabled,  // the account set is in use: its first period belongs to posting now
};
inline const QString kAccountSetEnabled = QStringLiteral("帐套已经启用，不能再修改初始数据！");

struct SaveResult {
    SaveVerdict verdict = SaveVerdict::Stored;
    std::vector<Row> rows;  // the chart as stored (Stored only)
};

// Stores the opening figures in one transaction. The chart is read anew and paired with `rows`
// by code: detail accounts take their typed figures from `rows` (accounts missing there keep
// their stored ones, a blank or zero stores 0), summary accounts the sums of their details.
// For every account it writes the first period's year-to-date pair, its balance pair one-sided
// (the net of debit and credit on the side its sign selects, 0 on the other), and the year-
// opening pair M00, one-sided, from net = balance - year-to-date rounded to two decimals. With
// a first period after January, period sm - 1 gets the same year-to-date and balance pairs,
// so that everything reading the end of the period before sm finds the entered opening.
// Refuses, writing nothing, once the account set is enabled.
SaveResult SaveGrid(engine::Database db, int firstPeriod, const std::vector<Row>& rows);

// The total row of the trial balance: the sums of the top-level rows.
Figures TrialBalanceTotals(const std::vector<Row>& rows);

}  // namespace OpeningBalances
