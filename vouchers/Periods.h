#pragma once
// Period processing: posting, closing, reverse posting and reverse closing. Each run is one
// transaction, applied whole or not at all; the caller moves gMonth only after a run that says so.
// Nothing here shows a message or reads the program's global state.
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
};

// --- posting --------------------------------------------------------------------------------------
enum class PostResult {
    Posted,         // "过帐完成！"
    NothingToPost,  // "当期无已审核未过帐数据，不能过帐！"
    NotContiguous,  // "本期凭证号码不连续，请核对！"
};
// Marks the audited, unposted vouchers dated in ctx.period of ctx.year as posted by ctx.userName
// and adds their lines to each line's account and every ancestor: the period's turnovers, the
// year-to-date turnovers and the balance pair, exactly as posting line by line would.
PostResult Post(engine::Database db, const PeriodContext& ctx);

// --- closing --------------------------------------------------------------------------------------
enum class CloseResult {
    Closed,         // "结帐完成！"; the new current period is ctx.period + 1
    LastPeriod,     // period 12: "当所有本年度凭证均已输入后，通过过帐操作即可自动产生年终帐务数据，不需要进行结帐操作！"
    UnpostedExist,  // "当期有未过帐凭证，不能结帐！"
};
// Copies period m's figures into period m + 1 and moves Status.Month to m + 1.
CloseResult Close(engine::Database db, const PeriodContext& ctx);

// --- reverse posting ----------------------------------------------------------------------------
enum class UnpostResult {
    Unposted,         // "反过帐完成！"
    NotAdministrator, // "只有系统管理人员才能使用本功能！" (information)
    NothingPosted,    // "当期无已过帐数据，不能反过帐！"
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
};
// Moves Status.Month back to m − 1.
UncloseResult Unclose(engine::Database db, const PeriodContext& ctx);

// The texts of the results, beside them.
QString MessageOf(PostResult r);
QString MessageOf(CloseResult r);
QString MessageOf(UnpostResult r);
QString MessageOf(UncloseResult r);

}  // namespace vouchers
