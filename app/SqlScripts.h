#pragma once
// SQL script files (the schema and the supplied content of the books): read and run.
#include "platform/engine/Engine.h"

#include <QString>
#include <QStringList>

struct SqlScript {
    QString name;            // the file it came from, for error texts
    QStringList statements;  // in the order written
};

// Reads a UTF-8 script file and splits it into statements. Raises NumberedError(IoError) when the
// file cannot be read or is not UTF-8.
SqlScript ReadSqlScript(const QString& path);
// Runs the scripts in order in one transaction: all of them or nothing. A failing statement
// raises its error with the file name and statement number in front of the description.
void RunSqlScripts(engine::Database db, const QList<SqlScript>& scripts);
