// Transactions: a failure part-way leaves the books as they were, and open record sets agree.
#include "tests/platform/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using engine_test::Books;
using engine_test::errorOf;

namespace {

QStringList accounts(Books& books) {
    return books.column(QStringLiteral("select km_id || '|' || km_name as row from kmmx"), QStringLiteral("row"));
}

QStringList rowsOf(Recordset& rs) {
    QStringList rows;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        rows << rs.text(QStringLiteral("km_id")) + u'|' + rs.text(QStringLiteral("km_name"));
    return rows;
}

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
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    Recordset zy = books.db.openRecordset(QStringLiteral("select * from zyb"));
    const qlonglong pages = books.db.openRecordset(QStringLiteral("pragma page_count")).value(0).toLongLong();
    books.db.execute(QStringLiteral("pragma max_page_count = %1").arg(pages + 2));
    {
        Transaction t(books.db);
        km.edit();
        km.setValue(QStringLiteral("km_name"), QStringLiteral("改了"));
        km.update();
        qint64 error = 0;
        for (int i = 0; i < 50 && error == 0; ++i)
            error = errorOf([&] {
                zy.addNew();
                zy.setValue(QStringLiteral("zy_name"), QString(4000, u'x'));
                zy.update();
            });
        ASSERT_EQ(error, engine_error::IoError);
        zy.cancelUpdate();
        EXPECT_TRUE(books.db.inTransaction());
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
        for (const auto& w : writes)
            EXPECT_EQ(errorOf(w.write), engine_error::TransactionError) << w.name;
    }
    EXPECT_FALSE(books.db.inTransaction());
    books.db.execute(QStringLiteral("pragma max_page_count = 1073741823"));
    EXPECT_EQ(accounts(books), before);
    EXPECT_EQ(rowsOf(km), before);
    EXPECT_EQ(zy.recordCount(), summaries);
    EXPECT_EQ(books.db.openRecordset(QStringLiteral("select * from zyb")).recordCount(), summaries);
}

TEST(Transaction, RollbackRestoresRowsCountsAndKeysInOpenSets) {
    Books books;
    const QStringList before = accounts(books);
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    Recordset other = books.db.openRecordset(QStringLiteral("select km_id, km_name from kmmx"));
    const int count = km.recordCount();
    books.db.beginTrans();
    rename(km, QStringLiteral("104"), QStringLiteral("106"));
    rename(km, QStringLiteral("105"), QStringLiteral("104"));  // the old key taken by another row
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("101"));
    km.remove();
    km.moveNext();
    km.remove();
    km.addNew();
    km.setValue(QStringLiteral("km_id"), QStringLiteral("999"));
    km.update();
    EXPECT_EQ(km.recordCount(), count - 1);
    EXPECT_EQ(rowsOf(other).size(), count - 2);
    books.db.rollback();

    EXPECT_EQ(km.recordCount(), count);
    EXPECT_EQ(other.recordCount(), count);
    EXPECT_EQ(rowsOf(km), before);
    EXPECT_EQ(rowsOf(other), before);
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("104"));
    EXPECT_EQ(km.text(QStringLiteral("km_name")), QStringLiteral("有价证券"));
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("999"));
    EXPECT_TRUE(km.noMatch());
}

TEST(Transaction, AnEngineErrorPartWayUndoesTheWholeOperation) {
    Books books;
    const QStringList before = accounts(books);
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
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
