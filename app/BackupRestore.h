#pragma once
// Backup and restore of the ledger database file, without any window: the copy under the
// replace rule, the file names, and the check that a file is a ledger database of this program.
#include "platform/forms/FileCopy.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace BackupRestore {

// The tables every ledger database holds.
const QStringList& LedgerTables();

// Why the typed folder cannot be copied into or from (it must be the full path of an existing
// folder); empty when it can.
QString FolderError(const QString& folder);

// The database file's own name in `folder` ("samples.mdb"), with one separator between.
QString FileInFolder(const QString& folder, const QString& dbName);

// True when `path` opens as a ledger database with the database password and holds every
// table of LedgerTables(). The file is opened exclusively and closed again.
bool IsLedgerFile(const QString& path, const QString& databasePassword);

// True when some connection holds the database file open now.
bool IsInUse(const QString& path, const QString& databasePassword);

enum class Status { Copied, Declined, Cancelled, Failed };
struct Result {
    Status status = Status::Failed;
    QString error;  // English description of a failure
};

// Asked before an existing target is replaced; false keeps it.
using AskReplace = std::function<bool()>;

// Copies `source` to the file `target` atomically; an existing target is replaced only when
// askReplace agrees. A declined, cancelled or failed copy leaves the target as it was.
Result CopyWithReplace(const QString& source, const QString& target, const AskReplace& askReplace,
                       const forms::CopyProgress& progress = {});

}  // namespace BackupRestore
