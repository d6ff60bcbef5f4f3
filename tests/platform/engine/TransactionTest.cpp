// Transactions: a failure part-way leaves the books as they were, and open record sets agree.
#include "platform/engine/FailureInjection.h"
#include "tests/platform/engine/DiskFull.h"
#include "tests/platform/engine/EngineTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace engine;
using engine_test::Books;
using engine_test::errorOf;

namespace {

// Runs a fresh query each time, so the result shows what the database holds and not what an open
// record set remembers. Each row becomes one "km_id|km_name" string.
QStringList accounts(Books& books) {
    return books.column(QStringLiteral("select km_id || '|' || km_name as row from kmmx"), QStringLiteral("row"));
}

// Builds the same "km_id|km_name" strings as accounts(), but through a set that is already open,
// so the two lists can be compared directly. The walk leaves rs past its last row; a caller that
// wants to edit afterwards must position it again.
QStringList rowsOf(Recordset& rs) {
    QStringList rows;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        rows << rs.text(QStringLiteral("km_id")) + u'|' + rs.text(QStringLiteral("km_name"));
    return rows;
}

// Every row of every table, as text.
QStringList everyTable(Database& db) {
    QStringList rows;
    // Ordering by name keeps two snapshots of the same books comparable. A table without rows adds
    // nothing to the list.
    Recordset tables = db.openRecordset(QStringLiteral("select name from sqlite_schema where type = 'table' order by name"));
    for (; !tables.eof(); tables.moveNext()) {
        const QString table = tables.text(QStringLiteral("name"));
        // The double quotes make the name an SQL identifier, so a table whose name is also a
        // keyword can still be read. The loop below starts without moveFirst() because a freshly
        // opened set already stands on its first row.
        Recordset rs = db.openRecordset(QStringLiteral("select * from \"%1\"").arg(table));
        const QStringList fields = rs.fieldNames();
        for (; !rs.eof(); rs.moveNext()) {
            // Starting with the table name keeps equal rows of two tables apart.
            QString row = table;
            for (const QString& field : fields)
                row += u'|' + rs.text(field);
            rows << row;
        }
    }
    return rows;
}

// Changes a row's key through the record set's own edit cycle: find, edit, set, update. The result
// of the search is not checked, so from must be a key that exists. If to is already taken,
// update() raises DuplicateKey.
void rename(Recordset& rs, const QString& from, const QString& to) {
    rs.findFirst(QStringLiteral("km_id"), from);
    rs.edit();
    rs.setValue(QStringLiteral("km_id"), to);
    rs.update();
}

}  // namespace

// Disk full part-way: SQLite rolls the whole transaction back by itself. Nothing written after
// that may reach the file on its own, outside the transaction.
TEST(Transaction, RolledBackBySQLiteRefusesEveryFurtherWrite) {
    Books books;
    const QStringList before = accounts(books);
    const int summaries = books.db.openRecordset(QStringLiteral("select * from zyb")).recordCount();
    // Both sets are opened before the transaction starts, so they have to live through its
    // rollback and still agree with the file.
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    Recordset zy = books.db.openRecordset(QStringLiteral("select * from zyb"));
    const qlonglong pages = books.db.openRecordset(QStringLiteral("pragma page_count")).value(0).toLongLong();
    // Caps the file at two pages more than it has now. The small edit of kmmx fits, but the 50
    // rows of 4000 characters below come to about 200,000 bytes, more than two pages of even
    // SQLite's largest size (2 x 65,536 = 131,072).
    books.db.execute(QStringLiteral("pragma max_page_count = %1").arg(pages + 2));
    {
        Transaction t(books.db);
        km.edit();
        km.setValue(QStringLiteral("km_name"), QStringLiteral("改了"));
        km.update();
        qint64 error = 0;
        // Stops at the first failing insert, so error keeps the number of the failure that broke
        // the transaction.
        for (int i = 0; i < 50 && error == 0; ++i)
            error = errorOf([&] {
                zy.addNew();
                zy.setValue(QStringLiteral("zy_name"), QString(4000, u'x'));
                zy.update();
            });
        // The refusals below mean something only once the disk-full error has happened, so the
        // test ends here without it.
        ASSERT_EQ(error, engine_error::IoError);
        // Drops the new row still pending from the failed update(), so that the later addNew()
        // starts afresh.
        zy.cancelUpdate();
        // SQLite has already rolled back, yet the engine still reports a transaction until the
        // owner of t ends it. That is what lets it refuse the writes below.
        EXPECT_TRUE(books.db.inTransaction());
        // One entry for each way to write: through a record set, by direct SQL, and by starting or
        // committing a transaction. Each lambda is complete in itself, because errorOf() runs them
        // one by one and each is expected to throw.
        const struct {
            const char* name;
            std::function<void()> write;
        } writes[] = {
            {"edit", [&] { km.moveFirst(); km.edit(); km.setValue(QStringLiteral("km_name"), QStringLiteral("x")); km.update(); }},
            {"add", [&] { zy.addNew(); zy.setValue(QStringLiteral("zy_name"), QStringLiteral("y")); zy.update(); }},
            {"delete", [&] { zy.moveFirst(); zy.remove(); }},
            {"execute", [&] { books.db.execute(QStringLiteral("delete from zyb")); }},
            {"begin", [&] { books.db.beginTrans(); }},
            {"commit", [&] { t.commit(); }},
        };
        // With SQLite's own transaction gone, a statement let through would commit by itself:
        // "delete from zyb" would empty the table for good. The refused commit also leaves t
        // uncommitted, so its destructor still has to end the transaction.
        for (const auto& w : writes)
            EXPECT_EQ(errorOf(w.write), engine_error::TransactionError) << w.name;
    }
    EXPECT_FALSE(books.db.inTransaction());
    books.db.execute(QStringLiteral("pragma max_page_count = 1073741823"));
    EXPECT_EQ(accounts(books), before);
    // km was opened before the transaction and had taken the new name in its first row, so this
    // shows that the open set went back too, not just the file.
    EXPECT_EQ(rowsOf(km), before);
    EXPECT_EQ(zy.recordCount(), summaries);
    EXPECT_EQ(books.db.openRecordset(QStringLiteral("select * from zyb")).recordCount(), summaries);
}

