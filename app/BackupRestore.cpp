#include "app/BackupRestore.h"

#include "platform/engine/Engine.h"

#include <QDir>
#include <QFileInfo>

namespace BackupRestore {

const QStringList& LedgerTables() {
    static const QStringList tables = {
        QStringLiteral("User"), QStringLiteral("Status"), QStringLiteral("kmmx"),
        QStringLiteral("zyb"),  QStringLiteral("jzpz"),   QStringLiteral("pzmx"),
        QStringLiteral("zzcx"), QStringLiteral("mxzcx")};
    return tables;
}

QString FolderError(const QString& folder) {
    // A relative path would depend on the working folder of the process.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return QStringLiteral("Cannot find the folder \"%1\".").arg(folder);
    return QString();
}

QString FileInFolder(const QString& folder, const QString& dbName) {
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QFileInfo(dbName).fileName();
}

bool IsLedgerFile(const QString& path, const QString& databasePassword) {
    if (!QFileInfo(path).isFile())
        return false;
    try {
        engine::Database db = engine::DBEngine::defaultWorkspace().openDatabase(
            path, true, false, QStringLiteral(";PWD=") + databasePassword);
        bool complete = true;
        for (const QString& table : LedgerTables()) {
            try {
                // The names are our own constants; no outside text reaches the statement.
                engine::Recordset rs =
                    db.openRecordset(QStringLiteral("select * from %1 where 1=0").arg(table));
                rs.close();
            } catch (const NumberedError&) {
                complete = false;
                break;
            }
        }
        db.close();
        return complete;
    } catch (const NumberedError&) {
        return false;
    }
}

bool IsInUse(const QString& path, const QString& databasePassword) {
    try {
        engine::Database db = engine::DBEngine::defaultWorkspace().openDatabase(
            path, true, false, QStringLiteral(";PWD=") + databasePassword);
        db.close();
        return false;
    } catch (const NumberedError& e) {
        return e.number() == engine_error::FileInUse;
    }
}

Result CopyWithReplace(const QString& source, const QString& target, const AskReplace& askReplace,
                       const forms::CopyProgress& progress) {
    if (!QFileInfo(source).isFile())
        return {Status::Failed, QStringLiteral("Cannot find the file \"%1\".").arg(source)};
    const QFileInfo existing(target);
    if (existing.exists() && existing.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return {Status::Failed, QStringLiteral("The source and the target are the same file.")};
    if (existing.exists() && !(askReplace && askReplace()))
        return {Status::Declined, QString()};
    const forms::CopyResult copied = forms::copyFileAtomically(source, target, progress);
    switch (copied.status) {
    case forms::CopyStatus::Copied: return {Status::Copied, QString()};
    case forms::CopyStatus::Cancelled: return {Status::Cancelled, QString()};
    case forms::CopyStatus::Failed: break;
    }
    return {Status::Failed, copied.error};
}

}  // namespace BackupRestore
