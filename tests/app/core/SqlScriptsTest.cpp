// The load of a new ledger database from data/schema.sql and data/content.sql: a failing disk at
// any of its writes, or at its commit, leaves the new file byte for byte as it was.
#include "app/SqlScripts.h"
#include "platform/engine/FailureInjection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace engine;

namespace {

QString dataFile(const char* name) {
    return QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../../../data/") + QLatin1String(name));
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(SqlScripts, AFailureAtAnyWriteOrAtTheCommitLeavesTheNewFileAsItWas) {
    const QList<SqlScript> scripts = {ReadSqlScript(dataFile("schema.sql")), ReadSqlScript(dataFile("content.sql"))};
    const QString password = QStringLiteral("口令");
    // With a small page cache, pages reach the file before the commit and the rollback has to
    // take them back.
    for (const int cachePages : {0, 10}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.mdb"));
        createDatabase(path, password).close();
        const QByteArray before = bytesOf(path);
        ASSERT_FALSE(before.isEmpty());
        const auto load = [&](const QString& file) {
            Database db = DBEngine::defaultWorkspace().openDatabase(file, true, false, QStringLiteral(";PWD=") + password);
            if (cachePages > 0)
                db.execute(QStringLiteral("pragma cache_size = %1").arg(cachePages));
            RunSqlScripts(db, scripts);
        };  // the connection closes on the way out

        FailurePlan plan;
        const QString counted = dir.filePath(QStringLiteral("counted.mdb"));
        ASSERT_TRUE(QFile::copy(path, counted));
        load(counted);
        const int writes = plan.writesSeen();
        EXPECT_EQ(writes, scripts[0].statements.size() + scripts[1].statements.size());
        ASSERT_NE(bytesOf(counted), before);

        for (int n = 1; n <= writes + 1; ++n) {
            const bool commit = n > writes;
            if (commit)
                plan.failCommit();
            else
                plan.failWrite(n);
            qint64 error = 0;
            try {
                load(path);
            } catch (const NumberedError& e) {
                error = e.number();
                EXPECT_TRUE(e.description().contains(QStringLiteral("Injected failure"))) << qPrintable(e.description());
            }
            const std::string what = (commit ? std::string("commit") : "write " + std::to_string(n)) + ", cache " +
                                     std::to_string(cachePages);
            EXPECT_EQ(error, engine_error::IoError) << what;
            EXPECT_TRUE(plan.fired()) << what;
            EXPECT_EQ(bytesOf(path), before) << what;
        }
    }
}
