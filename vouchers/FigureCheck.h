#pragma once
// The figures of kmmx are derived data: the openings typed on the detail accounts, the posted
// vouchers and the open period decide every one of them. This derives them again with the
// program's own arithmetic (the opening store's sums and year opening, posting's rule, the carry
// of closing) and names the first stored figure that differs, so that the check of a books file
// never takes figures the program would not have written.
//
// What the program's runs leave, period by period, for an account set whose first period is sm
// and whose open period is M:
//  - period 00: the year-opening balance pair, nothing else;
//  - periods before sm - 1: nothing; period sm - 1 (sm > 1): the opening's year-to-date and
//    balance pairs, as the opening store wrote them there;
//  - period sm starts from the opening, every later period up to M from what closing carried out
//    of the period before; each then takes the sum of its posted lines by posting's rule;
//  - periods after M: nothing (reverse closing clears what closing carried).
// Reverse posting puts a period back where it started, so it needs no rule of its own. A detail
// account's opening is what its first period holds less that period's posted turnover, with no
// year-to-date before January. A set not yet enabled holds the opening of its stored first period,
// or nothing when it has none.
#include "accounts/PeriodFigures.h"
#include "platform/engine/Files.h"

#include <QString>
#include <array>
#include <vector>

namespace vouchers {

using YearFigures = std::array<PeriodFigures, kLastPeriod + 1>;  // periods 00 to 12

struct StoredAccount {
    QString code;  // as stored
    bool detail = true;
    YearFigures figures{};
};

// The sum of the posted lines of one period on one line code.
struct PostedSum {
    QString code;  // the lines' code, as stored
    int period = 0;
    Money debit, credit;
};

struct FigureSources {
    bool enabled = false;
    int firstPeriod = 0;  // 1..12; 0 when a set not yet enabled has none
    int openPeriod = 0;   // 1..12 while enabled
    std::vector<StoredAccount> accounts;  // the chart, in code order
    std::vector<PostedSum> posted;
};

// The figures every account of `sources` must hold, in the order of sources.accounts. Raises
// NumberedError(Overflow) when a figure would leave the money range (posting refuses such lines);
// `failedAt` then holds the code of the account being worked out, or nothing for the openings.
std::vector<YearFigures> ExpectedFigures(const FigureSources& sources, QString* failedAt = nullptr);

// The first stored figure that differs from what its sources give, by account in code order, then
// period (01 to 12, then the year opening 00), then column: "科目 102 第 02 期的 M02_Jfye（借方余额）为 616.6544，由期初余额和已记帐凭证
// 得出的应为 517.6544". Empty when every figure agrees.
QString FiguresFault(const FigureSources& sources);

// The rule of the whole-file check that reads the sources and the figures and calls FiguresFault.
engine::DerivedRule FiguresRule();

// Gives the whole-file check of app/LedgerFile this rule; the program and its tests call it once
// at start-up, before any books file is checked.
void RegisterFiguresRule();

}  // namespace vouchers
