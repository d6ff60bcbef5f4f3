/*
 * Empties both voucher tables, zeroes the figures of every account and resets the status record,
 * all in one transaction that starts only after the role is accepted.
 */
#include "accounts/Initialisation.h"

#include "accounts/PeriodFigures.h"
#include "app/Cinformation.h"
#include "users/Rights.h"

namespace Initialisation {

QString Message(Verdict verdict) {
    return verdict == Verdict::Refused ? Rights::kInitialiseRefused : kDoneMessage;
}

Verdict InitialiseAccountSet(engine::Database db, const QString& role) {
    if (!Rights::CanInitialise(role))
        return Verdict::Refused;

    QStringList zeroes;
    for (const QString& column : YearColumns())
        zeroes << column + QStringLiteral(" = 0");

    engine::Transaction transaction(db);
    db.execute(QStringLiteral("delete from pzmx"));
    db.execute(QStringLiteral("delete from jzpz"));
    // Without a where clause this one update reaches every account, detail and summary alike.
    db.execute(QStringLiteral("update kmmx set ") + zeroes.join(QStringLiteral(", ")));
    {
        Cinformation status(db);
        // Clearing the flag lets OpeningBalances::SaveGrid store again.
        status.setIniInfo(false);
        status.setCompany(kDefaultCompany);
        status.setYear(QString());
        status.setMonth(QString());
        status.setStartMonth(QString());
        status.Save();
    }
    transaction.commit();
    return Verdict::Done;
}

}  // namespace Initialisation
