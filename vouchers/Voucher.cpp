/*
 * Loads, checks and writes vouchers, each one header row in jzpz with its lines in pzmx, and
 * decides who may edit or audit them. The four public writers do their reading and writing inside
 * one transaction and commit only at the end, so a refusal on the way keeps none of its writes. A
 * new voucher takes the number after the highest stored one, and numbers must follow the order of
 * the periods. Single saves go through checkAll; the batch applies the same rules with the chart
 * and the neighbouring voucher read once up front. In the checking helpers SaveResult::Stored
 * means "no objection", not that anything was written.
 */
#include "vouchers/Voucher.h"

#include "vouchers/VoucherBatch.h"

#include "app/modFunction.h"
#include "users/Rights.h"

#include <QSet>
#include <algorithm>
#include <functional>

namespace vouchers {

namespace {

// One number per period, in order across years.
qint64 periodKey(const QDate& date) { return qint64(date.year()) * 12 + date.month() - 1; }

// An unknown code gives false just as a summary account does; the caller refuses both alike.
bool isDetailAccount(engine::Database db, const QString& code) {
    auto rs = db.openRecordset(QStringLiteral("select km_mx from kmmx where km_id = ?"), {code});
    return !rs.eof() && rs.flag(QStringLiteral("km_mx"));
}

// The account test is passed in so that a single save can query the database while a batch looks
// in a set. An empty list of lines would pass, since 0 equals 0, so each caller refuses that case
// itself. Lines are judged before the balance: an incomplete line is reported even when the totals
// differ too.
SaveResult checkContent(const Voucher& v, const std::function<bool(const QString&)>& isDetail) {
    for (const VoucherLine& line : v.lines) {
        // A code that names no detail account would post to nothing, or to a summary account
        // whose figures are its sub-accounts' sums.
        if (!IsLineComplete(line) || !isDetail(line.accountCode.trimmed()))
            return SaveResult::IncompleteLine;
    }
    const Totals totals = TotalsOf(v.lines);
    if (totals.debit != totals.credit)
        return SaveResult::Unbalanced;
    return SaveResult::Stored;
}

// Only the open period: a voucher of a later period would refuse every voucher of this one after it.
bool isPeriodAllowed(const Context& ctx, const QDate& date) {
    return date.isValid() && date.year() == ctx.year && date.month() == ctx.period;
}

// The spinner's range.
int storedAttachments(int attachments) { return qBound(0, attachments, 100); }

// The maker is a separate argument because both callers record the operator, not the name in
// v.maker. Auditor and poster start as a single blank, which StateOf and the posting queries read
// as "none".
void insertHeader(engine::Database db, const Voucher& v, const QString& maker) {
    db.execute(QStringLiteral("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_fjzs) values (?, ?, ?, ?, ?, ?)"),
               {v.id, v.date, maker, StoredText(QString()), StoredText(QString()),
                double(storedAttachments(v.attachments))});
}

// Only adds rows. Lines already stored under v.id would mix with these, which is why SaveVoucher
// deletes first and the new-voucher paths look for stray lines.
void insertLines(engine::Database db, const Voucher& v) {
    const QString sql = QStringLiteral(
        "insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) values (?, ?, ?, ?, ?, ?)");
    for (const VoucherLine& line : v.lines)
        db.execute(sql, {v.id, line.accountCode.trimmed(), line.accountName.trimmed(), StoredText(line.summary),
                         line.debit, line.credit});
}

// The lowest number from..to that pzmx holds lines under: lines whose header another program
// deleted, which a new voucher taking that number would otherwise adopt.
std::optional<qint64> firstLinesFrom(engine::Database db, qint64 from, qint64 to) {
    auto rs = db.openRecordset(QStringLiteral("select min(pz_id) as first from pzmx where pz_id between ? and ?"),
                               {from, to});
    // min() returns a row even when nothing matches, holding Null, so the test is on the value and
    // not on eof().
    const QVariant first = rs.value(QStringLiteral("first"));
    return first.isValid() ? std::optional<qint64>(first.toLongLong()) : std::nullopt;
}

// Only what the maker may change: the date, the attachments and the lines.
bool sameContent(const Voucher& stored, const Voucher& shown) {
    // The shown count is limited before comparing, because that is what would be written: 150
    // shown against 100 stored is no change.
    return stored.date == shown.date && stored.attachments == storedAttachments(shown.attachments) &&
           SameLines(stored.lines, shown.lines);
}

// Whether the books still stand in ctx's year and period: another program may have closed it.
bool periodStands(engine::Database db, const Context& ctx) {
    return StandsAt(ReadAccountSet(db), ctx.year, ctx.period);
}

// Needs the final number in v.id, as the date rule looks at the vouchers numbered id - 1 and id +
// 1. The first objection is returned, in the order period, content, date.
SaveResult checkAll(engine::Database db, const Context& ctx, const Voucher& v) {
    if (!periodStands(db, ctx))
        return SaveResult::PeriodMoved;
    const SaveResult content = checkContent(v, [&](const QString& code) { return isDetailAccount(db, code); });
    if (content != SaveResult::Stored)
        return content;
    if (!IsDateAllowed(db, ctx, v.id, v.date))
        return SaveResult::DateNotAllowed;
    return SaveResult::Stored;
}

}  // namespace

// The poster is tested first because posting leaves the auditor in place: a voucher with both
// names is Posted, not Audited.
State StateOf(const Voucher& v) {
    if (!v.poster.trimmed().isEmpty())
        return State::Posted;
    if (!v.auditor.trimmed().isEmpty())
        return State::Audited;
    return State::Entered;
}

// Text that is blank after trimming becomes one blank, so the columns filled through here are
// never empty. LoadVoucher trims it back to an empty string.
QString StoredText(const QString& text) {
    const QString t = FieldText(text).trimmed();
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

// Call it in the transaction that inserts the voucher, or another program may take the number in
// between. A result above kLastVoucherID means that no number is left, and callers must test for
// it.
qint64 NextID(engine::Database db) {
    auto rs = db.openRecordset(QStringLiteral("select max(pz_id) as last from jzpz"));
    const qint64 last = rs.eof() ? 0 : rs.integer(QStringLiteral("last"));
    // Compared before adding: a number stored at the end of SQLite's range would wrap.
    if (last >= kLastVoucherID)
        return kLastVoucherID + 1;
    // A highest number of 7 gives 8 whatever gaps lie below it, and a negative one gives 1.
    return std::max<qint64>(last, 0) + 1;
}

// Nothing is returned when the header is missing, even if pzmx holds lines under the number. A
// header without lines gives a voucher with an empty list.
std::optional<Voucher> LoadVoucher(engine::Database db, qint64 id) {
    auto h = db.openRecordset(
        QStringLiteral("select pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_fjzs from jzpz where pz_id = ?"), {id});
    if (h.eof())
        return std::nullopt;
    Voucher v;
    v.id = id;
    v.date = h.value(QStringLiteral("pz_date")).toDate();
    // The count is stored as a floating-point number; rounding keeps a value such as 2.9999 from
    // turning into 2.
    v.attachments = qRound(h.value(QStringLiteral("pz_fjzs")).toDouble());
    v.maker = h.text(QStringLiteral("pz_zd")).trimmed();
    v.auditor = h.text(QStringLiteral("pz_sh")).trimmed();
    v.poster = h.text(QStringLiteral("pz_jz")).trimmed();
    auto rs = db.openRecordset(
        QStringLiteral("select km_id, km_name, pz_zy, jf_je, df_je from pzmx where pz_id = ?"), {id});
    for (; !rs.eof(); rs.moveNext()) {
        v.lines.append(VoucherLine{rs.text(QStringLiteral("km_name")).trimmed(), rs.text(QStringLiteral("km_id")).trimmed(),
                                   rs.text(QStringLiteral("pz_zy")).trimmed(), rs.money(QStringLiteral("jf_je")),
                                   rs.money(QStringLiteral("df_je"))});
    }
    return v;
}

// Compares position by position, so the same lines in another order count as a change.
bool SameLines(const QList<VoucherLine>& a, const QList<VoucherLine>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const VoucherLine& x = a[i];
        const VoucherLine& y = b[i];
        if (x.accountName.trimmed() != y.accountName.trimmed() || x.accountCode.trimmed() != y.accountCode.trimmed() ||
            x.summary.trimmed() != y.summary.trimmed() || x.debit != y.debit || x.credit != y.credit)
            return false;
    }
    return true;
}

bool IsLineComplete(const VoucherLine& line) {
    // Exactly one side must carry an amount: 100 and 0 passes, while 0 and 0 or 100 and 100 fails.
    return !line.accountName.trimmed().isEmpty() && !line.accountCode.trimmed().isEmpty() &&
           line.debit.isZero() != line.credit.isZero();
}

Totals TotalsOf(const QList<VoucherLine>& lines) {
    Totals t;
    for (const VoucherLine& line : lines) {
        // Money's addition throws the engine's overflow error, so a total beyond the range leaves
        // the checks as an exception, not as a SaveResult.
        t.debit += line.debit;
        t.credit += line.credit;
    }
    return t;
}

bool IsDateAllowed(engine::Database db, const Context& ctx, qint64 id, const QDate& date) {
    if (!isPeriodAllowed(ctx, date))
        return false;
    const qint64 period = periodKey(date);
    auto rs = db.openRecordset(QStringLiteral("select pz_id, pz_date from jzpz where pz_id in (?, ?)"), {id - 1, id + 1});
    for (; !rs.eof(); rs.moveNext()) {
        const QDate other = rs.value(QStringLiteral("pz_date")).toDate();
        if (!other.isValid())
            continue;
        const qint64 otherPeriod = periodKey(other);
        // A lower number may not lie in a later period, nor a higher number in an earlier one. For
        // voucher 10 dated May 2024 (key 24292), voucher 11 dated April (24291) causes a refusal.
        // Within one period the dates may come in any order.
        if (rs.integer(QStringLiteral("pz_id")) < id ? otherPeriod > period : otherPeriod < period)
            return false;
    }
    return true;
}

// Tries today, then the previous voucher's date, then the first day of the open period. With May
// open and today 3 June, a previous voucher of 28 May supplies the date. The result is a null date
// when all three are refused.
QDate DefaultDate(engine::Database db, const Context& ctx, qint64 id, const QDate& today) {
    if (IsDateAllowed(db, ctx, id, today))
        return today;
    auto rs = db.openRecordset(QStringLiteral("select pz_date from jzpz where pz_id = ?"), {id - 1});
    if (!rs.eof()) {
        const QDate last = rs.value(QStringLiteral("pz_date")).toDate();
        if (IsDateAllowed(db, ctx, id, last))
            return last;
    }
    rs.close();
    // The rule goes by whole periods: when the first day is refused, every day is.
    const QDate first(ctx.year, ctx.period, 1);
    return IsDateAllowed(db, ctx, id, first) ? first : QDate();
}

SavedNew SaveNewVoucher(engine::Database db, const Context& ctx, const Voucher& shown) {
    if (!Rights::CanStartVoucher(ctx.role) || shown.lines.isEmpty())
        return {};
    engine::Transaction t(db);
    Voucher v = shown;
    // The number in shown is ignored: another program may have stored a voucher since the window
    // displayed it. The number really used goes back to the caller.
    v.id = NextID(db);
    if (v.id > kLastVoucherID)
        return {SaveResult::NoNumberLeft, 0};
    if (const SaveResult r = checkAll(db, ctx, v); r != SaveResult::Stored)
        return {r, 0};
    if (firstLinesFrom(db, v.id, v.id))
        return {SaveResult::NumberHasLines, v.id};
    insertHeader(db, v, ctx.userName.trimmed());
    insertLines(db, v);
    t.commit();
    return {SaveResult::Stored, v.id};
}

QString StrayLinesMessage(qint64 id) {
    return QStringLiteral("凭证号 %1 下已有分录，不能保存新凭证，请检查帐套数据！").arg(id);
}

QString NumberTakenMessage(qint64 started, qint64 stored) {
    return QStringLiteral("凭证号 %1 已被占用，本凭证已保存为第 %2 号凭证。").arg(started).arg(stored);
}

// Does one of two things per call: an operator who may edit an unposted voucher replaces its
// content, and otherwise only the audit mark can be written. The two are never stored together.
SaveResult SaveVoucher(engine::Database db, const Context& ctx, const Voucher& shown) {
    engine::Transaction t(db);
    // What the window shows may be older than the books (posted or audited since it was read):
    // the stored row decides what may be written.
    const std::optional<Voucher> stored = LoadVoucher(db, shown.id);
    if (!stored)
        return SaveResult::NothingToStore;
    if (Rights::CanEditVoucher(ctx.role, ctx.userName, stored->maker, stored->auditor) &&
        stored->poster.trimmed().isEmpty()) {
        // Tested before checkAll, so saving an unchanged voucher is not refused over its date or a
        // moved period.
        if (shown.lines.isEmpty() || sameContent(*stored, shown))
            return SaveResult::NothingToStore;
        if (const SaveResult r = checkAll(db, ctx, shown); r != SaveResult::Stored)
            return r;
        db.execute(QStringLiteral("update jzpz set pz_date = ?, pz_fjzs = ? where pz_id = ?"),
                   {shown.date, double(storedAttachments(shown.attachments)), shown.id});
        // The lines are replaced as a whole instead of matched one by one; the transaction keeps
        // the voucher from being left without lines if an insert fails.
        db.execute(QStringLiteral("delete from pzmx where pz_id = ?"), {shown.id});
        insertLines(db, shown);
        t.commit();
        return SaveResult::Stored;
    }
    const QString auditor = shown.auditor.trimmed();
    // The mark must be the operator's own name, and the right to set it is judged by the stored
    // maker and auditor. Other differences in shown are not written.
    if (!auditor.isEmpty() && auditor == ctx.userName.trimmed() &&
        Rights::CanAuditVoucher(ctx.role, ctx.userName, stored->maker, stored->auditor)) {
        db.execute(QStringLiteral("update jzpz set pz_sh = ? where pz_id = ?"), {auditor, shown.id});
        t.commit();
        return SaveResult::Stored;
    }
    return SaveResult::NothingToStore;
}

// The role has to stay the first test, because AuditVouchers passes an empty voucher to ask about
// the role alone.
AuditVerdict CheckAudit(const Context& ctx, const Voucher& shown) {
    if (!Rights::CanAudit(ctx.role))
        return AuditVerdict::NotAuditor;
    if (!shown.auditor.trimmed().isEmpty())
        return AuditVerdict::AlreadyAudited;
    if (ctx.userName.trimmed() == shown.maker.trimmed())
        return AuditVerdict::MakerCannotAudit;
    return AuditVerdict::Ok;
}

// Judges the copy on display, whereas SaveVoucher asks the same of the stored row, so a yes here
// can still end in NothingToStore.
bool CanEdit(const Context& ctx, const Voucher& shown) {
    return Rights::CanEditVoucher(ctx.role, ctx.userName, shown.maker, shown.auditor) && shown.poster.trimmed().isEmpty();
}

}  // namespace vouchers

