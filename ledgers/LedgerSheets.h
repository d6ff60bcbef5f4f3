#pragma once
// The two ledgers as their print previews draw them, built from their typed rows: the columns of
// the result windows' grids (column 0, the row number, is never printed) with their least widths
// on paper.
#include "app/ReportSheet.h"
#include "ledgers/Ledgers.h"

#include <vector>

namespace ledgers {

// Code, name, summary, debit, credit, direction, balance.
ReportSheet GeneralLedgerSheet(const QString& title, std::vector<GeneralLedgerRow> rows);
// Date, voucher number, summary, debit, credit, direction, balance.
ReportSheet DetailLedgerSheet(const QString& title, std::vector<DetailLedgerRow> rows);

}  // namespace ledgers
