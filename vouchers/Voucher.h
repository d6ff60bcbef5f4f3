#pragma once
// A voucher (凭证): its header and lines as stored in jzpz and pzmx, its states, the line, balance
// and date rules, and its store and audit. The entry window shows a Voucher and maps the results
// below to its messages; nothing here shows a message or reads the program's global state.
#include "app/AccountSet.h"
#include "app/modFunction.h"
#include "platform/engine/Engine.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace vouchers {

struct VoucherLine {
    QString accountName;  // km_name, trimmed
    QString accountCode;  // km_id, trimmed; empty when the typed name is no account's
    QString summary;      // pz_zy, trimmed (stored as " " when empty)
    Money debit;          // jf_je
    Money credit;         // df_je
};

struct Voucher {
    qint64 id = 0;        // pz_id
    QDate date;           // pz_date
    int attachments = 0;  // pz_fjzs, 0..100
    QString maker;        // pz_zd, trimmed
    QString auditor;      // pz_sh, trimmed: empty while not audited
    QString poster;       // pz_jz, trimmed: empty while not posted
    QList<VoucherLine> lines;
};

enum class State { Entered, Audited, Posted };
State StateOf(const Voucher& v);

// What a window knows of the operator and the account set, converted once at its edge.
struct Context {
    int year = 0;    // gYear
    int period = 0;  // gMonth, the current open period 1..12
    QString userName;
    QString role;

    static Context Of(const AccountSet& books, const QString& userName, const QString& role) {
        return {books.year, books.period, userName, role};
    }
};

// The stored form of a summary, auditor or poster: as FieldText keeps it (a control character or
// line break would reach the pick lists and the journal), trimmed, and the blank text value for
// an empty one.
QString StoredText(const QString& text);

// Voucher numbers are long integers in the books' format: 1 to kLastVoucherID.
inline constexpr qint64 kLastVoucherID = kLongMax;
inline const QString kNoNumberLeft = QStringLiteral("凭证编号已达到最大值 2147483647，不能再增加凭证！");
// The next free number: the highest pz_id plus 1, 1 for no voucher. It never wraps: when the
// highest is kLastVoucherID or beyond (another program may store any number) it is
// kLastVoucherID + 1, which no voucher is stored under (NoNumberLeft).
qint64 NextID(engine::Database db);
// The stored voucher of that number, its lines in the order written; nullopt when there is none.
std::optional<Voucher> LoadVoucher(engine::Database db, qint64 id);

// --- rules -------------------------------------------------------------------------------------

// The same lines as the books hold them: texts trimmed, amounts equal.
bool SameLines(const QList<VoucherLine>& a, const QList<VoucherLine>& b);
// Name and code non-blank and exactly one non-zero side.
bool IsLineComplete(const VoucherLine& line);
struct Totals {
    Money debit;
    Money credit;
};
// Raises NumberedError(Overflow) when a total leaves the money range. That is how an amount that
// would carry a total beyond the range is found: the window puts the parsed amount into its lines,
// calls TotalsOf, and on Overflow refuses the amount with kOutOfRange as ParseAmountText's
// OutOfRange does. SaveVoucher raises the same Overflow, before writing, for lines let past that.
Totals TotalsOf(const QList<VoucherLine>& lines);

// The text of an amount cell: ParseAmountText(text, kVoucherDecimals) (app/modFunction.h).
using ::AmountText;
using ::ParsedAmount;
inline const QString kNotANumber = QStringLiteral("请输入数字值！");
inline const QString kOutOfRange = QStringLiteral("金额超出范围！");

// The voucher date: in the open period (ctx.year, ctx.period), and its period neither before that
// of the voucher numbered id - 1 nor after that of the voucher numbered id + 1 (books left after a
// reverse closing may hold vouchers of a later period).
bool IsDateAllowed(engine::Database db, const Context& ctx, qint64 id, const QDate& date);
// The date offered for a new voucher numbered id: today when allowed, else the date of voucher
// id - 1 when allowed, else the first day of the open period; an invalid date when no date is
// allowed (kNoDateLeft).
QDate DefaultDate(engine::Database db, const Context& ctx, qint64 id, const QDate& today);
inline const QString kNoDateLeft = QStringLiteral("下一会计期间已有凭证，本期不能再增加凭证！");
inline const QString kDateNotAllowed = QStringLiteral("凭证日期不在允许的会计期间内！");

