#include "vouchers/FigureCheck.h"

#include "accounts/OpeningBalances.h"
#include "app/AccountSet.h"
#include "app/LedgerFile.h"
#include "app/modFunction.h"
#include "vouchers/PeriodRules.h"

#include <QHash>

namespace vouchers {

namespace {

// What one period's posted lines add to each account: every line to its account and each
// ancestor, as posting adds them.
using Turnover = std::vector<std::array<std::pair<Money, Money>, kLastPeriod + 1>>;  // by account, period

Turnover postedTurnover(const FigureSources& s, QString* failedAt) {
    Turnover turnover(s.accounts.size());
    if (!s.enabled)
        return turnover;
    QHash<QString, size_t> byCode;
    for (size_t i = 0; i < s.accounts.size(); ++i)
        byCode.insert(s.accounts[i].code.trimmed(), i);
    for (const PostedSum& line : s.posted) {
        if (!IsPeriod(line.period))
            continue;
        for (const QString& code : LeadingCodes(line.code)) {
            const auto it = byCode.constFind(code);
            if (it == byCode.cend())
                continue;
            if (failedAt)
                *failedAt = s.accounts[*it].code;
            auto& [debit, credit] = turnover[*it][size_t(line.period)];
            debit += line.debit;
            credit += line.credit;
        }
    }
    return turnover;
}

// The figures the opening store was given for each account: a detail account's as the first
// period holds them less its posted turnover, a summary account's none (the store sums them
// again). Before January no year-to-date exists: the opening window has no such column then.
std::vector<OpeningBalances::Row> typedOpenings(const FigureSources& s, const Turnover& turnover) {
    std::vector<OpeningBalances::Row> rows;
    rows.reserve(s.accounts.size());
    for (size_t i = 0; i < s.accounts.size(); ++i) {
        const StoredAccount& a = s.accounts[i];
        OpeningBalances::Row row;
        row.code = a.code;
        row.detail = a.detail;
        if (a.detail) {
            const PeriodFigures& first = a.figures[size_t(s.firstPeriod)];
            const auto& [debit, credit] = turnover[i][size_t(s.firstPeriod)];
            if (s.firstPeriod > 1) {
                row.figures[OpeningBalances::YtdDebit] = first.jflj - debit;
                row.figures[OpeningBalances::YtdCredit] = first.dflj - credit;
            }
            row.figures[OpeningBalances::OpeningDebit] = first.jfye + credit;
            row.figures[OpeningBalances::OpeningCredit] = first.dfye + debit;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

const char* const kColumnNames[] = {"借方发生额", "贷方发生额", "借方累计", "贷方累计", "借方余额", "贷方余额"};

QString twoDigits(int period) { return QStringLiteral("%1").arg(period, 2, 10, QLatin1Char('0')); }

qint64 rawOf(const QVariantMap& row, const QString& column) { return row.value(column).toLongLong(); }

}  // namespace

std::vector<YearFigures> ExpectedFigures(const FigureSources& s, QString* failedAt) {
    std::vector<YearFigures> expected(s.accounts.size());
    if (!IsOpenPeriod(s.firstPeriod))
        return expected;
    const int first = s.firstPeriod;
    const int open = s.enabled ? s.openPeriod : first;
    const Turnover turnover = postedTurnover(s, failedAt);
    if (failedAt)
        failedAt->clear();
    std::vector<OpeningBalances::Row> openings = typedOpenings(s, turnover);
    OpeningBalances::SettleFigures(openings);
    for (size_t i = 0; i < s.accounts.size(); ++i) {
        if (failedAt)
            *failedAt = s.accounts[i].code;
        const OpeningBalances::Figures& o = openings[i].figures;
        YearFigures& f = expected[i];
        f[0].jfye = o[OpeningBalances::YearDebit];
        f[0].dfye = o[OpeningBalances::YearCredit];
        PeriodFigures opening;
        opening.jflj = o[OpeningBalances::YtdDebit];
        opening.dflj = o[OpeningBalances::YtdCredit];
        opening.jfye = o[OpeningBalances::OpeningDebit];
        opening.dfye = o[OpeningBalances::OpeningCredit];
        if (first > 1)
            f[size_t(first - 1)] = opening;
        for (int period = first; period <= open && IsOpenPeriod(period); ++period) {
            const PeriodFigures start = period == first ? opening : CarriedForward(f[size_t(period - 1)]);
            const auto& [debit, credit] = turnover[i][size_t(period)];
            f[size_t(period)] = Posted(start, debit, credit);
        }
    }
    return expected;
}

QString FiguresFault(const FigureSources& s) {
    std::vector<YearFigures> expected;
    QString failedAt;
    try {
        expected = ExpectedFigures(s, &failedAt);
    } catch (const NumberedError& e) {
        if (e.number() != engine_error::Overflow)
            throw;
        const QString which = failedAt.isEmpty() ? QStringLiteral("有科目") : QStringLiteral("科目 %1 ").arg(failedAt);
        return which + QStringLiteral("的期初余额或已记帐凭证的发生额合计超出金额范围");
    }
    // The year opening last: it is worked out from the opening of the first period, so a difference
    // there names the period that holds it rather than the year opening made from it.
    constexpr int order[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
    for (size_t i = 0; i < s.accounts.size(); ++i)
        for (int period : order) {
            const PeriodFigures& stored = s.accounts[i].figures[size_t(period)];
            const PeriodFigures& derived = expected[i][size_t(period)];
            if (stored == derived)
                continue;
            for (int column = 0; column < 6; ++column)
                if (stored[column] != derived[column])
                    return QStringLiteral("科目 %1 第 %2 期的 %3（%4）为 %5，由期初余额和已记帐凭证得出的应为 %6")
                        .arg(s.accounts[i].code, twoDigits(period), PeriodColumns(period)[column],
                             QString::fromUtf8(kColumnNames[column]), FormatAmount(stored[column]),
                             FormatAmount(derived[column]));
        }
    return QString();
}

engine::DerivedRule FiguresRule() {
    return {
        {QStringLiteral("SELECT Year, Month, StartMonth, IniInfo FROM Status"),
         QStringLiteral("SELECT km_id, km_mx, %1 FROM kmmx ORDER BY km_id").arg(YearColumns().join(u','))},
        // The lines of the posted vouchers, summed per code and period once; posting marks a voucher
        // by a name in pz_jz, and the period is the month of its stored date. Vouchers first, each
        // line found through the voucher index: walking the account index would read the lines in no
        // order of the file's pages, several times slower on a year of books.
        {QStringLiteral("SELECT l.km_id AS code, CAST(substr(j.pz_date, 6, 2) AS INTEGER) AS period, "
                        "l.jf_je AS debit, l.df_je AS credit "
                        "FROM jzpz j CROSS JOIN pzmx l INDEXED BY pzmx_voucher ON l.pz_id = j.pz_id "
                        "WHERE trim(j.pz_jz) <> ''")},
        [](const std::vector<std::vector<QVariantMap>>& results) {
            FigureSources s;
            const AccountSetRead status = LedgerFile::StatusRecordOf(results[0].at(0));
            s.enabled = status.set.enabled;
            s.firstPeriod = status.set.firstPeriod;
            s.openPeriod = status.set.period;
            const QStringList columns = YearColumns();
            s.accounts.reserve(results[1].size());
            for (const QVariantMap& row : results[1]) {
                StoredAccount a;
                a.code = row.value(QStringLiteral("km_id")).toString();
                a.detail = rawOf(row, QStringLiteral("km_mx")) != 0;
                for (int period = kFirstPeriod; period <= kLastPeriod; ++period)
                    for (int column = 0; column < 6; ++column)
                        a.figures[size_t(period)][column] = Money::fromRaw(rawOf(row, columns[period * 6 + column]));
                s.accounts.push_back(std::move(a));
            }
            for (const QVariantMap& row : results[2]) {
                const QString code = row.value(QStringLiteral("code")).toString();
                const int period = int(rawOf(row, QStringLiteral("period")));
                if (!row.value(QStringLiteral("debit")).isValid() || !row.value(QStringLiteral("credit")).isValid())
                    return QStringLiteral("科目 %1 第 %2 期已记帐分录的合计超出金额范围").arg(code, twoDigits(period));
                s.posted.push_back({code, period, Money::fromRaw(rawOf(row, QStringLiteral("debit"))),
                                    Money::fromRaw(rawOf(row, QStringLiteral("credit")))});
            }
            return FiguresFault(s);
        }};
}

void RegisterFiguresRule() { LedgerFile::SetFiguresRule(FiguresRule()); }

}  // namespace vouchers
