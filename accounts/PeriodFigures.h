#pragma once
// The six figures of one account for one period, and their columns in kmmx.
#include "platform/engine/Engine.h"

#include <QString>
#include <QStringList>

// Periods 0 (the opening of the year) to 12.
constexpr int kFirstPeriod = 0;
constexpr int kLastPeriod = 12;
bool IsPeriod(int period);

struct PeriodFigures {
    Money jffs;  // debit turnover of the period
    Money dffs;  // credit turnover of the period
    Money jflj;  // debit turnover of the year up to the period's end
    Money dflj;  // credit turnover of the year up to the period's end
    Money jfye;  // debit balance at the period's end
    Money dfye;  // credit balance at the period's end

    // The figure of the column PeriodColumns(period)[column], 0..5.
    Money& operator[](int column);
    Money operator[](int column) const;

    friend bool operator==(const PeriodFigures&, const PeriodFigures&) = default;
    PeriodFigures& operator+=(const PeriodFigures& other);
};

// "M05_Jffs", ... "M05_Dfye" in the order of the struct. Raises NumberedError(Overflow)
// for a period outside 0..12, so that no statement is ever built on a column that does not exist.
QStringList PeriodColumns(int period);
// The 78 figure columns of every period, 00 to 12, each period's in the order of PeriodColumns.
QStringList YearColumns();

// The figures of `period` of the account `code`; all zero when there is no such account.
PeriodFigures ReadPeriodFigures(engine::Database db, const QString& code, int period);
// The figures of `period` on the current row of a record set over kmmx.
PeriodFigures ReadPeriodFigures(const engine::Recordset& rs, int period);
// Stores the six figures of `period` for the account `code`; false when there is no such account.
bool WritePeriodFigures(engine::Database db, const QString& code, int period, const PeriodFigures& figures);