namespace vouchers {

// Stores the whole batch or none of it; a refusal carries the index of the voucher that caused it,
// or 0 when it concerns the batch as a whole.
BatchStore StoreNewVouchers(engine::Database db, const Context& ctx, const QList<Voucher>& vouchers) {
    if (vouchers.isEmpty())
        return {};
    if (!Rights::CanStartVoucher(ctx.role))
        return {SaveResult::NothingToStore, 0};
    engine::Transaction t(db);
    if (!periodStands(db, ctx))
        return {SaveResult::PeriodMoved, 0};
    QSet<QString> details;
    for (auto rs = db.openRecordset(QStringLiteral("select km_id from kmmx where km_mx = True")); !rs.eof(); rs.moveNext())
        details.insert(rs.text(QStringLiteral("km_id")));
    const auto isDetail = [&](const QString& code) { return details.contains(code); };
    qint64 next = NextID(db);
    std::optional<qint64> previousPeriod;
    // New numbers have no voucher above them, so only the one below can limit the period. If it is
    // missing or has no valid date, there is no limit.
    if (const auto previous = LoadVoucher(db, next - 1); previous && previous->date.isValid())
        previousPeriod = periodKey(previous->date);
    // One look for the whole run of numbers the batch takes.
    const std::optional<qint64> stray = firstLinesFrom(db, next, next + vouchers.size() - 1);
    for (qsizetype i = 0; i < vouchers.size(); ++i) {
        const Voucher& v = vouchers[i];
        if (next > kLastVoucherID)
            return {SaveResult::NoNumberLeft, i};
        // The vouchers must arrive numbered without gaps from the next free number. If they start
        // at 21 and another program has stored 21 meanwhile, next is 22 and the batch stops at
        // index 0.
        if (v.id != next || v.lines.isEmpty())
            return {SaveResult::NothingToStore, i};
        if (const SaveResult r = checkContent(v, isDetail); r != SaveResult::Stored)
            return {r, i};
        if (!isPeriodAllowed(ctx, v.date) || (previousPeriod && periodKey(v.date) < *previousPeriod))
            return {SaveResult::DateNotAllowed, i};
        // stray is the lowest number with leftover lines, found before the loop adds lines of its
        // own. With numbers from 21 and leftovers under 23 and 24, the batch stops at index 2.
        if (stray == next)
            return {SaveResult::NumberHasLines, i};
        insertHeader(db, v, ctx.userName.trimmed());
        insertLines(db, v);
        previousPeriod = periodKey(v.date);
        ++next;
    }
    t.commit();
    return {};
}

BatchAudit AuditVouchers(engine::Database db, const Context& ctx, qint64 first, qint64 last) {
    BatchAudit result;
    if (CheckAudit(ctx, Voucher{}) == AuditVerdict::NotAuditor) {
        result.verdict = AuditVerdict::NotAuditor;
        return result;
    }
    engine::Transaction t(db);
    // Runs of consecutive numbers, each written with one statement.
    QList<std::pair<qint64, qint64>> runs;
    auto rs = db.openRecordset(QStringLiteral("select pz_id, pz_zd, pz_sh from jzpz where pz_id >= ? and pz_id <= ?"),
                               {first, last});
    for (; !rs.eof(); rs.moveNext()) {
        Voucher v;
        v.maker = rs.text(QStringLiteral("pz_zd"));
        v.auditor = rs.text(QStringLiteral("pz_sh"));
        if (CheckAudit(ctx, v) != AuditVerdict::Ok) {
            ++result.skipped;
            continue;
        }
        const qint64 id = rs.integer(QStringLiteral("pz_id"));
        // A skipped voucher breaks the run, so no update covers it: with 4, 5, 6 and 8 accepted
        // and 7 skipped, the runs are 4 to 6 and 8 to 8. Rows arriving in another order would only
        // give more runs.
        if (!runs.isEmpty() && runs.last().second == id - 1)
            runs.last().second = id;
        else
            runs.append({id, id});
        ++result.audited;
    }
    // Reading ends before the updates change pz_sh, a column this recordset selects.
    rs.close();
    const QString auditor = ctx.userName.trimmed();
    for (const auto& [from, to] : runs)
        db.execute(QStringLiteral("update jzpz set pz_sh = ? where pz_id >= ? and pz_id <= ?"), {auditor, from, to});
    t.commit();
    return result;
}

}  // namespace vouchers
