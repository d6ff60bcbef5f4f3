#pragma once
// Whole ledger files: telling whether a file is an undamaged ledger database without changing it,
// and copying an open database as the image of its last commit.
#include "platform/engine/Engine.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace engine {

// The books need their folder writable, not only their file: SQLite makes its rollback journal
// beside the file, and the running program its lock. False when this process cannot make a file
// in `folder` (permissions, the immutable attribute, a read-only file system).
bool canWriteFolder(const QString& folder);
// What the user is told then: "帐套文件所在的文件夹 <folder> 不能写入，请检查该文件夹的权限！".
QString folderNotWritableText(const QString& folder);

enum class FileVerdict {
    Ledger,        // an undamaged ledger database with the password and exactly the schema asked for
    Missing,       // no such file
    NotADatabase,  // not a database file of the kind the books are kept in (empty, text, a folder)
    Unreadable,    // cannot be read now: locked by a writer, a change left to roll back, an I/O error
    Damaged,       // some page of the file is damaged
    Foreign,       // a database of some other program
    BadPassword,   // protected by another database password
    WrongShape,    // not of the shape asked for (LedgerShape): the program could not work with it, or its
                   // own operations would damage it (a trigger, a changed default, a key missing)
    ValueFault,    // of the right shape, but holding a value the program never writes: a value not of its
                   // column's kind, or one that breaks a LedgerShape value rule (an unbalanced voucher).
                   // Sound as a file, so a copy of the books in use is kept; not taken as books.
};

struct FileCheck {
    FileVerdict verdict = FileVerdict::NotADatabase;
    QString detail;  // what is wrong, in Chinese, as users are told it
    bool ok() const { return verdict == FileVerdict::Ledger; }
};

// A rule on the values a ledger holds. `sql` (run on the file read only) selects the rows that may
// break it, in the order they are to be named; `fault` says, in Chinese, what is wrong with a row
// (its columns by the names the statement gives them, valued as LedgerShape's record row), or
// nothing when the row is sound after all. Statements may use exact_sum(x): the exact sum of whole
// numbers, Null when it leaves the 64-bit range or meets any other value.
struct ValueRule {
    QString sql;
    std::function<QString(const QVariantMap& row)> fault;
};

// A rule on values derived from other values of the file (the figures of the chart, from the
// openings and the posted vouchers): each of `sql` is run on the file read only, and all their rows,
// statement by statement and valued as for ValueRule, reach `fault` at once, which names the first
// value that differs from what its sources give, in Chinese, or nothing. The statements should
// return few rows (sums, one row per account), since every row is held at once.
struct DerivedRule {
    QStringList sql;
    // Statements of many rows summed here rather than by GROUP BY, which would sort them all: each
    // selects a key (text), a part (integer) and two amounts (whole numbers), and gives one row per
    // key and part, in the order they first come, under the statement's own column names, with the
    // exact sums of the amounts, each Null when it leaves the 64-bit range or meets another value.
    // Their results follow those of `sql`.
    QStringList summed;
    std::function<QString(const std::vector<std::vector<QVariantMap>>& results)> fault;
};

// What a ledger database must hold for the program to work with it.
struct LedgerShape {
    // The statements that create the tables and indexes. The file's schema must be exactly what
    // they make together with the engine's own table qv_meta (the format and the password hash)
    // and what SQLite makes for these (sqlite_sequence, the indexes of keys): every object with
    // the same definition, read token by token without regard to layout, comments or the case
    // of words, and no other object at all (no trigger, view, table, index, nor ANALYZE's
    // statistics). A file whose schema was edited with some other tool is refused.
    QString schema;
    // The table that holds exactly one row, and why that row cannot be used (empty: it can). The
    // row comes as column name (as the schema writes it) -> stored value: integer (qint64), real (double), text, blob
    // (QByteArray) or Null (an invalid QVariant).
    QString recordTable;
    std::function<QString(const QVariantMap& row)> recordFault;
    // The values the program itself could write, checked over the whole file by checkLedgerFile
    // once the shape, the record row and every column's kind of value are right; the first fault
    // of the first rule that finds one is the verdict.
    std::vector<ValueRule> valueRules;
    // Run after every value rule has passed, so that they read values already known to be sound.
    std::vector<DerivedRule> derivedRules;
};

