#pragma once
// The account set's status as one typed record: read from the Status row once, checked against
// its ranges, and handed on as numbers. Whoever reads Status to act on the books (the login, the
// wizard, the period runs, voucher save) reads it through here, so that a value out of range is
// refused where it is read instead of reaching a command.
#include "platform/engine/Engine.h"

#include <QString>

// The years an account set may have: the wizard offers no other, and a period's dates are bound as
// text of four-digit years.
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2100;

struct AccountSet {
    int year = 0;         // kFirstYear..kLastYear while enabled; 0 when none is stored
    int period = 0;       // the current open period, 1..12; 0 when none is stored
    int firstPeriod = 0;  // the first period of the set, 1..12; 0 when none is stored
    bool enabled = false;
    QString company;

    friend bool operator==(const AccountSet&, const AccountSet&) = default;
};

enum class AccountSetFault {
    None,
    NoStatusRow,        // the Status table holds no row
    SeveralStatusRows,  // more than one: which one holds the books' period is unknown
    BadYear,            // enabled, and the year is not kFirstYear..kLastYear
    BadPeriod,          // enabled, and the current period is not 1..12
    BadFirstPeriod,     // enabled, and the first period is not 1..12
    PeriodBeforeFirst,  // enabled, and the current period lies before the first one
};

struct AccountSetRead {
    AccountSetFault fault = AccountSetFault::None;
    AccountSet set;  // what could be read; to be acted on only when ok()
    bool ok() const { return fault == AccountSetFault::None; }
};

// The record from the Status fields as stored (texts as Cinformation reads them): digits, with
// ASCII blanks (space, tab, line breaks) around them ignored; any other character, another blank
// included, makes the field unreadable. A set that is not yet enabled is valid whatever its texts
// hold: the wizard writes them anew, and what parses is kept so that it can offer the stored year
// and first period again.
AccountSetRead AccountSetOf(const QString& year, const QString& period, const QString& firstPeriod, bool enabled,
                            const QString& company, int statusRows = 1);

// Reads and checks the one Status row of `db`. Raises NumberedError for an engine failure.
AccountSetRead ReadAccountSet(engine::Database db);

// `text` without the ASCII blanks at either end that AccountSetOf ignores.
QString TrimmedAsciiBlanks(const QString& text);

// A period number of the books, 1..12.
constexpr bool IsOpenPeriod(int period) { return period >= 1 && period <= 12; }

// Whether the books, as read, stand in `year` and `period`: another program may have moved them.
inline bool StandsAt(const AccountSetRead& read, int year, int period) {
    return read.ok() && read.set.year == year && read.set.period == period;
}

// Chinese: what is wrong with the stored status; empty for None.
QString MessageOf(AccountSetFault fault);