// --- store and audit ------------------------------------------------------------------------------

enum class SaveResult {
    Stored,          // the voucher (or its audit) was written
    NothingToStore,  // nothing the operator may change (no message)
    IncompleteLine,  // "科目或金额栏为空，请删除相应空栏或录入相应数据。" (no icon); also a code
                     // that is no detail account's
    Unbalanced,      // "借贷方金额不平衡，不能保存！" (information)
    DateNotAllowed,  // kDateNotAllowed
    PeriodMoved,     // the stored year or period is no longer ctx's: kPeriodMoved (Periods.h)
    NoNumberLeft,    // a new voucher past kLastVoucherID: kNoNumberLeft (information)
    NumberHasLines,  // pzmx already holds lines under the number a new voucher would take (their
                     // header deleted by another program): StrayLinesMessage (warning)
};
inline const QString kIncompleteLine = QStringLiteral("科目或金额栏为空，请删除相应空栏或录入相应数据。");
inline const QString kUnbalanced = QStringLiteral("借贷方金额不平衡，不能保存！");

// Stores changes to the stored voucher numbered shown.id, in one transaction (a failure raises
// NumberedError and leaves the stored voucher as it was). The stored voucher is read again first:
// it is rewritten, header and lines, only when ctx is its maker, holds the maker role and the
// stored voucher is still unaudited; otherwise, when the shown voucher carries ctx.userName as
// auditor, ctx may audit it (CheckAudit) and the stored one has none, only the auditor field is
// written; the poster field of a stored voucher is never written; anything else is NothingToStore:
// a voucher without lines, a number with no stored voucher, a rewrite that changes nothing.
// The checks (lines, balance, date) run before anything is written, for what would be written;
// the date rule takes its period from Status as stored, which must still be ctx's.
SaveResult SaveVoucher(engine::Database db, const Context& ctx, const Voucher& shown);

struct SavedNew {
    SaveResult result = SaveResult::NothingToStore;
    qint64 id = 0;  // Stored: the number it was stored under; NumberHasLines: the number it would take
};
// Adds the new voucher `shown` under the number NextID(db) gives inside the save's transaction,
// whatever number it was started with: another program may have stored a voucher under that one
// since, and a stored voucher is never replaced by a new one. Its maker is ctx.userName; the
// attachment count is kept within 0..100. Checked as SaveVoucher checks, for the number it takes.
// NothingToStore for a voucher without lines or an operator who may not start vouchers;
// NoNumberLeft when NextID is past kLastVoucherID; NumberHasLines when lines are stored under the
// number it would take (a new voucher never takes them over).
SavedNew SaveNewVoucher(engine::Database db, const Context& ctx, const Voucher& shown);
// "凭证号 5 下已有分录，不能保存新凭证，请检查帐套数据！"
QString StrayLinesMessage(qint64 id);
// "凭证号 3 已被占用，本凭证已保存为第 4 号凭证。": a new voucher stored under another number than
// the one it was started with.
QString NumberTakenMessage(qint64 started, qint64 stored);

enum class AuditVerdict { Ok, NotAuditor, AlreadyAudited, MakerCannotAudit };
// Whether ctx may audit the shown voucher; Ok means the window shows ctx.userName as auditor,
// which SaveVoucher then stores.
AuditVerdict CheckAudit(const Context& ctx, const Voucher& shown);
// "只有凭证审核人员才能审核凭证！", "凭证已审核!", "制单与审核不能为一同人!" (users/Rights.h).

// The shown voucher may be changed: ctx holds the maker role, is its maker and it is unaudited.
bool CanEdit(const Context& ctx, const Voucher& shown);

}  // namespace vouchers