// The first fault of the open database `db` against `shape`: the schema (the first object missing,
// made otherwise or added; for a table, the first column, type, NOT NULL, default, key or way of
// keeping rows that differs), then the record row. Reads the list of the schema's objects and the
// record row only, so it is quick enough for every start; verdict Ledger or WrongShape, or
// Unreadable when reading fails.
FileCheck checkLedgerShape(Database db, const LedgerShape& shape);

// Reads the whole of `path` (SQLite's integrity check) and checks that it is a ledger database of
// this program protected by `password` of the shape `shape` (checkLedgerShape), whose password hash
// is one the program verifies (secretHashFault), whose every column holds values of its declared
// kind or Null (money, declared CURRENCY: whole ten-thousandths, integers; INTEGER: integers;
// BOOLEAN: 0 or 1; DATE and TEXT: text; REAL: numbers), whose values pass shape.valueRules and
// whose derived values shape.derivedRules. A value of the wrong kind or against a rule is the
// verdict ValueFault, every other fault comes
// first and has a verdict of its own. Read only: the file is never written, locked for writing or touched in its dates, and nothing
// is made beside it, so a file on read-only media, in a read-only folder or of another owner is
// checked like any other (media that cannot even take a read lock are read without one).
FileCheck checkLedgerFile(const QString& path, const QString& password, const LedgerShape& shape);
// The same check of the file the open `db` holds, read through that connection, so that its lock
// stays (a second descriptor of the file would drop it when closed).
FileCheck checkLedgerFile(Database db, const QString& password, const LedgerShape& shape);

// Bytes copied so far and the total; returning false cancels.
using CopyProgressFunction = std::function<bool(qint64 done, qint64 total)>;

// Copies the open database `db` page by page into `target` (absent or empty) through db's own
// connection, which holds the file's lock, so the copy is the image of the last commit whatever
// the file on disk holds meanwhile. Refuses (TransactionError) while db has a change under way.
// Returns false when `progress` cancelled; the target is then incomplete and the caller's to
// remove. Failures raise NumberedError; a failed write names the system's cause.
bool backupDatabase(Database db, const QString& target, const CopyProgressFunction& progress = {});

// Writes the database `source` into the existing file `books` where it is, whole or not at all:
// SQLite's online backup from a connection of its own on `source` into one write transaction of a
// connection of its own on `books`, with a rollback journal synced first (synchronous FULL), the
// books locked from their first reading until closed, so that no other program reads them
// half-written and a crash part-way is rolled back at their next opening. The file stays the same
// file, so every path to it (links, mounts) and every flock() on it meet the copy; it takes the
// page size of `source`. Each step of the copy counts as one write of a FailurePlan.
// Damaged books (SQLite cannot open them at all, or its integrity check, as checkLedgerFile runs
// it, finds a fault in them) may still give their data back to a recovery tool: before anything is
// written into them, their bytes are kept beside them, read through the connection that holds them
// locked, and `kept` is set to the path at once, so that the caller can name it however the copy
// ends. A new copy is written as ".<books name>.damaged.XXXXXX", synced, and only then named
// "<books name>.damaged-<yyyyMMdd-HHmmss>" (with "-2", "-3", ... added rather than replace a file);
// such temporaries left by a killed process are removed by the next. A kept copy that already
// holds the same bytes is named instead of a new one. Nothing here removes it: after a finished
// copy it is the only copy of the damaged books. When they cannot be kept (a full disk, a folder not
// writable), NumberedError is raised and the books are untouched. Books SQLite cannot open are
// then emptied to take the copy like new books, and get their bytes back when it does not finish.
// Returns false when `progress` cancelled before the copy was done; the books are then as they
// were. Failures raise NumberedError naming the books, and leave them as they were.
bool copyDatabaseInto(const QString& source, const QString& books, const CopyProgressFunction& progress = {},
                      QString* kept = nullptr);

// The newest copy of damaged books that copyDatabaseInto kept beside `books`; empty when none lies
// there.
QString keptDamagedCopy(const QString& books);

}  // namespace engine
