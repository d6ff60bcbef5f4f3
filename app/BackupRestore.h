#pragma once
// Backup and restore of the ledger database file, without any window: the copy under the
// replace rule, the file names, and the check that a file is a ledger database of this program.
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/forms/FileCopy.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

namespace BackupRestore {

// Why the typed folder cannot be copied into or from (it must be the full path of an existing
// folder); empty when it can.
QString FolderError(const QString& folder);

// The database file's own name in `folder` ("samples.mdb"), with one separator between.
QString FileInFolder(const QString& folder, const QString& dbName);

// Whether `path` is an undamaged ledger database with the database password that the program can
// work with (LedgerFile::Shape(), money columns holding whole ten-thousandths). The whole file is
// read; nothing of it is written, locked for writing or made beside it.
engine::FileCheck CheckLedgerFile(const QString& path, const QString& databasePassword);
// The same check of the books the open connection `open` holds, read through it (its lock stays).
engine::FileCheck CheckLedgerFile(const engine::Database& open, const QString& databasePassword);
bool IsLedgerFile(const QString& path, const QString& databasePassword);
// What restore tells of a file that is no usable books: "所选文件不是有效的帐套数据文件！" and, on
// the next line, its first fault as CheckLedgerFile names it.
QString NotALedgerText(const QString& fault);

// True when some connection holds the database file open now.
bool IsInUse(const QString& path, const QString& databasePassword);

enum class Status { Copied, Declined, Cancelled, Failed };
struct Result {
    Result() = default;
    Result(Status status, QString error) : status(status), error(std::move(error)) {}

    Status status = Status::Failed;
    QString error;  // what failed, told in Chinese
    // Backup: the first value the books in use hold that the program never writes (the check's
    // ValueFault), told in Chinese, which their copy holds too; the copy is kept all the same.
    // Empty when there is none.
    QString warning;
    // Restore: where the bytes of damaged books were kept before anything was written into them
    // (engine::copyDatabaseInto), whether or not the restore finished. Empty when none were.
    QString kept;
};

// What backup tells instead of its completion when the copy holds `fault` (Result::warning).
QString BackupWarningText(const QString& fault);
// What backup tells when the books in use are damaged (Result::error): restore from an earlier
// backup, which keeps the damaged books, is the way back.
QString BooksDamagedText();
// What restore tells of the damaged books kept at `kept`, after a finished restore (`restored`) or
// one cancelled or failed.
QString KeptDamagedText(const QString& kept, bool restored);

// Asked before an existing target is replaced; false keeps it.
using AskReplace = std::function<bool()>;

// Both copies below are atomic: an existing target is replaced only when askReplace agrees, and
// the copy is checked with CheckLedgerFile and `databasePassword` before it takes the target's
// place. A declined, cancelled, refused or failed copy leaves the target as it was. Neither copies
// a file onto itself.

// Copies the backup `source` over the books `books`: checked as a copy beside them, then written
// into the books file itself (engine::copyDatabaseInto), so that every path to the books (a link, a
// mount) and the lock of the running program (forms::SingleInstance) meet the restored books.
// They keep the mode of the books they replace, with the owner's reading and writing added; books
// made anew are the owner's alone, as new books are. Books reached through a symbolic link are
// restored where the link leads; the link stays. Progress counts the bytes of both copies.
// Only a backup that passes the check is taken. Damaged books are kept whole beside them first
// (Result::kept); a finished restore leaves that file where it is, since it may be the only copy of
// what was entered after the backup, and the user is told its path. A restore that cannot keep
// them fails and leaves them untouched.
Result Restore(const QString& source, const QString& books, const AskReplace& askReplace,
               const forms::CopyProgress& progress, const QString& databasePassword);

// Copies the books `books` to the file `target` as the image of their last commit: from `open`,
// the connection that holds them, when there is one (refused while it has a change under way);
// else a plain copy when no journal lies beside them; else through a connection of its own, whose
// opening rolls back the change left unfinished.
// The copy is a plain copy of the books: a copy damaged on the way (SQLite's integrity check, the
// schema, the password, the status row) is refused and removed. Only a copy that is damaged or
// holds a value fault leads to the same check of the books themselves (through `open` when it holds
// them, or the connection of the copy): when they hold that very value fault, the copy is kept and
// the fault is Result::warning, since a copy is what such books need most (restore refuses it,
// naming the fault); when they are damaged themselves, the error is BooksDamagedText().
Result Backup(const QString& books, const QString& target, const QString& databasePassword,
              const engine::Database& open, const AskReplace& askReplace,
              const forms::CopyProgress& progress = {});

}  // namespace BackupRestore
