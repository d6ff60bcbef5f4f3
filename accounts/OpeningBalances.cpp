/*
 * Loads the chart with six figures per account, merges typed values into it, derives the dependent
 * figures and writes the result back. SaveGrid runs the whole chain inside one transaction:
 * LoadRows reads fresh rows, CarryTyped copies typed figures into them by code, and SettleFigures
 * has SumParents rebuild the summary accounts before it nets the balances. Typed input is taken
 * from detail accounts alone. Summary and year-opening figures are recomputed, so whatever the
 * caller's rows hold there is not stored.
 */
#include "accounts/OpeningBalances.h"

#include "app/AccountSet.h"
#include "app/modFunction.h"

#include <QHash>
#include <algorithm>
#include <QSet>
#include <QStringList>

namespace OpeningBalances {

namespace {

const char* const kSource = "OpeningBalances";

void requireFirstPeriod(int firstPeriod) {
    // A first period outside 1..12 is refused by every operation.
    if (!IsOpenPeriod(firstPeriod))
        throw NumberedError(engine_error::Overflow, QString::fromLatin1(kSource),
                            QStringLiteral("起始期间 %1 不在 1 到 12 之间。").arg(firstPeriod));
}

// The columns of the six figures, in the order of Figure.
QStringList figureColumns(int firstPeriod) {
    // LoadRows reads columns[f] into figures[f], so changing this order would swap figures without
    // any error.
    return {PeriodColumn(0, QString::fromLatin1(kJfye)), PeriodColumn(0, QString::fromLatin1(kDfye)),
            PeriodColumn(firstPeriod, QString::fromLatin1(kJflj)), PeriodColumn(firstPeriod, QString::fromLatin1(kDflj)),
            PeriodColumn(firstPeriod, QString::fromLatin1(kJfye)), PeriodColumn(firstPeriod, QString::fromLatin1(kDfye))};
}

// The codes of the account's ancestors, nearest first.
QStringList ancestorsOf(const QString& code) {
    // "1010203" gives "10102", then "101"; the empty parent of a 3-character code ends the loop.
    QStringList out;
    for (QString c = ParentCode(code.trimmed()); !c.isEmpty(); c = ParentCode(c))
        out << c;
    return out;
}

// Half to the even cent, as the year-opening balance has always been rounded.
Money roundToCents(Money m) {
    // Works on the magnitude, so both signs round alike: 0.125 has 12 cents and exactly half a
    // cent left, and stays 0.12 as 12 is even; 0.135 goes from 13 to 14 cents, and -0.135 becomes
    // -0.14.
    const int64_t step = Money::kScale / 100;
    const bool negative = m.isNegative();
    const int64_t raw = negative ? -m.raw() : m.raw();
    int64_t cents = raw / step;
    const int64_t rest = raw % step;
    if (rest * 2 > step || (rest * 2 == step && cents % 2 != 0))
        ++cents;
    return Money::fromRaw(negative ? -cents * step : cents * step);
}

// A net balance held on one side: the debit side for zero or more, the credit side otherwise.
std::pair<Money, Money> oneSided(Money net) {
    return net.isNegative() ? std::pair{Money(), -net} : std::pair{net, Money()};
}

bool accountSetEnabled(engine::Database db) {
    // A missing Status row counts as not enabled.
    auto rs = db.openRecordset(QStringLiteral("select IniInfo from Status"));
    return !rs.eof() && rs.flag(QStringLiteral("IniInfo"));
}

}  // namespace


std::vector<Row> LoadRows(engine::Database db, int firstPeriod) {
    requireFirstPeriod(firstPeriod);
    const QStringList columns = figureColumns(firstPeriod);
    // A plain scan of one table: the accounts come in code order.
    auto rs = db.openRecordset(QStringLiteral("select km_id, km_name, km_mx, %1 from kmmx").arg(columns.join(u',')));
    std::vector<Row> rows;
    rows.reserve(size_t(rs.recordCount()));
    QSet<QString> codes;
    for (; !rs.eof(); rs.moveNext()) {
        Row row;
        row.code = rs.text(QStringLiteral("km_id"));
        row.name = rs.text(QStringLiteral("km_name"));
        row.detail = rs.flag(QStringLiteral("km_mx"));
        for (int f = 0; f < kFigureCount; ++f)
            row.figures[f] = rs.money(columns[f]);
        // Ancestors are looked up by trimmed code, while row.code stays as stored because
        // SaveGrid's where clause needs the exact text.
        codes.insert(row.code.trimmed());
        rows.push_back(std::move(row));
    }
    // Needs the full set of codes, hence the second pass. An ancestor at any level is enough: with
    // "10102" missing but "101" present, "1010203" is not top level; with both missing it is.
    for (Row& row : rows) {
        row.topLevel = true;
        for (const QString& ancestor : ancestorsOf(row.code))
            if (codes.contains(ancestor)) {
                row.topLevel = false;
                break;
            }
    }
    return rows;
}

// Matching uses take(), so what is left in byCode afterwards is the typed detail rows that found
// no detail account, either because the code is gone or because it now belongs to a summary
// account. Those come back as lost if they hold a typed figure other than zero. The map points
// into `typed`, which must stay unchanged meanwhile.
std::vector<Row> CarryTyped(std::vector<Row>& fresh, const std::vector<Row>& typed) {
    QHash<QString, const Row*> byCode;
    byCode.reserve(qsizetype(typed.size()));
    for (const Row& row : typed)
        if (row.detail)
            byCode.insert(row.code, &row);
    for (Row& row : fresh) {
        if (!row.detail)
            continue;
        if (const Row* from = byCode.take(row.code))
            for (Figure f : kTypedFigures)
                row.figures[f] = from->figures[f];
    }
    std::vector<Row> lost;
    for (const Row& row : typed) {
        // If a code occurs twice in `typed`, the map kept the later row; the pointer comparison
        // skips the earlier one.
        if (!byCode.contains(row.code) || byCode.value(row.code) != &row)
            continue;
        const bool holdsFigures = std::any_of(std::begin(kTypedFigures), std::end(kTypedFigures),
                                              [&](Figure f) { return !row.figures[f].isZero(); });
        if (holdsFigures)
            lost.push_back(row);
    }
    return lost;
}

QString LostFiguresText(const std::vector<Row>& lost) {
    QStringList accounts;
    for (const Row& row : lost)
        accounts << row.code.trimmed() + QLatin1Char(' ') + row.name.trimmed();
    return QStringLiteral("以下科目的数据未能保留：") + accounts.join(QStringLiteral("、"));
}

// Summary accounts are cleared first, so repeated calls give the same sums, and one with no detail
// account below ends at zero. Each detail account is added directly to all its summary ancestors:
// 100 on "1010201" goes to "10102" and to "101", and nothing is counted twice because summary rows
// are never added themselves. The map holds pointers into `rows`, so the vector must not grow
// here.
void SumParents(std::vector<Row>& rows) {
    QHash<QString, Row*> summaries;
    for (Row& row : rows)
        if (!row.detail) {
            row.figures = Figures{};
            summaries.insert(row.code.trimmed(), &row);
        }
    if (summaries.isEmpty())
        return;
    for (const Row& row : rows) {
        if (!row.detail)
            continue;
        // A detail account counts once in each summary account above it; an account with
        // detail flags out of step (a detail account above it) keeps its own figures.
        for (const QString& ancestor : ancestorsOf(row.code))
            if (Row* sum = summaries.value(ancestor))
                for (int f = 0; f < kFigureCount; ++f)
                    sum->figures[f] += row.figures[f];
    }
}

void SettleFigures(std::vector<Row>& rows) {
    // Summing comes first so that summary accounts are netted as well: sub-accounts with 100 debit
    // and 30 credit leave 70 debit on the summary, not both sides.
    SumParents(rows);
    for (Row& row : rows) {
        Figures& f = row.figures;
        const auto [openingDebit, openingCredit] = oneSided(f[OpeningDebit] - f[OpeningCredit]);
        f[OpeningDebit] = openingDebit;
        f[OpeningCredit] = openingCredit;
        // Takes the year's movement back out of the opening balance: 70 debit with year-to-date 50
        // debit and 200 credit gives 70 - (50 - 200) = 220 debit at the start of the year.
        const Money net = (openingDebit - openingCredit) - (f[YtdDebit] - f[YtdCredit]);
        const auto [yearDebit, yearCredit] = oneSided(roundToCents(net));
        f[YearDebit] = yearDebit;
        f[YearCredit] = yearCredit;
    }
}

std::optional<Money> ParseCellText(const QString& text) {
    // An empty result means refused text, which keeps it apart from a typed zero.
    const ParsedAmount parsed = ParseAmountText(text, kOpeningDecimals);
    return parsed.verdict == AmountText::Ok ? std::optional(parsed.amount) : std::nullopt;
}

Money CellValue(const QString& text) {
    // Cells hold what ParseCellText took or a stored amount in the amount format.
    return ParseAmountText(text, kVoucherDecimals).amount;
}

SaveResult SaveGrid(engine::Database db, int firstPeriod, const std::vector<Row>& rows) {
    requireFirstPeriod(firstPeriod);
    const QString jflj = PeriodColumn(firstPeriod, QString::fromLatin1(kJflj));
    const QString dflj = PeriodColumn(firstPeriod, QString::fromLatin1(kDflj));
    const QString jfye = PeriodColumn(firstPeriod, QString::fromLatin1(kJfye));
    const QString dfye = PeriodColumn(firstPeriod, QString::fromLatin1(kDfye));
    QString sql = QStringLiteral("update kmmx set %1 = ?, %2 = ?, %3 = ?, %4 = ?, %5 = ?, %6 = ?")
                      .arg(jflj, dflj, jfye, dfye, PeriodColumn(0, QString::fromLatin1(kJfye)),
                           PeriodColumn(0, QString::fromLatin1(kDfye)));
    // For a first period of 4, period 3 receives the same four figures. For 1 the period before
    // would be 0, whose balance columns the statement already sets to the year-opening figures.
    const bool writesPeriodBefore = firstPeriod > 1;
    if (writesPeriodBefore) {
        const int before = firstPeriod - 1;
        sql += QStringLiteral(", %1 = ?, %2 = ?, %3 = ?, %4 = ?")
                   .arg(PeriodColumn(before, QString::fromLatin1(kJflj)), PeriodColumn(before, QString::fromLatin1(kDflj)),
                        PeriodColumn(before, QString::fromLatin1(kJfye)), PeriodColumn(before, QString::fromLatin1(kDfye)));
    }
    sql += QStringLiteral(" where km_id = ?");

    engine::Transaction transaction(db);
    // Checked inside the transaction and before the first update, so a refusal leaves without
    // having written anything.
    if (accountSetEnabled(db))
        return {SaveVerdict::AccountSetEnabled, {}};
    // The chart as it stands now: accounts added, removed or turned into summary accounts
    // since the grid was filled are paired by code, never by position.
    std::vector<Row> stored = LoadRows(db, firstPeriod);
    CarryTyped(stored, rows);
    // CarryTyped brought over typed figures only, so sums and year-opening balances must be
    // derived again before the rows are written.
    SettleFigures(stored);
    for (Row& row : stored) {
        const Figures& f = row.figures;
        // The values follow the order of the placeholders in `sql`, with the code last.
        QVariantList params{f[YtdDebit], f[YtdCredit], f[OpeningDebit], f[OpeningCredit], f[YearDebit], f[YearCredit]};
        if (writesPeriodBefore)
            params << f[YtdDebit] << f[YtdCredit] << f[OpeningDebit] << f[OpeningCredit];
        params << row.code;
        db.execute(sql, params);
    }
    transaction.commit();
    // The caller gets the settled rows, which may differ from those it passed in.
    return {SaveVerdict::Stored, std::move(stored)};
}

// Top-level rows already contain their sub-accounts: "101" with 150 above 100 and 50 adds 150, not
// 300. An account whose ancestors are all missing counts by itself.
Figures TrialBalanceTotals(const std::vector<Row>& rows) {
    Figures total{};
    for (const Row& row : rows)
        if (row.topLevel)
            for (int f = 0; f < kFigureCount; ++f)
                total[f] += row.figures[f];
    return total;
}

}  // namespace OpeningBalances
