/*
 * Reading and running are separate steps: a script becomes a list of statements before
 * RunSqlScripts opens its transaction, so an unreadable file fails before that script touches the
 * books.
 */
#include "app/SqlScripts.h"

#include "platform/engine/SqlText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

SqlScript ReadSqlScript(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw NumberedError(engine_error::IoError, QStringLiteral("ReadSqlScript"),
                            QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(f.readAll());
    // Decoding does not stop at malformed bytes but substitutes replacement characters; without
    // this check, altered text would be run as SQL.
    if (utf8.hasError())
        throw NumberedError(engine_error::IoError, QStringLiteral("ReadSqlScript"),
                            QStringLiteral("%1 is not UTF-8 text").arg(path));
    return {path, engine::sqltext::splitScript(text)};
}

void RunSqlScripts(engine::Database db, const QList<SqlScript>& scripts) {
    engine::Transaction transaction(db);
    for (const SqlScript& script : scripts) {
        for (int i = 0; i < script.statements.size(); ++i) {
            try {
                db.execute(script.statements[i]);
            } catch (const NumberedError& e) {
                // Number and source stay as raised, so callers can still tell errors apart; i = 2
                // is reported as "statement 3".
                throw NumberedError(e.number(), e.source(),
                                    QStringLiteral("%1, statement %2: %3")
                                        .arg(QFileInfo(script.name).fileName())
                                        .arg(i + 1)
                                        .arg(e.description()));
            }
        }
    }
    // An exception above skips this line, leaving the transaction to go out of scope uncommitted.
    transaction.commit();
}
