#pragma once
// The voucher journal as its print preview draws it, built from its typed rows: the columns of the
// journal's grid (column 0, the mark, is never printed) with their least widths on paper.
#include "app/ReportSheet.h"
#include "vouchers/Journal.h"

#include <vector>

namespace vouchers {

// No subtitle. Date, maker, auditor, poster, number, summary, account code, account name, debit, credit.
ReportSheet JournalSheet(const QString& title, std::vector<JournalRow> rows);

}  // namespace vouchers
