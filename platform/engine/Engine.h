#pragma once
// The database engine: one ledger database per file, kept in SQLite.
//
// Handles (Workspace, Database, Recordset) are cheap to copy and share one underlying object.
// Closing a Database closes every Recordset taken from it; any later use of such a record set
// raises NumberedError(engine_error::ObjectClosed) instead of touching freed memory.
//
// Values: a Null field reads as an invalid QVariant. Columns declared CURRENCY read as Money,
// BOOLEAN as bool, DATE as QDate, INTEGER as qlonglong, REAL as double, everything else as QString.
// Writes are converted to the column's declared type (a double into a CURRENCY column is rounded
// to four decimals; text that is not a value of the type raises TypeMismatch). A CURRENCY column
// holding anything but a whole count of ten-thousandths (a fraction, text, written by someone
// else), or a BOOLEAN column holding anything but 0 or 1 (text, 2, -1, a real), raises
// TypeMismatch naming the field when read, never a wrong amount or answer.
// A CURRENCY column stores Money::raw() as an integer. An expression has no declared type and
// reads by what SQLite holds, so sum(jf_je) gives the raw count of ten-thousandths as qlonglong
// (Money::fromRaw makes it an amount; Recordset::money does it). Parameters bind Money as that
// raw integer (Money converts to QVariant by itself: {amount, code}), bool as 0/1, QDate as ISO
// text "YYYY-MM-DD": compare money columns with Money, not with doubles.
// Typed reads (Recordset::money, integer, flag) give the value of one type or raise TypeMismatch
// naming the field: never 0 for a field of another type. Null reads as 0 or false on purpose.
// Text reads: Money as plain decimal text, QDate as ISO text, bool as "True"/"False".
//
// Every value from outside is bound as a parameter ("?" placeholders), never pasted into SQL text.
#include "platform/engine/Money.h"
#include "platform/engine/NumberedError.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace engine {

struct DatabaseImpl;
struct RecordsetImpl;

// Cost of hashing stored secrets (workgroup and database passwords, user passwords).
// Interactive in production; Minimum for tests, where thousands of hashes are made.
enum class HashCost { Interactive, Minimum };
void setHashCost(HashCost cost);
HashCost hashCost();
// A salted hash in its self-describing text form ("$argon2id$v=19$m=...").
QString hashSecret(const QString& secret);
// True when `secret` is the secret `stored` was made from. False for text not in the hashed form.
bool verifySecret(const QString& secret, const QString& stored);
// True when `stored` is in the hashed text form.
bool isHashedSecret(const QString& stored);
// A hashed text names its own cost, so a hash planted in a file could make one check run for
// hours or take all memory. Why the stored text `stored` is a hash this program does not verify,
// in Chinese: in the hashed form, but not Argon2 of version 19 with one lane, or a cost above the
// interactive one by more than twice its passes or memory. Empty for a hash it may verify and for
// any text not in the hashed form. Every reader of a stored password asks this one question, and
// verifySecret refuses such a hash at once.
QString secretHashFault(const QString& stored);

class Recordset;

class Database {
public:
    Database() = default;
    bool isNull() const { return !impl_; }
    bool isOpen() const;
    QString name() const;

    // A dynaset over the statement. One table with no join: updatable. Otherwise read only.
    // A one-table statement without ORDER BY gives rows in key order (keyless tables: order written).
    // trim, left, val, year and month compare with a parameter of either type, as a column does
    // (year(pz_date) = ? matches 2024 and "2024"); a result column keeps the name as written.
    Recordset openRecordset(const QString& sql, const QVariantList& params = {});

    // A statement without result rows (bulk changes inside an operation's transaction).
    // Returns the number of rows changed.
    int execute(const QString& sql, const QVariantList& params = {});

    // Transactions do not nest (TransactionError). Rollback leaves every table as it was at
    // beginTrans, and open record sets read their rows again (deleted rows come back, added rows
    // go, a changed key is undone). When SQLite rolls a transaction back by itself after an error
    // (disk full), it stays open for the caller: every write raises TransactionError, and so does
    // commitTrans, until rollback. inTransaction() is true from beginTrans to commit or rollback.
    // See also Transaction below; FailurePlan (FailureInjection.h) makes a chosen write fail in tests.
    void beginTrans();
    void commitTrans();
    void rollback();
    bool inTransaction() const;

    // Closes the file and every record set taken from it; a transaction still open is rolled
    // back first, even after a failed write, so that the file alone (without its journal) always
    // holds the last commit. Closing twice does nothing. The last handle going closes too.
    void close();

