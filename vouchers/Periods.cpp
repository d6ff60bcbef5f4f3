#include "vouchers/Periods.h"

#include "accounts/PeriodFigures.h"
#include "app/Cinformation.h"
#include "users/Rights.h"
#include "vouchers/PeriodRules.h"

#include <QHash>
#include <optional>
#include <vector>

namespace vouchers {

namespace {

// The vouchers dated in the period. The engine stores every date as "yyyy-MM-dd" text, so a text
// range selects the calendar month without calling a function on each voucher.
const QString kInPeriod = QStringLiteral("pz_date >= ? and pz_date < ?");

QVariantList periodBounds(const PeriodContext& ctx) {
    const QDate first(ctx.year, ctx.period, 1);
    return {first, first.addMonths(1)};
}
// pz_sh and pz_jz are never Null; an empty one is kept as a single blank.
const QString kAudited = QStringLiteral("trim(pz_sh) <> ''");
const QString kPosted = QStringLiteral("trim(pz_jz) <> ''");
const QString kUnposted = QStringLiteral("trim(pz_jz) = ''");

bool anyVoucher(engine::Database db, const QString& condition, const PeriodContext& ctx) {
    auto rs = db.openRecordset(QStringLiteral("select pz_id from jzpz where %1 and %2 limit 1").arg(kInPeriod, condition),
                               periodBounds(ctx));
    return !rs.eof();
}

// "set M05_Jflj = M04_Jflj, ..." for the columns `which` (indexes into PeriodColumns), each from
// the same column of `from`, or zero when `from` is negative. Column names never come from outside.
QString assignments(int to, int from, std::span<const int> which) {
    const QStringList target = PeriodColumns(to);
    const QStringList source = from < 0 ? QStringList() : PeriodColumns(from);
    QStringList parts;
    for (int i : which)
        parts << QStringLiteral("%1 = %2").arg(target[i], from < 0 ? QStringLiteral("0") : source[i]);
    return parts.join(QStringLiteral(", "));
}

enum class PeriodCheck { Ok, OutOfRange, Moved };

struct CheckedPeriod {
    PeriodCheck check = PeriodCheck::Ok;
    AccountSet stored;  // the account set as the books hold it, for Ok
};

// Inside the run's transaction, so that no other program moves the books between check and write.
CheckedPeriod checkPeriod(engine::Database db, const PeriodContext& ctx) {
    if (!IsOpenPeriod(ctx.period))
        return {PeriodCheck::OutOfRange, {}};
    const AccountSetRead stored = ReadAccountSet(db);
    if (!StandsAt(stored, ctx.year, ctx.period) || !stored.set.enabled)
        return {PeriodCheck::Moved, {}};
    return {PeriodCheck::Ok, stored.set};
}

// The run's result for a failed check, nothing for Ok.
template <typename Result>
std::optional<Result> refusalOf(const CheckedPeriod& checked) {
    switch (checked.check) {
    case PeriodCheck::Ok: return std::nullopt;
    case PeriodCheck::OutOfRange: return Result::BadPeriod;
    case PeriodCheck::Moved: return Result::PeriodMoved;
    }
    return std::nullopt;
}

bool isOverflow(const NumberedError& e) { return e.number() == engine_error::Overflow; }

// The sums of the lines of vouchers first..last per line code, added up here so that a sum beyond
// the money range names its account (SQL's sum() would only say "integer overflow").
struct LineSums {
    QString code;
    Money debit, credit;
    bool inChart = true;
};
// What the same lines say of themselves: the lowest voucher with a line on a code the chart does
// not hold, and each voucher's debits less its credits, in 128 bits so that a voucher whose totals
// leave the money range still compares exactly.
struct LineCheck {
    qint64 unknownVoucher = 0;
    QString unknownCode;
    std::vector<__int128> net;  // by pz_id - first
};
std::vector<LineSums> lineSums(engine::Database db, qint64 first, qint64 last,
                               const QMultiHash<QString, qsizetype>& chart, LineCheck& check, QString* overflowed) {
    std::vector<LineSums> sums;
    QHash<QString, size_t> at;
    check.net.assign(size_t(last - first + 1), 0);
    // In voucher order, which the index on pz_id gives without sorting the lines.
    auto rs = db.openRecordset(QStringLiteral("select pz_id, km_id, jf_je, df_je from pzmx where pz_id between ? and ? "
                                              "order by pz_id"),
                               {first, last});
    for (; !rs.eof(); rs.moveNext()) {
        const qint64 id = rs.integer(QStringLiteral("pz_id"));
        const QString code = rs.text(QStringLiteral("km_id"));
        auto it = at.constFind(code);
        if (it == at.cend()) {
            it = at.insert(code, sums.size());
            sums.push_back({code, Money(), Money(), chart.contains(code.trimmed())});
        }
        LineSums& s = sums[*it];
        if (!s.inChart && (check.unknownVoucher == 0 || id < check.unknownVoucher)) {
            check.unknownVoucher = id;
            check.unknownCode = code.trimmed();
        }
        try {
            const Money debit = rs.money(QStringLiteral("jf_je"));
            const Money credit = rs.money(QStringLiteral("df_je"));
            check.net[size_t(id - first)] += __int128(debit.raw()) - __int128(credit.raw());
            s.debit += debit;
            s.credit += credit;
        } catch (const NumberedError& e) {
            if (isOverflow(e))
                *overflowed = code.trimmed();
            throw;
        }
    }
    return sums;
}

void storeMonth(engine::Database db, int month) {
    Cinformation status(db);
    status.setMonth(QString::number(month));
    status.Save();
}

struct Account {
    QString code;  // as stored
    PeriodFigures figures;
    Money debit, credit;
    bool touched = false;
};

}  // namespace

PostResult Post(engine::Database db, const PeriodContext& ctx, PostFault* fault) {
    engine::Transaction t(db);
    if (const auto refused = refusalOf<PostResult>(checkPeriod(db, ctx)))
        return *refused;
    const QStringList columns = PeriodColumns(ctx.period);
    QString overflowCode;
    const auto overflow = [&](const QString& code) {
        if (fault)
            *fault = {0, code};
        return PostResult::Overflow;
    };
    qint64 first = 0, last = 0, count = 0;
    {
        auto rs = db.openRecordset(QStringLiteral("select min(pz_id) as lo, max(pz_id) as hi, count(*) as n from jzpz "
                                                  "where %1 and %2 and %3").arg(kInPeriod, kUnposted, kAudited),
                                   periodBounds(ctx));
        count = rs.value(QStringLiteral("n")).toLongLong();
        first = rs.value(QStringLiteral("lo")).toLongLong();
        last = rs.value(QStringLiteral("hi")).toLongLong();
    }
    if (count == 0)
        return PostResult::NothingToPost;
    if (last - first + 1 != count)
        return PostResult::NotContiguous;

    std::vector<Account> accounts;
    QMultiHash<QString, qsizetype> byCode;  // trimmed code
    {
        auto rs = db.openRecordset(QStringLiteral("select km_id, %1 from kmmx").arg(columns.join(u',')));
        for (; !rs.eof(); rs.moveNext()) {
            const QString code = rs.text(QStringLiteral("km_id"));
            byCode.insert(code.trimmed(), qsizetype(accounts.size()));
            accounts.push_back({code, ReadPeriodFigures(rs, ctx.period), Money(), Money(), false});
        }
    }
    // Each account takes the sum of the lines it matches; the balance rule makes that the same as
    // adding the lines one by one.
    std::vector<LineSums> sums;
    LineCheck check;
    try {
        sums = lineSums(db, first, last, byCode, check, &overflowCode);
    } catch (const NumberedError& e) {
        if (isOverflow(e))
            return overflow(overflowCode);
        throw;
    }
    // A line that would post to no account, or to its ancestors only, and a voucher whose sides
    // differ would leave the trial balance off: another program wrote them, and nothing is posted.
    qint64 unbalanced = 0;
    for (size_t i = 0; i < check.net.size() && unbalanced == 0; ++i)
        if (check.net[i] != 0)
            unbalanced = first + qint64(i);
    if (check.unknownVoucher != 0 && (unbalanced == 0 || check.unknownVoucher <= unbalanced)) {
        if (fault)
            *fault = {check.unknownVoucher, check.unknownCode};
        return PostResult::UnknownAccount;
    }
    if (unbalanced != 0) {
        if (fault)
            *fault = {unbalanced, QString()};
        return PostResult::Unbalanced;
    }
    for (const LineSums& line : sums) {
        for (const QString& code : LeadingCodes(line.code)) {
            for (auto it = byCode.constFind(code); it != byCode.cend() && it.key() == code; ++it) {
                Account& a = accounts[size_t(it.value())];
                try {
                    a.debit += line.debit;
                    a.credit += line.credit;
                } catch (const NumberedError& e) {
                    if (isOverflow(e))
                        return overflow(code);
                    throw;
                }
                a.touched = true;
            }
        }
    }
    // Every figure is worked out before the first is written, so a refusal writes nothing.
    std::vector<std::pair<const Account*, PeriodFigures>> changed;
    for (const Account& a : accounts) {
        if (!a.touched)
            continue;
        try {
            const PeriodFigures after = Posted(a.figures, a.debit, a.credit);
            if (after != a.figures)
                changed.emplace_back(&a, after);
        } catch (const NumberedError& e) {
            if (isOverflow(e))
                return overflow(a.code.trimmed());
            throw;
        }
    }
    // Voucher numbers are unique, so first..last are exactly the selected vouchers.
    db.execute(QStringLiteral("update jzpz set pz_jz = ? where pz_id between ? and ?"), {ctx.userName, first, last});
    for (const auto& [a, after] : changed)
        WritePeriodFigures(db, a->code, ctx.period, after);
    t.commit();
    return PostResult::Posted;
}

CloseResult Close(engine::Database db, const PeriodContext& ctx) {
    engine::Transaction t(db);
    if (const auto refused = refusalOf<CloseResult>(checkPeriod(db, ctx)))
        return *refused;
    if (ctx.period == kLastPeriod)
        return CloseResult::LastPeriod;
    if (anyVoucher(db, kUnposted, ctx))
        return CloseResult::UnpostedExist;
    db.execute(QStringLiteral("update kmmx set %1").arg(assignments(ctx.period + 1, ctx.period, kCarriedFigures)));
    storeMonth(db, ctx.period + 1);
    t.commit();
    return CloseResult::Closed;
}

UnpostResult Unpost(engine::Database db, const PeriodContext& ctx) {
    if (!Rights::CanReverse(ctx.role))
        return UnpostResult::NotAdministrator;
    engine::Transaction t(db);
    if (const auto refused = refusalOf<UnpostResult>(checkPeriod(db, ctx)))
        return *refused;
    // Period m − 1 holds what closing handed over; for January the opening of the year, and for
    // a later first period the opening entered there.
    const QString reset = assignments(ctx.period, -1, kTurnoverFigures) + QStringLiteral(", ") +
                          assignments(ctx.period, ctx.period - 1, kCarriedFigures);
    if (!anyVoucher(db, kPosted + QStringLiteral(" and ") + kAudited, ctx))
        return UnpostResult::NothingPosted;
    db.execute(QStringLiteral("update jzpz set pz_jz = ' ' where %1 and %2 and %3").arg(kInPeriod, kPosted, kAudited),
               periodBounds(ctx));
    db.execute(QStringLiteral("update kmmx set %1").arg(reset));
    t.commit();
    return UnpostResult::Unposted;
}

UncloseResult Unclose(engine::Database db, const PeriodContext& ctx) {
    if (!Rights::CanReverse(ctx.role))
        return UncloseResult::NotAdministrator;
    engine::Transaction t(db);
    const CheckedPeriod checked = checkPeriod(db, ctx);
    if (const auto refused = refusalOf<UncloseResult>(checked))
        return *refused;
    if (ctx.period <= checked.stored.firstPeriod)
        return UncloseResult::BeforeFirstPeriod;
    const QString clear = assignments(ctx.period, -1, kCarriedFigures);
    if (anyVoucher(db, kPosted, ctx))
        return UncloseResult::PostedExist;
    db.execute(QStringLiteral("update kmmx set %1").arg(clear));
    storeMonth(db, ctx.period - 1);
    t.commit();
    return UncloseResult::Unclosed;
}

QString MessageOf(PostResult r) {
    switch (r) {
    case PostResult::Posted: return QStringLiteral("过帐完成！");
    case PostResult::NothingToPost: return QStringLiteral("当期无已审核未过帐数据，不能过帐！");
    case PostResult::NotContiguous: return QStringLiteral("本期凭证号码不连续，请核对！");
    case PostResult::BadPeriod: return kPeriodOutOfRange;
    case PostResult::PeriodMoved: return kPeriodMoved;
    case PostResult::Overflow: return OverflowMessage(QString());
    case PostResult::UnknownAccount: return QStringLiteral("有凭证的分录科目不在科目表中，不能过帐！");
    case PostResult::Unbalanced: return QStringLiteral("有凭证借贷不平衡，不能过帐！");
    }
    return {};
}

QString MessageOf(PostResult r, const PostFault& fault) {
    switch (r) {
    case PostResult::Overflow: return OverflowMessage(fault.account);
    case PostResult::UnknownAccount: return UnknownAccountMessage(fault.voucher, fault.account);
    case PostResult::Unbalanced: return UnbalancedMessage(fault.voucher);
    default: return MessageOf(r);
    }
}

QString MessageOf(CloseResult r) {
    switch (r) {
    case CloseResult::Closed: return QStringLiteral("结帐完成！");
    case CloseResult::LastPeriod:
        return QStringLiteral("当所有本年度凭证均已输入后，通过过帐操作即可自动产生年终帐务数据，不需要进行结帐操作！");
    case CloseResult::UnpostedExist: return QStringLiteral("当期有未过帐凭证，不能结帐！");
    case CloseResult::BadPeriod: return kPeriodOutOfRange;
    case CloseResult::PeriodMoved: return kPeriodMoved;
    }
    return {};
}

QString MessageOf(UnpostResult r) {
    switch (r) {
    case UnpostResult::Unposted: return QStringLiteral("反过帐完成！");
    case UnpostResult::NotAdministrator: return Rights::kReverseRefused;
    case UnpostResult::NothingPosted: return QStringLiteral("当期无已过帐数据，不能反过帐！");
    case UnpostResult::BadPeriod: return kPeriodOutOfRange;
    case UnpostResult::PeriodMoved: return kPeriodMoved;
    }
    return {};
}

QString MessageOf(UncloseResult r) {
    switch (r) {
    case UncloseResult::Unclosed: return QStringLiteral("反结帐完成！");
    case UncloseResult::NotAdministrator: return Rights::kReverseRefused;
    case UncloseResult::BeforeFirstPeriod: return QStringLiteral("不能反结帐到启用会计期间之前！");
    case UncloseResult::PostedExist: return QStringLiteral("当期有已过帐凭证，不能反结帐！");
    case UncloseResult::BadPeriod: return kPeriodOutOfRange;
    case UncloseResult::PeriodMoved: return kPeriodMoved;
    }
    return {};
}

QString OverflowMessage(const QString& accountCode) {
    const QString which = accountCode.isEmpty() ? QStringLiteral("有科目") : QStringLiteral("科目 %1 ").arg(accountCode);
    return which + QStringLiteral("的发生额或余额将超出金额范围，不能过帐！");
}

QString UnknownAccountMessage(qint64 voucher, const QString& accountCode) {
    if (accountCode.trimmed().isEmpty())
        return QStringLiteral("凭证 %1 有分录没有科目，不能过帐！").arg(voucher);
    return QStringLiteral("凭证 %1 的分录科目 %2 不在科目表中，不能过帐！").arg(voucher).arg(accountCode.trimmed());
}

QString UnbalancedMessage(qint64 voucher) { return QStringLiteral("凭证 %1 借贷不平衡，不能过帐！").arg(voucher); }

}  // namespace vouchers
