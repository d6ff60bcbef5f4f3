#include "vouchers/Periods.h"

#include "accounts/PeriodFigures.h"
#include "app/Cinformation.h"
#include "users/Rights.h"
#include "vouchers/PeriodRules.h"

#include <QHash>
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
QString assignments(int to, int from, std::initializer_list<int> which) {
    const QStringList target = PeriodColumns(to);
    const QStringList source = from < 0 ? QStringList() : PeriodColumns(from);
    QStringList parts;
    for (int i : which)
        parts << QStringLiteral("%1 = %2").arg(target[i], from < 0 ? QStringLiteral("0") : source[i]);
    return parts.join(QStringLiteral(", "));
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

PostResult Post(engine::Database db, const PeriodContext& ctx) {
    const QStringList columns = PeriodColumns(ctx.period);
    engine::Transaction t(db);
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

    // Voucher numbers are unique, so first..last are exactly the selected vouchers.
    db.execute(QStringLiteral("update jzpz set pz_jz = ? where pz_id between ? and ?"), {ctx.userName, first, last});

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
    {
        auto rs = db.openRecordset(QStringLiteral("select km_id, sum(jf_je) as d, sum(df_je) as c from pzmx "
                                                  "where pz_id between ? and ? group by km_id"),
                                   {first, last});
        for (; !rs.eof(); rs.moveNext()) {
            const Money d = rs.money(QStringLiteral("d")), c = rs.money(QStringLiteral("c"));
            for (const QString& code : LeadingCodes(rs.text(QStringLiteral("km_id")))) {
                for (auto it = byCode.constFind(code); it != byCode.cend() && it.key() == code; ++it) {
                    Account& a = accounts[size_t(it.value())];
                    a.debit += d;
                    a.credit += c;
                    a.touched = true;
                }
            }
        }
    }
    for (const Account& a : accounts) {
        if (!a.touched)
            continue;
        const PeriodFigures after = Posted(a.figures, a.debit, a.credit);
        if (after != a.figures)
            WritePeriodFigures(db, a.code, ctx.period, after);
    }
    t.commit();
    return PostResult::Posted;
}

CloseResult Close(engine::Database db, const PeriodContext& ctx) {
    if (ctx.period == kLastPeriod)
        return CloseResult::LastPeriod;
    engine::Transaction t(db);
    if (anyVoucher(db, kUnposted, ctx))
        return CloseResult::UnpostedExist;
    db.execute(QStringLiteral("update kmmx set %1").arg(assignments(ctx.period + 1, ctx.period, {2, 3, 4, 5})));
    storeMonth(db, ctx.period + 1);
    t.commit();
    return CloseResult::Closed;
}

UnpostResult Unpost(engine::Database db, const PeriodContext& ctx) {
    if (!Rights::CanReverse(ctx.role))
        return UnpostResult::NotAdministrator;
    // Period m − 1 holds what closing handed over; for January the opening of the year, and for
    // a later first period the opening entered there.
    const QString reset = assignments(ctx.period, -1, {0, 1}) + QStringLiteral(", ") +
                          assignments(ctx.period, ctx.period - 1, {2, 3, 4, 5});
    engine::Transaction t(db);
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
    if (ctx.period <= ctx.firstPeriod)
        return UncloseResult::BeforeFirstPeriod;
    const QString clear = assignments(ctx.period, -1, {2, 3, 4, 5});
    engine::Transaction t(db);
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
    }
    return {};
}

QString MessageOf(CloseResult r) {
    switch (r) {
    case CloseResult::Closed: return QStringLiteral("结帐完成！");
    case CloseResult::LastPeriod:
        return QStringLiteral("当所有本年度凭证均已输入后，通过过帐操作即可自动产生年终帐务数据，不需要进行结帐操作！");
    case CloseResult::UnpostedExist: return QStringLiteral("当期有未过帐凭证，不能结帐！");
    }
    return {};
}

QString MessageOf(UnpostResult r) {
    switch (r) {
    case UnpostResult::Unposted: return QStringLiteral("反过帐完成！");
    case UnpostResult::NotAdministrator: return Rights::kReverseRefused;
    case UnpostResult::NothingPosted: return QStringLiteral("当期无已过帐数据，不能反过帐！");
    }
    return {};
}

QString MessageOf(UncloseResult r) {
    switch (r) {
    case UncloseResult::Unclosed: return QStringLiteral("反结帐完成！");
    case UncloseResult::NotAdministrator: return Rights::kReverseRefused;
    case UncloseResult::BeforeFirstPeriod: return QStringLiteral("不能反结帐到启用会计期间之前！");
    case UncloseResult::PostedExist: return QStringLiteral("当期有已过帐凭证，不能反结帐！");
    }
    return {};
}

}  // namespace vouchers
