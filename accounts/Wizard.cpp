/*
 * Stores the unit, year and first period of a new account set and later enables it. StoreStart
 * checks its input first and then, inside the transaction that writes, whether figures already
 * stand in the way; EnableAccountSet weighs the opening in the same manner. Both change the status
 * through Cinformation, and a refusal returns before anything is saved or committed.
 */
#include "accounts/Wizard.h"

#include "accounts/OpeningBalances.h"
#include "accounts/PeriodFigures.h"
#include "app/Cinformation.h"
#include "app/modFunction.h"

namespace Wizard {

QString Message(StartVerdict verdict) {
    switch (verdict) {
    case StartVerdict::NoCompany:
        return kNoCompany;
    case StartVerdict::BadYearOrPeriod:
        return kBadYearOrPeriod;
    case StartVerdict::FiguresStored:
        return kFiguresStored;
    case StartVerdict::Stored:
        break;
    }
    return QString();
}

std::optional<int> WholeNumber(const QString& text) {
    const QString t = text.trimmed();
    // Nine digits at most keep the result within an int: 999999999 fits, a number of ten digits
    // may not.
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toInt();
}

StartVerdict CheckStart(const QString& company, int year, int firstPeriod) {
    if (FieldText(company).trimmed().isEmpty())
        return StartVerdict::NoCompany;
    if (year < kFirstYear || year > kLastYear || firstPeriod < kFirstMonth || firstPeriod > kLastMonth)
        return StartVerdict::BadYearOrPeriod;
    return StartVerdict::Stored;
}

StartResult StoreStart(engine::Database db, const QString& company, int year, int firstPeriod) {
    const StartVerdict verdict = CheckStart(company, year, firstPeriod);
    if (verdict != StartVerdict::Stored)
        return {verdict, {}};

    engine::Transaction transaction(db);
    Cinformation status(db);
    // A status without a year or first period names no columns that figures could sit in.
    const auto storedYear = WholeNumber(status.Year());
    const auto storedStart = WholeNumber(status.StartMonth());
    // With 2023 and 1 stored, asking for 2024 and 1 is a move and needs books without figures;
    // asking for 2023 and 1 again is none, so the unit name can still be changed.
    const bool moves = (storedYear && *storedYear != year) || (storedStart && *storedStart != firstPeriod);
    if (moves && HasStoredFigures(db))
        return {StartVerdict::FiguresStored, {}};

    status.setIniInfo(false);
    status.setCompany(FieldText(company));
    status.setYear(QString::number(year));
    status.setMonth(QString::number(firstPeriod));
    status.setStartMonth(QString::number(firstPeriod));
    status.Save();
    // Read back before the commit, so that a failed read leaves the old status in place.
    const AccountSet stored = ReadAccountSet(db).set;
    transaction.commit();
    return {StartVerdict::Stored, stored};
}

QString Message(EnableVerdict verdict) { return verdict == EnableVerdict::Unbalanced ? kUnbalanced : QString(); }

bool OpeningBalanced(engine::Database db) {
    const int firstPeriod = ReadAccountSet(db).set.firstPeriod;
    if (!IsOpenPeriod(firstPeriod))
        return true;
    using namespace OpeningBalances;
    const Figures totals = TrialBalanceTotals(LoadRows(db, firstPeriod));
    // Just the opening pair is compared; differing year-to-date totals do not stop the enabling.
    return totals[OpeningDebit] == totals[OpeningCredit];
}

EnableVerdict EnableAccountSet(engine::Database db) {
    engine::Transaction transaction(db);
    if (!OpeningBalanced(db))
        return EnableVerdict::Unbalanced;
    Cinformation status(db);
    status.setIniInfo(true);
    status.Save();
    transaction.commit();
    return EnableVerdict::Enabled;
}

bool HasStoredFigures(engine::Database db) {
    QStringList nonZero;
    // One condition per column, joined by "or", so a single account with a single figure is
    // enough. A Null column does not satisfy "<> 0" and counts as no figure.
    for (const QString& column : YearColumns())
        nonZero << column + QStringLiteral(" <> 0");
    auto rs = db.openRecordset(QStringLiteral("select km_id from kmmx where ") + nonZero.join(QStringLiteral(" or ")));
    return !rs.eof();
}

}  // namespace Wizard
