#pragma once
// Backup and restore of the ledger database file, without any window: the copy under the
// replace rule, the file names, and the check that a file is a ledger database of this program.
#include "platform/engine/Engine.h"
#include "platform/engine/Files.h"
#include "platform/forms/FileCopy.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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

// True when both paths lead to one existing file (links and other spellings of a path included).
bool SameFile(const QString& a, const QString& b);

// True when some connection holds the database file open now.
bool IsInUse(const QString& path, const QString& databasePassword);

enum class Status { Copied, Declined, Cancelled, Failed };
struct Result {
    Status status = Status::Failed;
    QString error;  // what failed, told in Chinese
};

// Asked before an existing target is replaced; false keeps it.
using AskReplace = std::function<bool()>;

// Copies `source` to the file `target` atomically; an existing target is replaced only when
// askReplace agrees. With `databasePassword`, the copy must pass CheckLedgerFile before it takes
// the target's place. A declined, cancelled, refused or failed copy leaves the target as it was.
Result CopyWithReplace(const QString& source, const QString& target, const AskReplace& askReplace,
                       const forms::CopyProgress& progress = {},
                       const std::optional<QString>& databasePassword = std::nullopt);

// Copies the books `books` to the file `target` under the rules of CopyWithReplace, as the image
// of their last commit: from `open`, the connection that holds them, when there is one (refused
// while it has a change under way); else a plain copy when no journal lies beside them; else
// through a connection of its own, whose opening rolls back the change left unfinished. The copy
// must pass CheckLedgerFile with `databasePassword` before it takes the target's place.
Result Backup(const QString& books, const QString& target, const QString& databasePassword,
              const engine::Database& open, const AskReplace& askReplace,
              const forms::CopyProgress& progress = {});

}  // namespace BackupRestore
