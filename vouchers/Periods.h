#pragma once
// Period processing: posting, closing, reverse posting and reverse closing. Each run is one
// transaction, applied whole or not at all; the caller moves gMonth only after a run that says so.
// Nothing here shows a message or reads the program's global state.
#include "app/AccountSet.h"
#include "platform/engine/Engine.h"

#include <QString>

namespace vouchers {

// The account set's year and current open period, and the operator, as the window knows them.
struct PeriodContext {
    int year = 0;         // gYear
    int period = 0;       // gMonth, 1..12
    int firstPeriod = 0;  // gStartMonth, 1..12
    QString userName;
    QString role;

    static PeriodContext Of(const AccountSet& books, const QString& userName, const QString& role) {
        return {books.year, books.period, books.firstPeriod, userName, role};
    }
};

// Every run first checks, inside its transaction, that ctx names the books as they are stored:
// a period outside 1..12 is refused, and so is a year or period that differs from Status (another
// program moved the books on since this one read them). Either way nothing is written.
inline const QString kPeriodOutOfRange = QStringLiteral("会计期间必须在1至12之间！");
inline const QString kPeriodMoved = QStringLiteral("帐套的会计期间已经改变，请重新登录！");

// --- posting --------------------------------------------------------------------------------------
enum class PostResult {
    Posted,         // "过帐完成！"
    NothingToPost,  // "当期无已审核未过帐数据，不能过帐！"
    NotContiguous,  // "本期凭证号码不连续，请核对！"
    BadPeriod,      // kPeriodOutOfRange
    PeriodMoved,    // kPeriodMoved
    Overflow,       // a figure would leave the money range: OverflowMessage names the account
    UnknownAccount, // a line on a code the chart does not hold: UnknownAccountMessage
    Unbalanced,     // a voucher whose debits and credits differ: UnbalancedMessage
};
// What a refused run names: the account for Overflow and UnknownAccount (trimmed), the voucher
// for UnknownAccount and Unbalanced.
struct PostFault {
    qint64 voucher = 0;
    QString account;
};
// Marks the audited, unposted vouchers dated in ctx.period of ctx.year as posted by ctx.userName
// and adds their lines to each line's account and every ancestor: the period's turnovers, the
// year-to-date turnovers and the balance pair, exactly as posting line by line would.
// Lines written by another program never post in part: a line on a code that is not in kmmx
// (UnknownAccount) or a voucher whose debit and credit totals differ (Unbalanced) stops the run,
// the lowest such voucher named, an unknown code before a difference within one voucher.
// Overflow when a figure of some account would leave the money range. Any refusal writes nothing,
// and `fault`, when given, receives what it names.
PostResult Post(engine::Database db, const PeriodContext& ctx, PostFault* fault = nullptr);
// "科目 <code> 的发生额或余额将超出金额范围，不能过帐！"
QString OverflowMessage(const QString& accountCode);
// "凭证 <n> 的分录科目 <code> 不在科目表中，不能过帐！" ("凭证 <n> 有分录没有科目，…" for a blank code)
QString UnknownAccountMessage(qint64 voucher, const QString& accountCode);
// "凭证 <n> 借贷不平衡，不能过帐！"
QString UnbalancedMessage(qint64 voucher);
// The text of a posting result with what `fault` names.
QString MessageOf(PostResult r, const PostFault& fault);

// --- closing --------------------------------------------------------------------------------------
enum class CloseResult {
    Closed,         // "结帐完成！"; the new current period is ctx.period + 1
    LastPeriod,     // period 12: "当所有本年度凭证均已输入后，通过过帐操作即可自动产生年终帐务数据，不需要进行结帐操作！"
    UnpostedExist,  // "当期有未过帐凭证，不能结帐！"
    BadPeriod,      // kPeriodOutOfRange
    PeriodMoved,    // kPeriodMoved
};
// Copies period m's figures into period m + 1 and moves Status.Month to m + 1.
CloseResult Close(engine::Database db, const PeriodContext& ctx);

// --- reverse posting ----------------------------------------------------------------------------
enum class UnpostResult {
    Unposted,         // "反过帐完成！"
    NotAdministrator, // "只有系统管理人员才能使用本功能！" (information)
    NothingPosted,    // "当期无已过帐数据，不能反过帐！"
    BadPeriod,        // kPeriodOutOfRange
    PeriodMoved,      // kPeriodMoved
};
// Returns the posted vouchers of ctx.period to audited and resets the period's figures from
// period m − 1 (period 00 for January).
UnpostResult Unpost(engine::Database db, const PeriodContext& ctx);

// --- reverse closing ----------------------------------------------------------------------------
enum class UncloseResult {
    Unclosed,           // "反结帐完成！"; the new current period is ctx.period − 1
    NotAdministrator,   // "只有系统管理人员才能使用本功能！" (information)
    BeforeFirstPeriod,  // "不能反结帐到启用会计期间之前！"
    PostedExist,        // "当期有已过帐凭证，不能反结帐！"
    BadPeriod,          // kPeriodOutOfRange
    PeriodMoved,        // kPeriodMoved
};
// Moves Status.Month back to m − 1. The first period is the one stored, not ctx's.
UncloseResult Unclose(engine::Database db, const PeriodContext& ctx);

// The texts of the results, beside them.
QString MessageOf(PostResult r);
QString MessageOf(CloseResult r);
QString MessageOf(UnpostResult r);
QString MessageOf(UncloseResult r);

}  // namespace vouchers