    bool operator==(const Database& other) const { return impl_ == other.impl_; }

private:
    friend class Workspace;
    friend class Recordset;
    friend Database createDatabase(const QString&, const QString&);
    friend struct DatabaseAccess;  // the engine's own files (Files.h) reach the connection
    explicit Database(std::shared_ptr<DatabaseImpl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<DatabaseImpl> impl_;
};

// Opaque position of a row in a record set.
using Bookmark = qint64;

class Recordset {
public:
    Recordset() = default;
    bool isNull() const { return !impl_; }
    bool isOpen() const;
    bool updatable() const;

    bool eof() const;  // past the last row; true at once on an empty set
    bool bof() const;  // before the first row
    int recordCount() const;  // rows not deleted
    // Moves pass over deleted rows and drop a pending edit or addition. A row that another record
    // set or execute() changed since it was read is read again when reached; one whose key another
    // record set changed is followed to its new key. A deleted row stays deleted (unless a rollback
    // brings it back), even when its key is taken again. moveNext at EOF and movePrevious at BOF
    // raise NoCurrentRecord; moveFirst/moveLast on an empty set do not.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    // Makes the first row whose field equals value current; noMatch() tells whether none did
    // (the current row then stays where it was). Values compare as the field reads them (12 and
    // 12.0, "2024-3-5" and QDate(2024, 3, 5), True and 1); a value the field cannot hold exactly
    // (6.5 for an integer field) matches no row; text compares exactly. A lookup per field is made
    // on the first find and kept up to date, so repeated finds do not scan the set.
    void findFirst(const QString& field, const QVariant& value);
    bool noMatch() const;

    Bookmark bookmark() const;
    void setBookmark(Bookmark mark);
    Bookmark lastModified() const;  // the row last written by update() or added by addNew()

    // Read only sets raise NotUpdatable. edit() reads the row again when its table changed since
    // it was read, and the row then reads as at edit(), with the values set over it, until
    // update(). update() writes only the fields set and leaves the row reading as the table holds
    // it (what others wrote to the other fields, defaults, engine-assigned keys); an added row
    // goes last and the current row stays where it was. A read-modify-write never loses another's
    // change: when another record set or execute() changed a field this edit sets after edit(),
    // update() writes nothing, drops the edit and raises WriteConflict (edit again and recompute).
    // A changed key raises DuplicateKey when taken; the pending edit then stays until
    // cancelUpdate().
    void edit();
    void addNew();
    void update();
    void cancelUpdate();
    // Deletes the current row; it stays current (reading it fails) until the next move.
    void remove();

    int fieldCount() const;
    QStringList fieldNames() const;
    bool hasField(const QString& name) const;
    // Field names match without regard to case.
    QVariant value(const QString& field) const;
    QVariant value(int index) const;
    // A Null field gives empty text.
    QString text(const QString& field) const;
    // CURRENCY, or an expression holding an integer count of ten-thousandths (sum(jf_je)).
    Money money(const QString& field) const;
    // INTEGER, or an expression holding an integer (count(*)).
    qint64 integer(const QString& field) const;
    // BOOLEAN, or an expression, holding 0 or 1.
    bool flag(const QString& field) const;
    void setValue(const QString& field, const QVariant& value);

    void close();

private:
    friend class Database;
    explicit Recordset(std::shared_ptr<RecordsetImpl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<RecordsetImpl> impl_;
};

class Workspace {
public:
    Workspace() = default;
    bool isNull() const { return !valid_; }
    QString userName() const { return user_; }
    // connect is ";PWD=" followed by the database password. Exclusive takes the file's lock at
    // once: a second connection, from this or another process, fails with FileInUse.
    // Failures: FileNotFound, NotADatabase (damaged or foreign file), BadPassword, FileInUse.
    Database openDatabase(const QString& path, bool exclusive, bool readOnly, const QString& connect);

private:
    friend class DBEngine;
    bool valid_ = false;
    QString user_;
};

class DBEngine {
public:
    // The workgroup information file that createWorkspace checks accounts against.
    static void setSystemDB(const QString& path);
    static QString systemDB();
    // Fails with FileNotFound or NotADatabase for an unusable workgroup file, BadAccount for an
    // unknown user or wrong password.
    static Workspace createWorkspace(const QString& name, const QString& user, const QString& password);
    // The workspace that needs no workgroup account.
    static Workspace defaultWorkspace();
};

// The changes of one operation, applied whole or not at all: begins at construction and rolls
// back when it goes out of scope without commit() (an exception on the way, an early return).
class Transaction {
public:
    explicit Transaction(Database db);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Database db_;
    bool done_ = false;
};

// Creates a new, empty ledger database file protected by `password` and opens it exclusively.
// Refuses (FileInUse) to overwrite an existing file.
Database createDatabase(const QString& path, const QString& password);
// Creates a new workgroup information file holding one account. Refuses to overwrite a file.
void createWorkgroup(const QString& path, const QString& user, const QString& password);

}  // namespace engine
