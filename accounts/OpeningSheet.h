#pragma once
// The opening balances as their print preview draws them, built from the typed rows of the
// opening-balance window: the figures it shows for the first period, or the trial balance.
#include "accounts/OpeningBalances.h"
#include "app/ReportSheet.h"

#include <vector>

namespace OpeningBalances {

inline const QString kOpeningTitle = QStringLiteral("期初余额");
inline const QString kTrialTitle = QStringLiteral("试算平衡表");

// Code, name and the figure pairs the window shows: the year-opening pair in the trial balance
// only, the year-to-date pair for a first period after January, the opening balance always. The
// trial balance lists the top-level accounts and their total row ("合计"). No subtitle.
ReportSheet OpeningSheet(std::vector<Row> rows, int firstPeriod, bool trialBalance);

}  // namespace OpeningBalances
