#pragma once
// The general ledger (总分类帐) and the detail ledger (明细分类帐): each query rewrites its work
// table (zzcx, mxzcx) in one transaction and the result window reads the rows back in the order
// written. Nothing here shows a message or reads the program's global state.
#include "app/AccountSet.h"
#include "platform/engine/Engine.h"

#include <QDate>
#include <QString>
#include <vector>

namespace ledgers {

// Summaries of the rows a build writes itself instead of a voucher line.
inline const QString kOpeningRow = QStringLiteral("---期初余额---");
inline const QString kPeriodRow = QStringLiteral("---本期发生---");  // general ledger
inline const QString kTotalRow = QStringLiteral("---本期合计---");   // detail ledger
inline const QString kYearRow = QStringLiteral("---本期累计---");

// The balance direction word with the value shown beside it.
inline const QString kDebitWord = QStringLiteral("借");
inline const QString kCreditWord = QStringLiteral("贷");
inline const QString kEvenWord = QStringLiteral("平");
struct Direction {
    QString word;
    Money value;
    friend bool operator==(const Direction&, const Direction&) = default;
};
// From a balance pair: a debit balance above 0 wins, then a credit balance above 0, else "平" and 0.
Direction DirectionOfPair(Money debit, Money credit);
// From a signed running balance, debit positive: the word and the absolute value.
Direction DirectionOfBalance(Money balance);

// The account set's year, current period and first period, as numbers.
struct LedgerContext {
    int year = 0;        // gYear
    int period = 0;      // gMonth, 1..12
    int firstPeriod = 0; // gStartMonth, 1..12

    static LedgerContext Of(const AccountSet& books) { return {books.year, books.period, books.firstPeriod}; }
};

enum class LedgerResult {
    Built,          // the work table holds the new rows
    BeforeStart,    // "不能查询启用之前会计期间的数据！"
    NotYetClosed,   // "本会计期间尚未做结帐处理！" (general ledger: a period after the current one)
    NoLines,        // "相应明细帐数据为空！" (detail ledger: no line to list)
};
// The text of a refusal (empty for Built). Every refusal is shown with the information icon.
QString MessageOf(LedgerResult r);

// --- general ledger ---------------------------------------------------------------------------
// Level 1 lists the codes of 3 characters, each further level 2 more (level 6: every account).
bool CodeWithinLevel(const QString& code, int level);

// Rewrites zzcx: three rows per account within `level` (in code order) whose eight figures of
// `period` are not all zero: the opening (the pair of period - 1, period 00 for January), the
// period's turnover with the closing pair, the year-to-date turnover. Refusals write nothing.
// Raises NumberedError for engine failures; the work table is then as it was.
LedgerResult BuildGeneralLedger(engine::Database db, const LedgerContext& ctx, int period, int level);

struct GeneralLedgerRow {
    QString code;     // km_id, trimmed
    QString name;     // km_name, trimmed
    QString summary;  // zy: one of the row labels
    Money debit;      // jf (0 on the opening row)
    Money credit;     // df
    QString direction;  // fx (empty on the year-to-date row)
    Money balance;      // ye (0 on the year-to-date row)
    friend bool operator==(const GeneralLedgerRow&, const GeneralLedgerRow&) = default;
};
// The rows of zzcx in the order written.
std::vector<GeneralLedgerRow> ReadGeneralLedger(engine::Database db);

// --- detail ledger ----------------------------------------------------------------------------
struct DetailQuery {
    int period = 0;               // 1..12, of ctx.year
    QString code;                 // the account typed or picked; trimmed before use
    bool includeUnposted = false; // "包含未记帐凭证": false lists the lines of posted vouchers only
};

// Rewrites mxzcx: the opening row (when the account exists), one row per line of the account on
// a voucher dated in `period` of ctx.year (posted vouchers only unless includeUnposted), in
// voucher-number order and, within a voucher, in the order written, each with the running balance
// after it, then the period's and the year's totals. Refusals (BeforeStart, NoLines) write
// nothing: the work table keeps the previous query's rows. Raises NumberedError for engine
// failures; the work table is then as it was.
LedgerResult BuildDetailLedger(engine::Database db, const LedgerContext& ctx, const DetailQuery& query);

struct DetailLedgerRow {
    QDate date;         // pz_date; invalid on the rows the build writes itself
    qint64 voucher = 0; // pz_id; 0 on those rows
    QString summary;    // pz_zy, trimmed
    Money debit;        // jf_je
    Money credit;       // df_je
    QString direction;  // fx (empty on the total rows)
    Money balance;      // ye, never negative (0 on the total rows)
    friend bool operator==(const DetailLedgerRow&, const DetailLedgerRow&) = default;
};
// The rows of mxzcx in the order written.
std::vector<DetailLedgerRow> ReadDetailLedger(engine::Database db);

// --- the account pick list --------------------------------------------------------------------
// The pick list is vouchers::DetailAccountItems (vouchers/EntryRules.h); items are read back with
// PickListCode and PickListName (app/modFunction.h).

// "明细科目" + code + "(" + name + ")".
QString AccountCaption(const QString& code, const QString& name);

}  // namespace ledgers
