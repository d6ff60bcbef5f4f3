#include "app/BackupRestore.h"

#include "app/LedgerFile.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <optional>

namespace BackupRestore {

namespace {
// The owner's reading and writing: all that new books get, as the engine makes them, and what
// restored books always keep.
constexpr QFileDevice::Permissions kOwnersAccess = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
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

engine::FileCheck CheckLedgerFile(const engine::Database& open, const QString& databasePassword) {
    return engine::checkLedgerFile(open, databasePassword, LedgerFile::Shape());
}

QString NotALedgerText(const QString& fault) {
    const QString text = QStringLiteral("所选文件不是有效的帐套数据文件！");
    return fault.isEmpty() ? text : text + QLatin1Char('\n') + fault;
}

QString BackupWarningText(const QString& fault) {
    return QStringLiteral("备份完成，请妥善保存备份数据！\n但帐套中有程序不会写入的数据：%1。"
                          "用这个备份恢复帐套时，程序会拒绝它。")
        .arg(fault);
}

QString BooksDamagedText() {
    return QStringLiteral("正在使用的帐套文件已损坏，不能备份。请用“数据恢复”从以前的备份恢复帐套；"
                          "恢复前，程序会把损坏的帐套文件原样另存在它的旁边。");
}

QString KeptDamagedText(const QString& kept, bool restored) {
    if (restored)
        return QStringLiteral("原来的帐套文件已损坏，恢复前已把它原样另存为：\n%1\n"
                              "其中可能还有备份之后录入的数据，可以用数据修复工具找回；不再需要时，可以自行删除。")
            .arg(kept);
    return QStringLiteral("帐套没有恢复。帐套文件已损坏，恢复前已把它原样另存为：\n%1\n其中的数据可以用数据修复工具找回。")
        .arg(kept);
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

// Takes only a file that passes CheckLedgerFile.
forms::CopyCheck ledgerCheck(const QString& databasePassword) {
    return [databasePassword](const QString& path) {
        const engine::FileCheck check = CheckLedgerFile(path, databasePassword);
        if (check.ok())
            return QString();
        return check.detail.isEmpty() ? QStringLiteral("该文件不是帐套数据库。") : check.detail;
    };
}

// What the check of a backup's copy found beyond its own faults.
struct BooksFound {
    QString valueFault;         // the books' own, which the copy holds too
    bool booksDamaged = false;  // the fault lies in the books in use
};

// Takes a copy of the books that passes CheckLedgerFile. Only a copy that is damaged or holds a
// value fault is judged by the books themselves, read by `checkBooks`: the same value fault in the
// books is taken (and goes to found->valueFault), damaged books are told as such, and anything else
// was damaged on the way.
forms::CopyCheck backupCheck(const QString& databasePassword, const std::function<engine::FileCheck()>& checkBooks,
                             BooksFound* found) {
    return [databasePassword, checkBooks, found](const QString& path) {
        const engine::FileCheck copy = CheckLedgerFile(path, databasePassword);
        if (copy.ok())
            return QString();
        const QString refused = copy.detail.isEmpty() ? QStringLiteral("该文件不是帐套数据库。") : copy.detail;
        if (copy.verdict != engine::FileVerdict::ValueFault && copy.verdict != engine::FileVerdict::Damaged)
            return refused;
        const engine::FileCheck books = checkBooks();
        if (books.verdict == engine::FileVerdict::Damaged) {
            found->booksDamaged = true;
            return refused;
        }
        if (copy.verdict != engine::FileVerdict::ValueFault)
            return refused;
        if (books.verdict == engine::FileVerdict::ValueFault && books.detail == copy.detail) {
            found->valueFault = books.detail;
            return QString();
        }
        return QStringLiteral("副本在复制中已损坏（%1），帐套本身没有这个问题。请重新备份。").arg(copy.detail);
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

// Writes the checked copy into the books `books` where they are; their mode stays, with the
// owner's reading and writing added (the books must be the owner's to write). Damaged books are
// kept first, at `kept`.
forms::CopyResult writtenInto(const QString& copy, const QString& books, const forms::CopyProgress& progress,
                              QString* kept) {
    const QFileDevice::Permissions mode = forms::modeOf(books);
    const bool widened = (mode & kOwnersAccess) != kOwnersAccess;
    if (widened) {
        QFile file(books);
        if (!file.setPermissions(mode | kOwnersAccess)) {
            const int error = errno;
            return {forms::CopyStatus::Failed, QStringLiteral("帐套文件“%1”的权限不能修改：%2")
                                                   .arg(books, engine::fileErrorText(file, error))};
        }
    }
    forms::CopyResult written{forms::CopyStatus::Copied, QString()};
    try {
        if (!engine::copyDatabaseInto(copy, books, progress, kept))
            written = {forms::CopyStatus::Cancelled, QString()};
    } catch (const NumberedError& e) {
        written = {forms::CopyStatus::Failed, e.description()};
    }
    if (!written.ok() && widened)
        QFile::setPermissions(books, mode);
    return written;
}

}  // namespace

Result Restore(const QString& source, const QString& books, const AskReplace& askReplace,
               const forms::CopyProgress& progress, const QString& databasePassword) {
    if (const std::optional<Result> refused = refusal(source, books, askReplace))
        return *refused;
    // Books reached through a symbolic link are restored where they are; the link stays.
    const QString real = QFileInfo(books).canonicalFilePath();
    const QString target = real.isEmpty() ? books : real;
    const forms::CopyCheck check = ledgerCheck(databasePassword);
    // No other path can lead to books not there yet.
    if (!QFileInfo::exists(target)) {
        forms::Replacing replacing;
        replacing.permissions = kOwnersAccess;
        return resultOf(forms::copyFileAtomically(source, target, progress, check, replacing));
    }
    // The copy is checked where nobody else can change it, then written into the books file
    // itself rather than renamed over it: every link or mount that leads to the books, and the
    // lock of the running program, then meets the restored books, and no second set splits off.
    // Progress counts the bytes of both copies.
    qint64 size = 0;
    const forms::CopyProgress copying = [&](qint64 done, qint64 total) {
        size = total;
        return !progress || progress(done, 2 * total);
    };
    const forms::CopyProgress writing = [&](qint64 done, qint64 total) {
        return !progress || progress(size + done, size + total);
    };
    QString kept;
    Result result = resultOf(forms::copyFileThrough(source, target, copying, check, [&](const QString& copy) {
        return writtenInto(copy, target, writing, &kept);
    }));
    result.kept = kept;
    return result;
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
    BooksFound found;
    const auto checkedBy = [&](const std::function<engine::FileCheck()>& checkBooks) {
        return backupCheck(databasePassword, checkBooks, &found);
    };
    const QFileDevice::Permissions permissions = forms::modeOf(books);
    const auto told = [&found](Result result) {
        if (result.status == Status::Copied)
            result.warning = found.valueFault;
        else if (result.status == Status::Failed && found.booksDamaged)
            result.error = BooksDamagedText();
        return result;
    };
    // Books held open are read through their connection only, which keeps their lock.
    if (held)
        return told(resultOf(forms::writeFileAtomically(
            target, pagesOf(open, target, progress), permissions,
            checkedBy([&] { return CheckLedgerFile(open, databasePassword); }))));
    // With no journal, the file on disk is the last commit.
    if (!QFileInfo::exists(books + QStringLiteral("-journal")))
        return told(resultOf(forms::copyFileAtomically(
            books, target, progress, checkedBy([&] { return CheckLedgerFile(books, databasePassword); }))));
    try {
        engine::Database own = engine::DBEngine::defaultWorkspace().openDatabase(
            books, true, false, QStringLiteral(";PWD=") + databasePassword);
        const Result result = told(resultOf(forms::writeFileAtomically(
            target, pagesOf(own, target, progress), permissions,
            checkedBy([&] { return CheckLedgerFile(own, databasePassword); }))));
        own.close();
        return result;
    } catch (const NumberedError& e) {
        return {Status::Failed, e.description()};
    }
}

}  // namespace BackupRestore
