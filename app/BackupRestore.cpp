#include "app/BackupRestore.h"

#include "app/LedgerFile.h"
#include "platform/engine/Engine.h"
#include "platform/forms/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace BackupRestore {

namespace {
// As the engine makes new books: the owner's alone, for reading and writing.
constexpr QFileDevice::Permissions kBooksPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}  // namespace

QString FolderError(const QString& folder) {
    // A relative path would depend on the working folder of the process.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return QStringLiteral("找不到文件夹“%1”。").arg(folder);
    return QString();
}

QString FileInFolder(const QString& folder, const QString& dbName) {
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QFileInfo(dbName).fileName();
}

engine::FileCheck CheckLedgerFile(const QString& path, const QString& databasePassword) {
    return engine::checkLedgerFile(path, databasePassword, LedgerFile::Shape());
}

bool IsLedgerFile(const QString& path, const QString& databasePassword) {
    return CheckLedgerFile(path, databasePassword).ok();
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

namespace {

Result resultOf(const forms::CopyResult& copied) {
    switch (copied.status) {
    case forms::CopyStatus::Copied: return {Status::Copied, QString()};
    case forms::CopyStatus::Cancelled: return {Status::Cancelled, QString()};
    case forms::CopyStatus::Failed: break;
    }
    return {Status::Failed, copied.error};
}

forms::CopyCheck ledgerCheck(const QString& databasePassword) {
    return [databasePassword](const QString& path) {
        const engine::FileCheck check = CheckLedgerFile(path, databasePassword);
        if (check.ok())
            return QString();
        return check.detail.isEmpty() ? QStringLiteral("该文件不是帐套数据库。") : check.detail;
    };
}

// Why `source` cannot be copied to `target`, or the answer Declined; nothing when it may go on.
std::optional<Result> refusal(const QString& source, const QString& target, const AskReplace& askReplace) {
    if (!QFileInfo(source).isFile())
        return Result{Status::Failed, QStringLiteral("找不到文件“%1”。").arg(source)};
    if (forms::sameFile(source, target))
        return Result{Status::Failed, QStringLiteral("源文件和目标文件是同一个文件。")};
    if (QFileInfo::exists(target) && !(askReplace && askReplace()))
        return Result{Status::Declined, QString()};
    return std::nullopt;
}

// The content of the copy for `target`, made page by page through `db`.
forms::FileFiller pagesOf(const engine::Database& db, const QString& target, const forms::CopyProgress& progress) {
    return [db, target, progress](const QString& path) -> forms::CopyResult {
        try {
            if (!engine::backupDatabase(db, path, progress))
                return {forms::CopyStatus::Cancelled, QString()};
            return {forms::CopyStatus::Copied, QString()};
        } catch (const NumberedError& e) {
            // The user knows the copy by its name, not by the temporary one it is made under.
            return {forms::CopyStatus::Failed, QString(e.description()).replace(path, target)};
        }
    };
}

}  // namespace

Result Restore(const QString& source, const QString& books, const AskReplace& askReplace,
               const forms::CopyProgress& progress, const QString& databasePassword) {
    if (const std::optional<Result> refused = refusal(source, books, askReplace))
        return *refused;
    // Books reached through a link are replaced where they are: every path to them, and their
    // lock, then meets the restored file, and no second set of books splits off.
    const QString real = QFileInfo(books).canonicalFilePath();
    const QString target = real.isEmpty() ? books : real;
    forms::SingleInstance* holder = forms::SingleInstance::holderOf(target);
    forms::Replacing replacing;
    replacing.permissions = kBooksPermissions;
    replacing.keepLock = holder != nullptr;
    forms::CopyResult copied =
        forms::copyFileAtomically(source, target, progress, ledgerCheck(databasePassword), replacing);
    if (copied.ok() && holder)
        holder->takeOver(std::move(copied.lock));
    return resultOf(copied);
}

Result Backup(const QString& books, const QString& target, const QString& databasePassword,
              const engine::Database& open, const AskReplace& askReplace,
              const forms::CopyProgress& progress) {
    const bool held = open.isOpen() && forms::sameFile(open.name(), books);
    // Known before the question, so that nobody answers it in vain.
    if (held && open.inTransaction())
        return {Status::Failed, QStringLiteral("帐套数据正在修改，请在修改完成后再备份。")};
    if (const std::optional<Result> refused = refusal(books, target, askReplace))
        return *refused;
    const forms::CopyCheck check = ledgerCheck(databasePassword);
    const QFileDevice::Permissions permissions = forms::modeOf(books);
    if (held)
        return resultOf(forms::writeFileAtomically(target, pagesOf(open, target, progress), permissions, check));
    // With no journal, the file on disk is the last commit.
    if (!QFileInfo::exists(books + QStringLiteral("-journal")))
        return resultOf(forms::copyFileAtomically(books, target, progress, check));
    try {
        engine::Database own = engine::DBEngine::defaultWorkspace().openDatabase(
            books, true, false, QStringLiteral(";PWD=") + databasePassword);
        const Result result =
            resultOf(forms::writeFileAtomically(target, pagesOf(own, target, progress), permissions, check));
        own.close();
        return result;
    } catch (const NumberedError& e) {
        return {Status::Failed, e.description()};
    }
}

}  // namespace BackupRestore
