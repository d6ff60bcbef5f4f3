#pragma once
// Backup and restore of the ledger database file, without any window: the copy under the
// replace rule, the file names, and the check that a file is a ledger database of this program.
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/forms/FileCopy.h"

#include <QString>
#include <QStringList>
#include <functional>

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
bool IsLedgerFile(const QString& path, const QString& databasePassword);

// True when some connection holds the database file open now.
bool IsInUse(const QString& path, const QString& databasePassword);

enum class Status { Copied, Declined, Cancelled, Failed };
struct Result {
    Status status = Status::Failed;
    QString error;  // what failed, told in Chinese
};

// Asked before an existing target is replaced; false keeps it.
using AskReplace = std::function<bool()>;

// Both copies below are atomic: an existing target is replaced only when askReplace agrees, and
// the copy must pass CheckLedgerFile with `databasePassword` before it takes the target's place. A
// declined, cancelled, refused or failed copy leaves the target as it was. Neither copies a file
// onto itself.

// Copies the backup `source` over the books `books`. The restored books are readable and writable by
// their owner only, as new books are made, whatever the mode of the file they replace. When this
// process holds the books' lock (forms::SingleInstance), the restored file is locked for it from
// the moment it takes the books' name, and the replaced file's lock is given up.
// Books reached through a symbolic link are restored where the link leads; the link stays.
Result Restore(const QString& source, const QString& books, const AskReplace& askReplace,
               const forms::CopyProgress& progress, const QString& databasePassword);

// Copies the books `books` to the file `target` as the image of their last commit: from `open`,
// the connection that holds them, when there is one (refused while it has a change under way);
// else a plain copy when no journal lies beside them; else through a connection of its own, whose
// opening rolls back the change left unfinished.
Result Backup(const QString& books, const QString& target, const QString& databasePassword,
              const engine::Database& open, const AskReplace& askReplace,
              const forms::CopyProgress& progress = {});

}  // namespace BackupRestore