TEST(Transaction, RollbackRestoresRowsCountsAndKeysInOpenSets) {
    Books books;
    const QStringList before = accounts(books);
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    // A second set over the same table with fewer columns. Nothing is edited through it, so
    // whatever it shows of the changes and of the rollback must have reached it from elsewhere.
    Recordset other = books.db.openRecordset(QStringLiteral("select km_id, km_name from kmmx"));
    const int count = km.recordCount();
    books.db.beginTrans();
    // The order matters: 104 must move to 106 before 105 can become 104, otherwise the second
    // rename would meet a duplicate key.
    rename(km, QStringLiteral("104"), QStringLiteral("106"));
    rename(km, QStringLiteral("105"), QStringLiteral("104"));  // the old key taken by another row
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("101"));
    km.remove();
    // The set still stands on the removed row, so it has to move on before the next remove() can
    // take the following one.
    km.moveNext();
    km.remove();
    km.addNew();
    km.setValue(QStringLiteral("km_id"), QStringLiteral("999"));
    km.update();
    // Two rows removed and one added through km itself: count - 2 + 1.
    EXPECT_EQ(km.recordCount(), count - 1);
    // The other set loses the two removed rows but does not take in the row that km added, hence
    // count - 2.
    EXPECT_EQ(rowsOf(other).size(), count - 2);
    books.db.rollback();

    EXPECT_EQ(km.recordCount(), count);
    EXPECT_EQ(other.recordCount(), count);
    EXPECT_EQ(rowsOf(km), before);
    EXPECT_EQ(rowsOf(other), before);
    // During the transaction key 104 belonged to the former 105. Finding the original name here
    // shows that keys went back to their own rows and not merely that the list of keys is right.
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("104"));
    EXPECT_EQ(km.text(QStringLiteral("km_name")), QStringLiteral("有价证券"));
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("999"));
    EXPECT_TRUE(km.noMatch());
}

TEST(Transaction, AnEngineErrorPartWayUndoesTheWholeOperation) {
    Books books;
    const QStringList before = accounts(books);
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    // The transaction lives inside the lambda, so the exception destroys t on its way out to
    // errorOf(), and the destructor rolls back. The first rename and the added row succeed; the
    // second rename fails because 101 exists, so commit() is not reached.
    const auto operation = [&] {
        Transaction t(books.db);
        rename(km, QStringLiteral("104"), QStringLiteral("1041"));
        km.addNew();
        km.setValue(QStringLiteral("km_id"), QStringLiteral("999"));
        km.update();
        rename(km, QStringLiteral("105"), QStringLiteral("101"));  // taken
        t.commit();
    };
    EXPECT_EQ(errorOf(operation), engine_error::DuplicateKey);
    EXPECT_FALSE(books.db.inTransaction());
    EXPECT_EQ(accounts(books), before);
    EXPECT_EQ(rowsOf(km), before);
}

