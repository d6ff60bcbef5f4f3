/*
 * Loads the summary texts of zyb and stores a changed list by emptying the table and inserting
 * each text again.
 */
#include "accounts/Summaries.h"

#include "app/modFunction.h"

namespace Summaries {

QStringList LoadSummaries(engine::Database db) {
    QStringList summaries;
    auto rs = db.openRecordset(QStringLiteral("select zy_name from zyb"));
    for (; !rs.eof(); rs.moveNext())
        summaries << rs.text(QStringLiteral("zy_name"));
    return summaries;
}

void SaveSummaries(engine::Database db, const QStringList& summaries) {
    // Opened before the delete, so that the emptying and the inserts are kept or dropped together.
    engine::Transaction transaction(db);
    db.execute(QStringLiteral("delete from zyb"));
    for (const QString& summary : summaries)
        db.execute(QStringLiteral("insert into zyb (zy_name) values (?)"), {FieldText(summary)});
    transaction.commit();
}

}  // namespace Summaries
