#pragma once
// The arithmetic of posting, closing and the reversals on one account's figures of a period.
#include "accounts/PeriodFigures.h"

#include <QString>
#include <QStringList>
#include <span>

namespace vouchers {

// One posted line (or the sum of several) added to an account's figures of its period: both
// turnovers and both year-to-date columns grow, and the balance is held on one side only, a debit
// balance when the net is zero or more, a credit balance otherwise. Because the balance is kept as
// a signed sum, adding lines one by one or their sums at once gives the same figures.
PeriodFigures Posted(const PeriodFigures& before, Money debit, Money credit);

// The figures closing carries from a period into the next (as indexes of PeriodColumns): both
// year-to-date columns and the balance pair. The next period's turnover starts at zero.
inline constexpr int kTurnoverFigures[] = {0, 1};
inline constexpr int kCarriedFigures[] = {2, 3, 4, 5};
// The figures a period starts from after `closed`, the period before it, was closed: what closing
// carries, and no turnover. Reverse posting puts a period back to this; reverse closing clears
// what closing carried.
PeriodFigures CarriedForward(const PeriodFigures& closed);

// The codes a line of `lineCode` adds to: every leading part of the trimmed code, longest last
// ("1010101" gives "1", "10", ..., "1010101"); those that are accounts are the line's account and
// its ancestors.
QStringList LeadingCodes(const QString& lineCode);

}  // namespace vouchers
