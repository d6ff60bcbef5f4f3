/*
 * Turns the texts stored in the Status table into an AccountSet plus the first fault found.
 * ReadAccountSet counts the rows and fetches the fields, AccountSetOf judges them without touching
 * the database, and MessageOf words the fault. A year or period that fails its check comes back as
 * 0, whatever the fault says.
 */
#include "app/AccountSet.h"

#include "app/Cinformation.h"

#include <optional>

namespace {

// Space and the codes 9 to 13; a full-width space is not trimmed.
bool isAsciiBlank(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Digits only once trimmed, at most `width` of them: the form our own writers store.
std::optional<int> digits(const QString& text, int width) {
    // " 03 " gives 3, while "+3", "3.0" and an empty text give nothing. The width also keeps toInt
    // far from overflow.
    const QString t = TrimmedAsciiBlanks(text);
    if (t.isEmpty() || t.size() > width)
        return std::nullopt;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toInt();
}

}  // namespace

QString TrimmedAsciiBlanks(const QString& text) {
    qsizetype from = 0, to = text.size();
    while (from < to && isAsciiBlank(text[from]))
        ++from;
    while (to > from && isAsciiBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

AccountSetRead AccountSetOf(const QString& year, const QString& period, const QString& firstPeriod, bool enabled,
                            const QString& company, int statusRows) {
    AccountSetRead read;
    if (statusRows == 0) {
        read.fault = AccountSetFault::NoStatusRow;
        return read;
    }
    const std::optional<int> y = digits(year, 4);
    const std::optional<int> m = digits(period, 2);
    const std::optional<int> first = digits(firstPeriod, 2);
    read.set.enabled = enabled;
    read.set.company = company;
    read.set.year = y && *y >= kFirstYear && *y <= kLastYear ? *y : 0;
    read.set.period = m && IsOpenPeriod(*m) ? *m : 0;
    read.set.firstPeriod = first && IsOpenPeriod(*first) ? *first : 0;
    // The order decides which fault is named. A set not yet enabled passes even with zeros, since
    // its start may still be missing; an enabled one with period 2 and first period 5 gives
    // PeriodBeforeFirst.
    if (statusRows > 1)
        read.fault = AccountSetFault::SeveralStatusRows;
    else if (!enabled)
        read.fault = AccountSetFault::None;
    else if (read.set.year == 0)
        read.fault = AccountSetFault::BadYear;
    else if (read.set.period == 0)
        read.fault = AccountSetFault::BadPeriod;
    else if (read.set.firstPeriod == 0)
        read.fault = AccountSetFault::BadFirstPeriod;
    else if (read.set.period < read.set.firstPeriod)
        read.fault = AccountSetFault::PeriodBeforeFirst;
    return read;
}

AccountSetRead ReadAccountSet(engine::Database db) {
    int rows = 0;
    {
        auto rs = db.openRecordset(QStringLiteral("select count(*) as n from Status"));
        rows = int(rs.value(QStringLiteral("n")).toLongLong());
    }
    // Leaves before Cinformation is built, so that class is not asked to read from an empty table.
    if (rows == 0)
        return AccountSetOf({}, {}, {}, false, {}, 0);
    Cinformation status(db);
    return AccountSetOf(status.Year(), status.Month(), status.StartMonth(), status.IniInfo(), status.Company(), rows);
}

QString MessageOf(AccountSetFault fault) {
    switch (fault) {
    case AccountSetFault::None: return {};
    case AccountSetFault::NoStatusRow: return QStringLiteral("帐套状态表(Status)中没有记录。");
    case AccountSetFault::SeveralStatusRows: return QStringLiteral("帐套状态表(Status)中有多条记录。");
    case AccountSetFault::BadYear: return QStringLiteral("帐套的会计年度不在%1至%2之间。").arg(kFirstYear).arg(kLastYear);
    case AccountSetFault::BadPeriod: return QStringLiteral("帐套的当前会计期间不在1至12之间。");
    case AccountSetFault::BadFirstPeriod: return QStringLiteral("帐套的启用会计期间不在1至12之间。");
    case AccountSetFault::PeriodBeforeFirst: return QStringLiteral("帐套的当前会计期间早于启用会计期间。");
    }
    // Reached only by a value outside the enumeration; with no default label, compilers can warn
    // about a fault that lacks its text.
    return {};
}