// A failing disk at any write of an operation, or at its commit: the caller sees the failure, and
// the transaction's rollback puts every table back.
TEST(Transaction, AFailureAtAnyWriteOrAtTheCommitLeavesEveryTableAsBefore) {
    // Takes the database as a parameter and opens its own record sets, so that the same steps can
    // run once for counting and again for each planned failure.
    const auto operation = [](Database& db) {
        Transaction t(db);
        db.execute(QStringLiteral("update kmmx set M01_Jffs = ? where km_id = ?"), {Money::fromUnits(5), QStringLiteral("101")});
        Recordset km = db.openRecordset(QStringLiteral("select * from kmmx where km_id = ?"), {QStringLiteral("102")});
        km.edit();
        km.setValue(QStringLiteral("km_name"), QStringLiteral("改了"));
        km.update();
        Recordset zy = db.openRecordset(QStringLiteral("select * from zyb"));
        // A freshly opened set stands on its first row, which is the one removed.
        zy.remove();
        zy.addNew();
        zy.setValue(QStringLiteral("zy_name"), QStringLiteral("新摘要"));
        zy.update();
        db.execute(QStringLiteral("select count(*) from kmmx"));  // reads only: not a write
        db.execute(QStringLiteral("delete from User where PersonName = ?"), {QStringLiteral("罗秀英")});
        t.commit();
    };
    // With no failure set, the plan just counts writes. The counting run uses books of its own, so
    // its committed changes do not touch those used for the failures below.
    FailurePlan plan;
    {
        Books counted;
        const QStringList untouched = everyTable(counted.db);
        operation(counted.db);
        // Makes sure the operation changes something; otherwise "as before" would prove nothing
        // further down.
        ASSERT_NE(everyTable(counted.db), untouched);
    }
    const int writes = plan.writesSeen();
    // The five are the update of kmmx, the edit through km, the removal and the insert through zy,
    // and the delete from User.
    EXPECT_EQ(writes, 5);
    Books books;
    const QStringList before = everyTable(books.db);
    // Rounds 1 to 5 fail the write of that number and round 6 fails the commit. All rounds share
    // one set of books, so each relies on the one before having put everything back.
    for (int n = 1; n <= writes + 1; ++n) {
        if (n <= writes)
            plan.failWrite(n);
        else
            plan.failCommit();
        qint64 error = 0;
        QString description;
        try {
            operation(books.db);
        } catch (const NumberedError& e) {
            error = e.number();
            description = e.description();
        }
        EXPECT_EQ(error, engine_error::IoError) << "write " << n;
        // Tells the planned failure from a real I/O error, which would carry the same number.
        EXPECT_TRUE(description.startsWith(QStringLiteral("Injected failure"))) << "write " << n;
        EXPECT_TRUE(plan.fired()) << "write " << n;
        EXPECT_FALSE(books.db.inTransaction()) << "write " << n;
        EXPECT_EQ(everyTable(books.db), before) << "write " << n;
    }
}

// Closing with a transaction open, even one a full disk broke off, leaves the file alone
// (copied without its journal) holding the last commit.
TEST(Transaction, TheFileAloneHoldsTheLastCommitAfterAnUnfinishedTransaction) {
    const struct {
        const char* name;
        bool diskFills;
        bool rollBack;  // the caller rolls back instead of closing
    } cases[] = {
        {"closed in the transaction", false, false},
        {"closed after the disk filled", true, false},
        {"rolled back after the disk filled", true, true},
    };
    for (const auto& c : cases) {
        engine_test::DiskFull disk;
        Books books;
        const QStringList before = accounts(books);
        books.db.execute(QStringLiteral("pragma cache_size = 2"));  // pages reach the file before commit
        books.db.beginTrans();
        // Touches every account, so an uncommitted page left in the file would show up as names
        // reading "x".
        books.db.execute(QStringLiteral("update kmmx set km_name = 'x'"));
        const qint64 error = errorOf([&] {
            // 100 rows of 3000 characters are far more than a two-page cache holds. When the disk
            // fills at row 50, uncommitted pages have already gone to the file; without that, all
            // 100 inserts succeed and stay uncommitted.
            for (int i = 0; i < 100; ++i) {
                if (c.diskFills && i == 50)
                    disk.fill();
                books.db.execute(QStringLiteral("insert into zyb (zy_name) values (?)"), {QString(3000, u'y')});
            }
        });
        EXPECT_EQ(error, c.diskFills ? engine_error::IoError : 0) << c.name;
        if (c.rollBack)
            books.db.rollback();
        else
            books.db.close();
        QTemporaryDir elsewhere;
        const QString alone = elsewhere.filePath(QStringLiteral("samples.mdb"));
        // Copies just the database file to another folder. A journal left beside the original does
        // not come along, so the undoing must already be complete in the file itself.
        ASSERT_TRUE(QFile::copy(books.folder.dbPath(), alone));
        books.db.close();
        Database copy = DBEngine::defaultWorkspace().openDatabase(alone, true, false,
                                                                  engine_test::connectFor(books.folder.path()));
        QStringList after;
        for (Recordset rs = copy.openRecordset(QStringLiteral("select km_id || '|' || km_name as row from kmmx"));
             !rs.eof(); rs.moveNext())
            after << rs.text(QStringLiteral("row"));
        EXPECT_EQ(after, before) << c.name;
        copy.close();
    }
}
