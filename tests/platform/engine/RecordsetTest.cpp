// Record sets over the ledger schema: order, values, finding, writing, freshness, transactions.
#include "tests/platform/engine/EngineTestSupport.h"

#include <QDate>
#include <gtest/gtest.h>
#include <limits>

using namespace engine;
using engine_test::Books;
using engine_test::errorOf;

namespace {

// Wraps a count of ten-thousandths for writing, binding or comparing, so money(99) stands for
// 0.0099.
QVariant money(int64_t raw) { return QVariant::fromValue(Money::fromRaw(raw)); }

// Fields not set here take the table's defaults. The current row of the set does not change, and a
// code already present makes update() raise DuplicateKey.
void addAccount(Recordset& rs, const QString& code, const QString& name = QStringLiteral("科目")) {
    rs.addNew();
    rs.setValue(QStringLiteral("km_id"), code);
    rs.setValue(QStringLiteral("km_name"), name);
    rs.update();
}

// The date is the same for each voucher, so tests can tell vouchers apart by number alone.
void addVoucher(Recordset& rs, qint64 id) {
    rs.addNew();
    rs.setValue(QStringLiteral("pz_id"), id);
    rs.setValue(QStringLiteral("pz_date"), QDate(2024, 3, 15));
    rs.update();
}

// zyb has a single column and no key of its own, so its rows are told apart by the order in which
// they were written.
void addSummary(Recordset& rs, const QString& text) {
    rs.addNew();
    rs.setValue(QStringLiteral("zy_name"), text);
    rs.update();
}

}  // namespace

// Rows are written out of order on purpose. Accounts must come back by code as text, vouchers by
// number, and voucher lines and summaries in the order written.
TEST(Recordset, PlainScansComeInKeyOrderOrTheOrderWritten) {
    Books books;
    for (const char* table : {"kmmx", "jzpz", "zyb"})
        books.db.execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    // As text, 100101 sorts between 1001 and 1002; as a number it would come last.
    for (const char* code : {"2001", "1002", "100101", "1", "1001"})
        addAccount(km, QString::fromLatin1(code));
    Recordset pz = books.db.openRecordset(QStringLiteral("select * from jzpz"));
    // Text order would put 10 before 2, so this shows that voucher numbers sort as numbers.
    for (qint64 id : {3, 10, 1, 2})
        addVoucher(pz, id);
    Recordset zy = books.db.openRecordset(QStringLiteral("select * from zyb"));
    for (const char* s : {"丙", "甲", "乙", "丁"})
        addSummary(zy, QString::fromUtf8(s));
    books.db.execute(QStringLiteral("delete from pzmx"));
    Recordset lines = books.db.openRecordset(QStringLiteral("select * from pzmx"));
    for (const char* code : {"102", "101", "103"}) {
        lines.addNew();
        lines.setValue(QStringLiteral("pz_id"), 1);
        lines.setValue(QStringLiteral("km_id"), QString::fromLatin1(code));
        lines.update();
    }
    // The set was opened on an empty table and adding rows moved it nowhere, so it has to be
    // placed first. The second row, 甲, is then the one removed.
    zy.moveFirst();
    zy.moveNext();
    zy.remove();  // a hole in the middle; the next row written still goes last
    addSummary(zy, QStringLiteral("戊"));

    const QStringList accounts = {"1", "1001", "100101", "1002", "2001"};
    EXPECT_EQ(books.column(QStringLiteral("select * from kmmx"), QStringLiteral("km_id")), accounts);
    // addAccount sets no km_mx, so all five accounts match through the column's default.
    EXPECT_EQ(books.column(QStringLiteral("select km_id from kmmx where km_mx = True"), QStringLiteral("km_id")), accounts);
    // Account "1" is left out because left() returns just the one character it has.
    EXPECT_EQ(books.column(QStringLiteral("select * from kmmx where left(km_id, 2) = ?"), QStringLiteral("km_id"), {"10"}),
              QStringList({"1001", "100101", "1002"}));
    // val() compares the codes as numbers, which moves 100101 from the middle to the end.
    EXPECT_EQ(books.column(QStringLiteral("select * from kmmx order by val(km_id)"), QStringLiteral("km_id")),
              QStringList({"1", "1001", "1002", "2001", "100101"}));
    EXPECT_EQ(books.column(QStringLiteral("select * from jzpz"), QStringLiteral("pz_id")), QStringList({"1", "2", "3", "10"}));
    EXPECT_EQ(books.column(QStringLiteral("select pz_id from jzpz where pz_id > 1"), QStringLiteral("pz_id")),
              QStringList({"2", "3", "10"}));
    // Lines of a voucher come in the order written, even where an index on another column is used.
    for (const char* sql : {"select * from pzmx where pz_id = 1", "select * from pzmx where km_id >= '1'"})
        EXPECT_EQ(books.column(QString::fromLatin1(sql), QStringLiteral("km_id")), QStringList({"102", "101", "103"}))
            << sql;
    EXPECT_EQ(books.column(QStringLiteral("select * from zyb"), QStringLiteral("zy_name")),
              QStringList({"丙", "乙", "丁", "戊"}));
}

// Names are matched without case, and a name may carry its table as a prefix. A name or an index
// that does not exist raises ItemNotFound.
TEST(Recordset, FieldNamesMatchWithoutRegardToCase) {
    Books books;
    // Without a where clause each account gets 12.34, so it does not matter which row the set
    // starts on.
    books.db.execute(QStringLiteral("update kmmx set M05_Jffs = ?"), {money(123400)});
    Recordset rs = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    for (const char* name : {"M05_Jffs", "m05_jffs", "M05_JFFS", "kmmx.m05_jffs"})
        EXPECT_EQ(rs.value(QString::fromLatin1(name)).value<Money>(), Money::fromRaw(123400)) << name;
    EXPECT_TRUE(rs.hasField(QStringLiteral("KM_ID")));
    EXPECT_EQ(rs.fieldNames().at(0), QStringLiteral("km_id"));
    EXPECT_EQ(rs.fieldCount(), 81);
    EXPECT_FALSE(rs.hasField(QStringLiteral("M13_Jffs")));
    EXPECT_EQ(errorOf([&] { rs.value(QStringLiteral("M13_Jffs")); }), engine_error::ItemNotFound);
    // Indexes start at 0, so with 81 fields 81 is the first one out of range.
    EXPECT_EQ(errorOf([&] { rs.value(81); }), engine_error::ItemNotFound);
}

// A value's type comes from the column's declaration, not from the way SQLite happened to store
// it: pz_fjzs is written as the integer 3 and still reads as a double.
TEST(Recordset, ValuesReadAsTheirDeclaredTypes) {
    Books books;
    books.db.execute(QStringLiteral("delete from jzpz"));
    books.db.execute(QStringLiteral("insert into jzpz (pz_id, pz_date, pz_zd, pz_fjzs) values (7, '2024-02-29', NULL, 3)"));
    // The two computed columns have no declared type. The first yields the integer 14, and the
    // second is Null because joining text to a Null gives Null in SQL.
    Recordset pz = books.db.openRecordset(QStringLiteral("select *, pz_id * 2 as twice, pz_zd || 'x' as missing from jzpz"));
    EXPECT_EQ(pz.value(QStringLiteral("pz_id")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(pz.value(QStringLiteral("pz_date")), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(pz.value(QStringLiteral("pz_fjzs")).typeId(), QMetaType::Double);
    EXPECT_EQ(pz.value(QStringLiteral("pz_sh")), QVariant(QStringLiteral(" ")));  // the column's default
    EXPECT_FALSE(pz.value(QStringLiteral("pz_zd")).isValid());                    // Null
    // text() turns Null into an empty text, so value().isValid() is needed to tell the two apart.
    EXPECT_EQ(pz.text(QStringLiteral("pz_zd")), QString());
    EXPECT_EQ(pz.value(QStringLiteral("twice")), QVariant(qlonglong(14)));
    EXPECT_FALSE(pz.value(QStringLiteral("missing")).isValid());
    Recordset status = books.db.openRecordset(QStringLiteral("select * from Status"));
    EXPECT_EQ(status.value(QStringLiteral("IniInfo")).typeId(), QMetaType::Bool);
    EXPECT_EQ(status.value(QStringLiteral("Company")).typeId(), QMetaType::QString);
}

// Each accepted type is written and read back as raw ten-thousandths. Integers count whole units,
// so 5 becomes 50000 and not a raw 5; only a Money value carries its raw count directly. The
// largest amount has no exact double, so a detour through floating point would show.
TEST(Recordset, MoneyRoundTripsExactly) {
    Books books;
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    const struct {
        QVariant written;
        int64_t raw;
    } cases[] = {
        {money(kMax), kMax},
        {money(-kMax), -kMax},
        {money(-1), -1},
        {money(1234567890123456), 1234567890123456},
        {QVariant(qlonglong(5)), 50000},
        {QVariant(-2), -20000},
        {QVariant(0.00005), 1},      // doubles round half away from zero to four decimals
        {QVariant(-0.00005), -1},
        {QVariant(19.99), 199900},
        {QVariant(0.1 + 0.2), 3000},
        {QVariant(QStringLiteral("-12.3456")), -123456},
        {QVariant(QStringLiteral(" 100 ")), 1000000},
        {QVariant(QStringLiteral("1.5E3")), 15000000},
        {QVariant(QStringLiteral("922337203685477.5807")), kMax},
    };
    books.db.execute(QStringLiteral("delete from pzmx"));
    // One set writes all the rows, and a new one reads them back, so the check concerns what the
    // table holds and not what the writer remembers.
    Recordset rs = books.db.openRecordset(QStringLiteral("select * from pzmx"));
    for (const auto& c : cases) {
        rs.addNew();
        rs.setValue(QStringLiteral("pz_id"), 1);
        rs.setValue(QStringLiteral("km_id"), QStringLiteral("101"));
        rs.setValue(QStringLiteral("jf_je"), c.written);
        rs.update();
    }
    // Without an order clause the lines come in the order written, which keeps this loop in step
    // with the table of cases.
    Recordset back = books.db.openRecordset(QStringLiteral("select jf_je from pzmx"));
    for (const auto& c : cases) {
        // Reading past the end would raise an error that hides the real cause, a row that was not
        // written.
        ASSERT_FALSE(back.eof());
        EXPECT_EQ(back.value(QStringLiteral("jf_je")).value<Money>().raw(), c.raw) << qPrintable(c.written.toString());
        back.moveNext();
    }
    // The amount is kept as its integer of ten-thousandths, so SQL sums and compares exactly.
    Recordset sum = books.db.openRecordset(QStringLiteral("select count(*) as n from pzmx where jf_je = ?"), {money(1234567890123456)});
    EXPECT_EQ(sum.value(QStringLiteral("n")), QVariant(qlonglong(1)));
}

// A value is checked when setValue() is called, before any statement runs. Text that is no number
// or no real date is a TypeMismatch, and a number too large for the column is an Overflow.
TEST(Recordset, WritesThatDoNotFitTheColumnAreRefused) {
    Books books;
    Recordset rs = books.db.openRecordset(QStringLiteral("select * from jzpz"));
    // One pending row serves all the cases, so a refused value must neither end the edit nor
    // disturb the fields set before it.
    rs.addNew();
    const struct {
        const char* field;
        QVariant value;
        qint64 error;
    } cases[] = {
        {"pz_fjzs", QStringLiteral("many"), engine_error::TypeMismatch},
        {"pz_date", QStringLiteral("2024-02-30"), engine_error::TypeMismatch},
        {"pz_date", QStringLiteral("next week"), engine_error::TypeMismatch},
        {"pz_id", QStringLiteral("12abc"), engine_error::TypeMismatch},
        {"pz_id", 1e30, engine_error::Overflow},
        {"pz_date", QStringLiteral("2024-3-5"), 0},
        {"pz_date", QDate(2024, 3, 5), 0},
        {"pz_id", QStringLiteral(" 42 "), 0},
    };
    // An error of 0 means the value is accepted. The accepted cases come last and so leave the
    // values checked next.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { rs.setValue(QString::fromLatin1(c.field), c.value); }), c.error)
            << c.field << " " << qPrintable(c.value.toString());
    // While a row is being added, value() shows what has been set so far, already converted to the
    // column's type.
    EXPECT_EQ(rs.value(QStringLiteral("pz_date")), QVariant(QDate(2024, 3, 5)));
    EXPECT_EQ(rs.value(QStringLiteral("pz_id")), QVariant(qlonglong(42)));
    // Drops the pending row, so nothing of this part reaches the table.
    rs.cancelUpdate();

    Recordset lines = books.db.openRecordset(QStringLiteral("select * from pzmx"));
    lines.addNew();
    // For an amount, empty text is an error and not zero. "1,000" is refused whole, where
    // moneyValue() would stop at the comma and read 1.
    for (const QVariant& bad : {QVariant(QStringLiteral("abc")), QVariant(QString()), QVariant(QStringLiteral("1,000"))})
        EXPECT_EQ(errorOf([&] { lines.setValue(QStringLiteral("jf_je"), bad); }), engine_error::TypeMismatch)
            << qPrintable(bad.toString());
    // The integer counts as whole units and no longer fits once scaled by 10000. The text is the
    // first whole number above the highest amount, 922337203685477.5807.
    for (const QVariant& huge : {QVariant(1e300), QVariant(std::numeric_limits<qlonglong>::max()),
                                 QVariant(QStringLiteral("922337203685478"))})
        EXPECT_EQ(errorOf([&] { lines.setValue(QStringLiteral("jf_je"), huge); }), engine_error::Overflow)
            << qPrintable(huge.toString());
}

// Quotes, an embedded NUL, line ends, outer blanks and a very long text must all survive writing,
// reading, finding and comparing unchanged.
TEST(Recordset, TextIsStoredVerbatimAsABoundValue) {
    Books books;
    books.db.execute(QStringLiteral("delete from zyb"));
    const QStringList texts = {
        QStringLiteral("O'Brien"),
        QStringLiteral("\"quoted\" and [bracketed]"),
        QStringLiteral("x'); DROP TABLE kmmx; --"),
        QStringLiteral("tab\there\nnew line\r\n"),
        QStringLiteral("nul\u0000inside"),
        QStringLiteral("  blanks around  "),
        QString(),
        QStringLiteral("提取现金 😀"),
        QString(100000, QChar(u'长')),
    };
    Recordset rs = books.db.openRecordset(QStringLiteral("select * from zyb"));
    for (const QString& t : texts)
        addSummary(rs, t);
    // Comparing the whole list checks the order too, and an added or missing row would show as
    // well.
    EXPECT_EQ(books.column(QStringLiteral("select zy_name from zyb"), QStringLiteral("zy_name")), texts);
    // kmmx still has rows, so the text that looks like a DROP TABLE statement was stored and not
    // run.
    EXPECT_EQ(books.db.openRecordset(QStringLiteral("select * from kmmx")).recordCount() > 0, true);
    for (const QString& t : texts) {
        // The texts are all different, so both the search and the bound where clause must reach
        // exactly the one row.
        rs.findFirst(QStringLiteral("zy_name"), t);
        EXPECT_FALSE(rs.noMatch()) << qPrintable(t.left(20));
        EXPECT_EQ(rs.value(QStringLiteral("zy_name")).toString(), t);
        Recordset where = books.db.openRecordset(QStringLiteral("select * from zyb where zy_name = ?"), {t});
        EXPECT_EQ(where.recordCount(), 1) << qPrintable(t.left(20));
    }
}

// After a hit the row found is current. After a miss the set stays where it was, and noMatch() is
// the only sign.
TEST(Recordset, FindFirstMakesTheMatchCurrentOrLeavesThePosition) {
    Books books;
    Recordset users = books.db.openRecordset(QStringLiteral("select * from User"));
    ASSERT_GE(users.recordCount(), 2);
    // The last row is the target so that the search, which starts from the first row, has to move.
    users.moveLast();
    const qlonglong lastId = users.value(QStringLiteral("PersonID")).toLongLong();
    users.moveFirst();
    users.findFirst(QStringLiteral("personid"), lastId);
    EXPECT_FALSE(users.noMatch());
    EXPECT_EQ(users.value(QStringLiteral("PersonID")).toLongLong(), lastId);
    const Bookmark at = users.bookmark();
    // An absent number, a Null and a text that is no number are all plain misses; none of them
    // raises an error.
    for (const QVariant& missing : {QVariant(lastId + 1000), QVariant(), QVariant(QStringLiteral("not a number"))}) {
        users.findFirst(QStringLiteral("PersonID"), missing);
        EXPECT_TRUE(users.noMatch());
        EXPECT_EQ(users.bookmark(), at);
    }
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("102"));
    EXPECT_FALSE(km.noMatch());
    EXPECT_EQ(km.text(QStringLiteral("km_id")), QStringLiteral("102"));
    // The trailing blank makes it another text. The check after it shows that the row found before
    // is still current.
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("102 "));  // text compares exactly
    EXPECT_TRUE(km.noMatch());
    EXPECT_EQ(km.text(QStringLiteral("km_id")), QStringLiteral("102"));
}

// A new row is reached through lastModified(), because adding it does not move the set. Its key is
// assigned by the database and can be read as soon as update() returns.
TEST(Recordset, AddedRowsGoLastAndShowTheirEngineAssignedKey) {
    Books books;
    Recordset users = books.db.openRecordset(QStringLiteral("select * from User"));
    const int before = users.recordCount();
    users.moveFirst();
    const Bookmark first = users.bookmark();
    qlonglong previous = 0;
    for (const char* name : {"North Desk", "South Desk"}) {
        users.addNew();
        users.setValue(QStringLiteral("PersonName"), QString::fromLatin1(name));
        // Empty text is written on purpose, to be told apart below from City, which is not set and
        // stays Null.
        users.setValue(QStringLiteral("PassWord"), QString());
        users.update();
        EXPECT_EQ(users.bookmark(), first);  // the current row stays where it was
        users.setBookmark(users.lastModified());
        const QVariant id = users.value(QStringLiteral("PersonID"));
        EXPECT_EQ(id.typeId(), QMetaType::LongLong);
        // In the first round this only asks for a positive key; in the second it asks for one
        // above the key just given out.
        EXPECT_GT(id.toLongLong(), previous);
        EXPECT_EQ(users.text(QStringLiteral("PersonName")), QString::fromLatin1(name));
        EXPECT_EQ(users.value(QStringLiteral("PassWord")), QVariant(QString()));  // empty text, not Null
        EXPECT_FALSE(users.value(QStringLiteral("City")).isValid());
        previous = id.toLongLong();
        // Goes back to the first row so that the next round can again check that adding does not
        // move the set.
        users.setBookmark(first);
    }
    EXPECT_EQ(users.recordCount(), before + 2);
    users.moveLast();
    EXPECT_EQ(users.value(QStringLiteral("PersonID")).toLongLong(), previous);

    // Defaults of the table show as soon as the row is written.
    Recordset pz = books.db.openRecordset(QStringLiteral("select * from jzpz"));
    pz.addNew();
    // Only the number is set, so the values checked below must have been read back from the table
    // after the insert.
    pz.setValue(QStringLiteral("pz_id"), 500);
    pz.update();
    pz.setBookmark(pz.lastModified());
    EXPECT_EQ(pz.value(QStringLiteral("pz_sh")), QVariant(QStringLiteral(" ")));
    EXPECT_EQ(pz.value(QStringLiteral("pz_fjzs")), QVariant(0.0));
}

// The key is an ordinary field for editing. After update() the set must look for the row under the
// new key, or the next edit would find nothing to change.
TEST(Recordset, EditingTheKeyOfAnAccountMovesTheRow) {
    Books books;
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("104"));
    ASSERT_FALSE(km.noMatch());
    km.edit();
    km.setValue(QStringLiteral("KM_ID"), QStringLiteral("106"));
    EXPECT_EQ(km.text(QStringLiteral("km_id")), QStringLiteral("106"));  // the edit shows before update
    km.update();
    EXPECT_EQ(km.text(QStringLiteral("km_id")), QStringLiteral("106"));
    km.edit();  // the row is found under its new key
    km.setValue(QStringLiteral("km_name"), QStringLiteral("改名"));
    km.update();
    // These two queries read the table itself: the second edit reached 106, and no copy was left
    // behind under 104.
    EXPECT_EQ(books.column(QStringLiteral("select km_name from kmmx where km_id = ?"), QStringLiteral("km_name"), {"106"}),
              QStringList({"改名"}));
    EXPECT_TRUE(books.column(QStringLiteral("select * from kmmx where km_id = '104'"), QStringLiteral("km_id")).isEmpty());

    // A key that exists already is refused and the row stays as it was.
    km.edit();
    km.setValue(QStringLiteral("km_id"), QStringLiteral("101"));
    // A duplicate key leaves the edit pending, so cancelUpdate() is still needed. Until then the
    // row would keep showing the refused key 101.
    EXPECT_EQ(errorOf([&] { km.update(); }), engine_error::DuplicateKey);
    km.cancelUpdate();
    EXPECT_EQ(km.text(QStringLiteral("km_id")), QStringLiteral("106"));
    km.addNew();
    km.setValue(QStringLiteral("km_id"), QStringLiteral("101"));
    // The same rule holds for a new row, not only for an edited one.
    EXPECT_EQ(errorOf([&] { km.update(); }), engine_error::DuplicateKey);
}

// Removing a row leaves a hole that stays the current position. Reads, edits and another removal
// fail there, but moves still work from it.
TEST(Recordset, DeletedRowStaysCurrentAndUnreadableUntilAMove) {
    Books books;
    Recordset km = books.db.openRecordset(QStringLiteral("select km_id from kmmx"));
    const int count = km.recordCount();
    // Peeks at the second key and returns to the first row, so that remove() below takes the first
    // one.
    const QString second = [&] { km.moveNext(); QString s = km.text(QStringLiteral("km_id")); km.moveFirst(); return s; }();
    km.remove();
    for (const auto& use : std::initializer_list<std::function<void()>>{
             [&] { km.value(QStringLiteral("km_id")); }, [&] { km.bookmark(); }, [&] { km.edit(); },
             [&] { km.remove(); }})
        EXPECT_EQ(errorOf(use), engine_error::NoCurrentRecord);
    // A deleted current row is not the end of the set, so a loop that tests eof() does not stop
    // early.
    EXPECT_FALSE(km.eof());
    // From the hole the move goes to the row right after it and does not skip one.
    km.moveNext();
    EXPECT_EQ(km.text(QStringLiteral("km_id")), second);
    EXPECT_EQ(km.recordCount(), count - 1);
    km.moveFirst();  // the hole is skipped
    EXPECT_EQ(km.text(QStringLiteral("km_id")), second);

    // The deleting loop of the callers: delete, move first, until EOF.
    Recordset zy = books.db.openRecordset(QStringLiteral("select * from zyb"));
    ASSERT_GT(zy.recordCount(), 0);
    // The loop ends because moveFirst() passes over the holes: with no row left it lands on eof().
    while (!zy.eof()) {
        zy.remove();
        zy.moveFirst();
    }
    EXPECT_TRUE(zy.bof());
    EXPECT_EQ(zy.recordCount(), 0);
    EXPECT_EQ(books.db.openRecordset(QStringLiteral("select * from zyb")).recordCount(), 0);
}

// In an empty set both eof() and bof() hold. Calls that need a row raise NoCurrentRecord, calls
// that need an open edit raise UpdateWithoutEdit, and moving to the first or last row is allowed.
TEST(Recordset, WithoutACurrentRowReadsAndWritesFail) {
    Books books;
    books.db.execute(QStringLiteral("delete from zyb"));
    Recordset rs = books.db.openRecordset(QStringLiteral("select * from zyb"));
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.bof());
    EXPECT_EQ(rs.recordCount(), 0);
    const struct {
        const char* name;
        std::function<void()> use;
        qint64 error;
    } cases[] = {
        {"value", [&] { rs.value(QStringLiteral("zy_name")); }, engine_error::NoCurrentRecord},
        {"text", [&] { rs.text(QStringLiteral("zy_name")); }, engine_error::NoCurrentRecord},
        {"bookmark", [&] { rs.bookmark(); }, engine_error::NoCurrentRecord},
        {"edit", [&] { rs.edit(); }, engine_error::NoCurrentRecord},
        {"remove", [&] { rs.remove(); }, engine_error::NoCurrentRecord},
        {"moveNext", [&] { rs.moveNext(); }, engine_error::NoCurrentRecord},
        {"lastModified", [&] { rs.lastModified(); }, engine_error::NoCurrentRecord},
        {"setBookmark", [&] { rs.setBookmark(3); }, engine_error::NoCurrentRecord},
        {"setValue", [&] { rs.setValue(QStringLiteral("zy_name"), 1); }, engine_error::UpdateWithoutEdit},
        {"update", [&] { rs.update(); }, engine_error::UpdateWithoutEdit},
        {"cancelUpdate", [&] { rs.cancelUpdate(); }, engine_error::UpdateWithoutEdit},
        {"moveFirst", [&] { rs.moveFirst(); }, 0},
        {"moveLast", [&] { rs.moveLast(); }, 0},
    };
    // The calls share one set, so a failing call must leave it as it was for the next one.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.use), c.error) << c.name;
    // The set stays past the end after this, so the new row is reached by going back one step.
    addSummary(rs, QStringLiteral("one"));
    EXPECT_TRUE(rs.eof());  // still past the end; the new row is last
    rs.movePrevious();
    EXPECT_EQ(rs.text(QStringLiteral("zy_name")), QStringLiteral("one"));
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    // One step before the first row is allowed and gives bof(); a second step is an error.
    EXPECT_EQ(errorOf([&] { rs.movePrevious(); }), engine_error::NoCurrentRecord);
}

// Sets share no copies of rows that could go stale: each must show what another set or a statement
// has written since.
TEST(Recordset, ARowChangedElsewhereIsReadAgainWhenReached) {
    Books books;
    Recordset a = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    // This set selects fewer columns than the other, so the change has to arrive by field and not
    // by position.
    Recordset b = books.db.openRecordset(QStringLiteral("select km_id, km_name, M01_Jffs from kmmx"));
    a.findFirst(QStringLiteral("km_id"), QStringLiteral("105"));
    a.edit();
    a.setValue(QStringLiteral("km_name"), QStringLiteral("新名称"));
    a.update();
    b.findFirst(QStringLiteral("km_id"), QStringLiteral("105"));
    EXPECT_EQ(b.text(QStringLiteral("km_name")), QStringLiteral("新名称"));

    books.db.execute(QStringLiteral("update kmmx set M01_Jffs = ? where km_id = ?"), {money(99), QStringLiteral("105")});
    // The set has not moved since the statement ran, so the current row too is read again.
    EXPECT_EQ(b.value(QStringLiteral("M01_Jffs")).value<Money>(), Money::fromRaw(99));
    a.moveFirst();
    a.findFirst(QStringLiteral("km_id"), QStringLiteral("105"));
    EXPECT_EQ(a.value(QStringLiteral("m01_jffs")).value<Money>(), Money::fromRaw(99));

    // A row deleted through another set: a bookmark to it reads as no current record,
    // and moves pass over it.
    b.findFirst(QStringLiteral("km_id"), QStringLiteral("107"));
    const Bookmark mark = b.bookmark();
    // Steps off the row before it is deleted, and keeps the neighbour's key to check the move
    // back.
    b.movePrevious();
    const QString before = b.text(QStringLiteral("km_id"));
    a.findFirst(QStringLiteral("km_id"), QStringLiteral("107"));
    a.remove();
    // Going to the bookmark of a deleted row is no error; reading there is.
    b.setBookmark(mark);
    EXPECT_EQ(errorOf([&] { b.value(QStringLiteral("km_id")); }), engine_error::NoCurrentRecord);
    b.movePrevious();
    EXPECT_EQ(b.text(QStringLiteral("km_id")), before);
    // From 106 or whichever row stands before it, the move passes over the hole of 107 and lands
    // on 108.
    b.moveNext();
    EXPECT_EQ(b.text(QStringLiteral("km_id")), QStringLiteral("108"));
}

// A rollback must restore the tables and also the sets that were open during the transaction,
// including rows they removed or added themselves.
TEST(Recordset, RollbackLeavesTablesAndOpenSetsAsBefore) {
    Books books;
    // Opens a new set each time, so it shows what the table holds.
    const auto snapshot = [&] {
        QStringList rows;
        Recordset rs = books.db.openRecordset(QStringLiteral("select * from kmmx"));
        for (; !rs.eof(); rs.moveNext())
            rows << rs.text(QStringLiteral("km_id")) + u'|' + rs.text(QStringLiteral("km_name")) + u'|' +
                        rs.text(QStringLiteral("M03_Dfye"));
        return rows;
    };
    const QStringList before = snapshot();
    Recordset open = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    // Walks the set opened before the changes, so it shows what that set believes. Comparing it
    // with snapshot() finds rows it failed to restore or forget.
    const auto readOpen = [&] {
        QStringList rows;
        for (open.moveFirst(); !open.eof(); open.moveNext())
            rows << open.text(QStringLiteral("km_id")) + u'|' + open.text(QStringLiteral("km_name")) + u'|' +
                        open.text(QStringLiteral("M03_Dfye"));
        return rows;
    };
    ASSERT_EQ(readOpen(), before);

    // Covers each kind of change in one go: an edit, a removal and an insert through the open set,
    // then a statement that touches each remaining row.
    const auto changeEverything = [&] {
        open.moveFirst();
        open.edit();
        open.setValue(QStringLiteral("km_name"), QStringLiteral("改了"));
        open.setValue(QStringLiteral("M03_Dfye"), money(5));
        open.update();
        open.moveNext();
        open.remove();
        addAccount(open, QStringLiteral("999"));
        books.db.execute(QStringLiteral("update kmmx set M03_Dfye = ?"), {money(77)});
    };
    books.db.beginTrans();
    EXPECT_TRUE(books.db.inTransaction());
    // Transactions do not nest. The refused second call leaves the first one running, as the
    // rollback below needs.
    EXPECT_EQ(errorOf([&] { books.db.beginTrans(); }), engine_error::TransactionError);
    changeEverything();
    // Without a visible change here, the comparisons after the rollback would prove nothing.
    ASSERT_NE(snapshot(), before);
    books.db.rollback();
    EXPECT_FALSE(books.db.inTransaction());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(readOpen(), before);
    open.moveFirst();
    EXPECT_EQ(open.value(QStringLiteral("M03_Dfye")).value<Money>(), Money());  // the current row too

    // The guard rolls back when left without commit, and keeps the changes after commit.
    try {
        // The exception leaves the block before any commit, so the guard's destructor has to undo
        // the changes.
        Transaction t(books.db);
        changeEverything();
        throw std::runtime_error("failure part-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(snapshot(), before);
    {
        // Without the commit() this change would be undone at the closing brace, like the one
        // above.
        Transaction t(books.db);
        books.db.execute(QStringLiteral("update kmmx set km_name = 'x' where km_id = '101'"));
        t.commit();
    }
    EXPECT_EQ(books.column(QStringLiteral("select km_name from kmmx where km_id = '101'"), QStringLiteral("km_name")),
              QStringList({"x"}));
    // With no transaction open both calls are errors, which also shows that the two guards ended
    // theirs.
    EXPECT_EQ(errorOf([&] { books.db.commitTrans(); }), engine_error::TransactionError);
    EXPECT_EQ(errorOf([&] { books.db.rollback(); }), engine_error::TransactionError);
}

// Checks the functions that statements may use, on their edges. left() counts characters and not
// bytes, Null in gives Null out, and a date that does not exist has no year.
TEST(Recordset, SqlFunctionsOfTheStatements) {
    Books books;
    const struct {
        const char* expression;
        QVariantList params;
        QVariant expected;
    } cases[] = {
        {"left(?, 2)", {QStringLiteral("甲乙丙")}, QStringLiteral("甲乙")},
        {"left(?, 9)", {QStringLiteral("ab")}, QStringLiteral("ab")},
        {"left(?, 0)", {QStringLiteral("ab")}, QString()},
        {"LEFT(?, 1)", {QStringLiteral("xy")}, QStringLiteral("x")},
        {"left(?, 2)", {QVariant()}, QVariant()},
        {"val(?)", {QStringLiteral(" 12abc")}, 12.0},
        {"val(?)", {QStringLiteral("-1.5e2x")}, -150.0},
        {"val(?)", {QStringLiteral("abc")}, 0.0},
        {"val(?)", {QVariant()}, QVariant()},
        {"year(?)", {QStringLiteral("2024-03-15")}, qlonglong(2024)},
        {"month(?)", {QStringLiteral("2024-03-15 10:20:00")}, qlonglong(3)},
        {"month(?)", {QDate(1999, 12, 31)}, qlonglong(12)},
        {"year(?)", {QVariant()}, QVariant()},
        {"year(?)", {QStringLiteral("2024-02-30")}, QVariant()},
        {"trim(?)", {QStringLiteral("  a b  ")}, QStringLiteral("a b")},
        {"trim(?) = ''", {QStringLiteral("   ")}, qlonglong(1)},
        {"1 = True", {}, qlonglong(1)},
    };
    for (const auto& c : cases) {
        // The alias v gives each expression the same field name to read, whatever its text is.
        Recordset rs = books.db.openRecordset(QStringLiteral("select %1 as v").arg(QLatin1String(c.expression)), c.params);
        EXPECT_EQ(rs.value(QStringLiteral("v")), c.expected) << c.expression;
    }
    books.db.execute(QStringLiteral("delete from jzpz"));
    // Voucher 2 shares only the year and voucher 3 only the month with the date sought, so both
    // conditions must work for voucher 1 alone to remain.
    books.db.execute(QStringLiteral("insert into jzpz (pz_id, pz_date) values (1, '2024-03-01'), (2, '2024-04-01'), "
                                    "(3, '2023-03-09')"));
    EXPECT_EQ(books.column(QStringLiteral("select pz_id from jzpz where year(pz_date) = ? and month(pz_date) = ?"),
                           QStringLiteral("pz_id"), {2024, 3}),
              QStringList({"1"}));
    const int details = books.db.openRecordset(QStringLiteral("select * from kmmx where km_mx = True")).recordCount();
    const int parents = books.db.openRecordset(QStringLiteral("select * from kmmx where km_mx = False")).recordCount();
    EXPECT_GT(details, 0);
    EXPECT_GT(parents, 0);
    // The two parts add up to the whole, so True and False between them match each account and
    // none has a Null there.
    EXPECT_EQ(details + parents, books.db.openRecordset(QStringLiteral("select * from kmmx")).recordCount());
}

// A set can be written when its rows are rows of one table. Joins, groupings, distinct rows and
// totals can be read only, and the refusal comes at edit(), addNew() or remove(), before any value
// is set.
TEST(Recordset, JoinsAndExpressionsAreReadOnly) {
    Books books;
    books.db.execute(QStringLiteral("delete from pzmx"));
    books.db.execute(QStringLiteral("delete from jzpz"));
    books.db.execute(QStringLiteral("insert into jzpz (pz_id, pz_date) values (1, '2024-03-01')"));
    // The literal 10000 is a raw count and reads as 1 unit below.
    books.db.execute(QStringLiteral("insert into pzmx (pz_id, km_id, jf_je) values (1, '101', 10000), (1, '102', 0)"));
    Recordset join = books.db.openRecordset(
        QStringLiteral("select * from jzpz,pzmx where jzpz.pz_id=pzmx.pz_id order by jzpz.pz_id"));
    EXPECT_FALSE(join.updatable());
    EXPECT_EQ(join.recordCount(), 2);
    // The table prefix picks a column by its origin, which helps in a join where both tables have
    // a pz_id.
    EXPECT_EQ(join.value(QStringLiteral("pzmx.km_id")), QVariant(QStringLiteral("101")));
    EXPECT_EQ(join.value(QStringLiteral("jf_je")).value<Money>(), Money::fromUnits(1));
    EXPECT_EQ(join.value(QStringLiteral("pz_date")), QVariant(QDate(2024, 3, 1)));
    EXPECT_EQ(errorOf([&] { join.edit(); }), engine_error::NotUpdatable);
    EXPECT_EQ(errorOf([&] { join.addNew(); }), engine_error::NotUpdatable);
    EXPECT_EQ(errorOf([&] { join.remove(); }), engine_error::NotUpdatable);

    for (const char* sql : {"select count(*) as n from kmmx", "select distinct km_mx from kmmx",
                            "select km_mx from kmmx group by km_mx",
                            "select * from jzpz inner join pzmx on jzpz.pz_id = pzmx.pz_id"})
        EXPECT_FALSE(books.db.openRecordset(QString::fromLatin1(sql)).updatable()) << sql;

    // One computed column does not make the whole set read-only. The edit may begin, and only
    // setting the computed field is refused.
    Recordset km = books.db.openRecordset(QStringLiteral("select km_id, trim(km_name) as name from kmmx"));
    EXPECT_TRUE(km.updatable());
    km.edit();
    EXPECT_EQ(errorOf([&] { km.setValue(QStringLiteral("name"), QStringLiteral("x")); }), engine_error::NotUpdatable);
}

// Unknown tables, too few or too many parameters, a second statement and a statement that returns
// no rows are all refused with SqlError. The error also names the call it came from.
TEST(Recordset, StatementErrorsNameTheirCause) {
    Books books;
    const struct {
        const char* sql;
        QVariantList params;
    } cases[] = {
        {"select * from nowhere", {}},
        {"select * from kmmx where km_id = ?", {}},
        {"select * from kmmx", {1}},
        {"select * from kmmx; delete from kmmx", {}},
        {"delete from kmmx", {}},
    };
    for (const auto& c : cases) {
        try {
            books.db.openRecordset(QString::fromLatin1(c.sql), c.params);
            ADD_FAILURE() << c.sql;
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), engine_error::SqlError) << c.sql;
            EXPECT_EQ(e.source(), QStringLiteral("Database::openRecordset"));
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
    EXPECT_GT(books.db.openRecordset(QStringLiteral("select * from kmmx")).recordCount(), 0);  // nothing was deleted
    // execute() is checked for the message itself, which must name the missing table.
    try {
        books.db.execute(QStringLiteral("select * from nowhere"));
        ADD_FAILURE();
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("语句不能解析：数据表“nowhere”不存在"));
    }
}

// SQLite lets a column hold values of another type, so an amount is checked when it is read.
// Anything but an integer or Null is a TypeMismatch: 12.5 is not taken for twelve and a half,
// since nothing tells what unit was meant.
TEST(Recordset, MoneyFieldsHoldingSomethingElseFailToRead) {
    Books books;
    books.db.execute(QStringLiteral("delete from mxzcx"));
    // As another program may have written them: only whole ten-thousandths are amounts.
    const struct {
        const char* literal;
        QVariant expected;  // invalid with error 0: Null
        qint64 error;
    } cases[] = {
        {"123456", money(123456), 0},
        {"-1", money(-1), 0},
        {"9223372036854775807", money(std::numeric_limits<int64_t>::max()), 0},
        {"NULL", QVariant(), 0},
        {"12.5", {}, engine_error::TypeMismatch},
        {"'12.50'", {}, engine_error::TypeMismatch},
        {"'abc'", {}, engine_error::TypeMismatch},
        {"''", {}, engine_error::TypeMismatch},
        {"1e19", {}, engine_error::TypeMismatch},
        {"x'00'", {}, engine_error::TypeMismatch},
    };
    int id = 0;
    // The literals are pasted into the statement and not bound, so that SQLite stores them as
    // written, without the conversion that amounts go through. The rising number keeps the rows in
    // the order of the cases.
    for (const auto& c : cases)
        books.db.execute(QStringLiteral("insert into mxzcx (pz_id, jf_je) values (%1, %2)")
                             .arg(++id)
                             .arg(QLatin1String(c.literal)));
    Recordset rs = books.db.openRecordset(QStringLiteral("select * from mxzcx"));
    for (const auto& c : cases) {
        QVariant got;
        // A read that fails leaves the set on its row, so text() can be tried on the same one and
        // the loop can go on.
        EXPECT_EQ(errorOf([&] { got = rs.value(QStringLiteral("jf_je")); }), c.error) << c.literal;
        EXPECT_EQ(errorOf([&] { rs.text(QStringLiteral("jf_je")); }), c.error) << c.literal;
        // After an expected error got is still empty, so there is nothing to compare.
        if (c.error == 0) {
            EXPECT_EQ(got, c.expected) << c.literal;
        }
        rs.moveNext();
    }
}

// An amount written to an integer field is rounded to a whole number, with a half going to the
// even neighbour: 2.5 gives 2 and 3.5 gives 4. This differs from the rounding to four decimals,
// where a half goes away from zero.
TEST(Recordset, IntegerFieldsTakeAmountsExactly) {
    Books books;
    Recordset rs = books.db.openRecordset(QStringLiteral("select * from jzpz"));
    rs.addNew();
    const struct {
        int64_t raw;
        qlonglong expected;  // half to even, on the exact amount
    } cases[] = {
        {25000, 2}, {35000, 4}, {-25000, -2}, {-35000, -4}, {24999, 2}, {-15001, -2},
        {9223372036854774999, 922337203685477},  // a double would make this ...477.5 and round up
        {std::numeric_limits<int64_t>::max(), 922337203685478},
    };
    for (const auto& c : cases) {
        // The row is not written, so the amounts can follow one another in the same pending row;
        // value() shows each one after its conversion.
        rs.setValue(QStringLiteral("pz_id"), money(c.raw));
        EXPECT_EQ(rs.value(QStringLiteral("pz_id")), QVariant(c.expected)) << c.raw;
    }
}

// Forty numbered rows are deleted from the front, from the back and then onwards from the middle.
// A row skipped or visited twice would show in the numbers collected or in the counts.
TEST(Recordset, DeletingLoopsFromEitherEndVisitEveryRowOnce) {
    Books books;
    books.db.execute(QStringLiteral("delete from zyb"));
    for (int i = 0; i < 40; ++i)
        books.db.execute(QStringLiteral("insert into zyb values (?)"), {QString::number(i)});
    Recordset rs = books.db.openRecordset(QStringLiteral("select * from zyb"));
    rs.moveFirst();
    // Marks row "0", which the first loop deletes, so that it can serve later as a position inside
    // the holes.
    const Bookmark first = rs.bookmark();
    QStringList deleted;
    for (int i = 0; i < 10; ++i) {  // from the front: delete, MoveFirst
        deleted << rs.text(QStringLiteral("zy_name"));
        rs.remove();
        rs.moveFirst();
    }
    // The ten rows taken from the front are already in the list, so the limit of 20 removes ten
    // more, 39 down to 30. Rows 10 to 29 remain.
    for (rs.moveLast(); deleted.size() < 20; rs.moveLast()) {  // from the back: delete, MoveLast
        deleted << rs.text(QStringLiteral("zy_name"));
        rs.remove();
    }
    EXPECT_EQ(deleted.mid(0, 3), QStringList({"0", "1", "2"}));
    EXPECT_EQ(deleted.mid(10, 3), QStringList({"39", "38", "37"}));
    EXPECT_EQ(rs.recordCount(), 20);
    rs.moveFirst();
    EXPECT_EQ(rs.text(QStringLiteral("zy_name")), QStringLiteral("10"));
    rs.moveLast();
    EXPECT_EQ(rs.text(QStringLiteral("zy_name")), QStringLiteral("29"));
    rs.movePrevious();
    EXPECT_EQ(rs.text(QStringLiteral("zy_name")), QStringLiteral("28"));
    // The bookmark leads to a hole with nothing but holes before it. Moving back therefore ends at
    // bof(), and moving on from there skips all ten holes to reach row "10".
    rs.setBookmark(first);
    EXPECT_EQ(errorOf([&] { rs.value(QStringLiteral("zy_name")); }), engine_error::NoCurrentRecord);
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
    rs.moveNext();
    EXPECT_EQ(rs.text(QStringLiteral("zy_name")), QStringLiteral("10"));
    // The rest, with MoveNext; then nothing is left from either end.
    while (!rs.eof()) {
        // Removing and then moving on works because the hole keeps its place. The loop starts at
        // row "10", the first one left, so it meets all 20.
        rs.remove();
        rs.moveNext();
    }
    EXPECT_EQ(rs.recordCount(), 0);
    // On a set emptied row by row this must behave as on one that was opened empty.
    rs.moveLast();
    EXPECT_TRUE(rs.eof() && rs.bof());
}

// A set that has lost a row must not take a later row for it just because the new one has the same
// key. The case is tried with the hidden row number of zyb and with the account code of kmmx.
TEST(Recordset, ADeletedRowStaysDeletedWhenItsKeyIsTakenAgain) {
    Books books;
    books.db.execute(QStringLiteral("delete from zyb"));
    books.db.execute(QStringLiteral("insert into zyb values ('a'), ('b')"));
    Recordset a = books.db.openRecordset(QStringLiteral("select * from zyb"));
    Recordset b = books.db.openRecordset(QStringLiteral("select * from zyb"));
    // 'b' has to be the last row: SQLite gives a new row the highest number plus one, so only the
    // last number is handed out again.
    a.moveLast();
    a.remove();
    addSummary(b, QStringLiteral("c"));  // takes the row number 'b' had
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    Recordset other = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("104"));
    km.remove();
    // Takes the code just freed, through a set that had no part in the removal.
    addAccount(other, QStringLiteral("104"), QStringLiteral("另一个"));

    EXPECT_EQ(books.column(QStringLiteral("select * from zyb"), QStringLiteral("zy_name")), QStringList({"a", "c"}));
    QStringList seen;
    // The old set shows neither 'b' nor 'c': rows that another set adds do not appear in a set
    // already open.
    for (a.moveFirst(); !a.eof(); a.moveNext())
        seen << a.text(QStringLiteral("zy_name"));
    EXPECT_EQ(seen, QStringList({"a"}));
    EXPECT_EQ(a.recordCount(), 1);
    // Account 104 exists again in the table, but it is not the row this set once held.
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("104"));
    EXPECT_TRUE(km.noMatch());
}

// A set remembers its rows by key, so when another set changes a key the first must be told, or it
// would lose the row or read a different one.
TEST(Recordset, OtherSetsFollowARowToItsNewKey) {
    Books books;
    Recordset a = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    Recordset b = books.db.openRecordset(QStringLiteral("select km_id, km_name from kmmx"));
    b.findFirst(QStringLiteral("km_id"), QStringLiteral("104"));
    // Taken while the row is still 104. The same bookmark must lead to it after two changes of its
    // key.
    const Bookmark mark = b.bookmark();
    a.findFirst(QStringLiteral("km_id"), QStringLiteral("104"));
    a.edit();
    a.setValue(QStringLiteral("km_id"), QStringLiteral("106"));
    a.update();
    addAccount(a, QStringLiteral("104"), QStringLiteral("新的104"));  // the old key names another row now
    // The second change, from 106 to 1061, shows that the row is followed step by step and not
    // just once.
    a.findFirst(QStringLiteral("km_id"), QStringLiteral("106"));
    a.edit();
    a.setValue(QStringLiteral("km_id"), QStringLiteral("1061"));
    a.update();

    b.setBookmark(mark);
    EXPECT_EQ(b.text(QStringLiteral("km_id")), QStringLiteral("1061"));
    EXPECT_EQ(b.text(QStringLiteral("km_name")), QStringLiteral("有价证券"));
    // Writing goes through the followed key as well. Under the old one this edit would rename the
    // new account 104.
    b.edit();
    b.setValue(QStringLiteral("km_name"), QStringLiteral("证券"));
    b.update();
    EXPECT_EQ(books.column(QStringLiteral("select km_name from kmmx where km_id in ('104', '1061') order by km_id"),
                           QStringLiteral("km_name")),
              QStringList({"新的104", "证券"}));

    // Jump keys the other way round: the sets still hold the right rows.
    Recordset jz = books.db.openRecordset(QStringLiteral("select * from jzpz"));
    addVoucher(jz, 1);
    addVoucher(jz, 2);
    Recordset view = books.db.openRecordset(QStringLiteral("select pz_id, pz_zd from jzpz"));
    // Swaps the numbers 1 and 2 by way of 3: 1 becomes 3, 2 becomes 1, then 3 becomes 2. Each
    // number is free when it is taken, yet 1 and 2 end up naming the other row.
    for (const auto& [from, to] : {std::pair{1, 3}, {2, 1}, {3, 2}}) {
        jz.findFirst(QStringLiteral("pz_id"), from);
        jz.edit();
        jz.setValue(QStringLiteral("pz_id"), to);
        // The row now numbered 3 started as 1, so it is labelled by that first number and both
        // labels tell where a row began.
        jz.setValue(QStringLiteral("pz_zd"), QStringLiteral("was %1").arg(from == 3 ? 1 : from));
        jz.update();
    }
    QStringList rows;
    for (view.moveFirst(); !view.eof(); view.moveNext())
        rows << view.text(QStringLiteral("pz_id")) + u'=' + view.text(QStringLiteral("pz_zd"));
    EXPECT_EQ(rows, QStringList({"2=was 1", "1=was 2"}));  // in the order the set first read them
}

// What a row holds after update() is not just what was set: triggers and computed columns can
// change more. The set must read the row again and not keep its own version.
TEST(Recordset, WhatTheTableMakesOfAWriteIsReadBack) {
    Books books;
    // The trigger fires on pz_sh and writes pz_zd, so it does not set itself off again.
    books.db.execute(QStringLiteral("create trigger stamp_maker after update of pz_sh on jzpz begin "
                                    "update jzpz set pz_zd = 'trigger' where pz_id = new.pz_id; end"));
    Recordset pz = books.db.openRecordset(QStringLiteral("select * from jzpz"));
    addVoucher(pz, 1);
    pz.moveFirst();
    pz.edit();
    pz.setValue(QStringLiteral("pz_sh"), QStringLiteral("邓立新"));
    pz.update();
    EXPECT_EQ(pz.text(QStringLiteral("pz_zd")), QStringLiteral("trigger"));

    Recordset km = books.db.openRecordset(QStringLiteral("select km_id, trim(km_name) as name, km_name from kmmx"));
    km.edit();
    km.setValue(QStringLiteral("km_name"), QStringLiteral("  带空格  "));
    km.update();
    // The trimmed name is worked out anew from the stored text, while km_name keeps its blanks.
    EXPECT_EQ(km.text(QStringLiteral("name")), QStringLiteral("带空格"));
    EXPECT_EQ(km.text(QStringLiteral("km_name")), QStringLiteral("  带空格  "));
}

// A column vanishes between setting a value and writing it. The write must fail with an error and
// not put the amount into another column, and sets opened afterwards must work with the new
// columns.
TEST(Recordset, ColumnsChangedUnderAnOpenSetFailCleanly) {
    Books books;
    Recordset rs = books.db.openRecordset(QStringLiteral("select * from zzcx"));
    rs.addNew();
    rs.setValue(QStringLiteral("km_id"), QStringLiteral("101"));
    // This pending value belongs to a column that is dropped before the update.
    rs.setValue(QStringLiteral("ye"), money(5));
    books.db.execute(QStringLiteral("alter table zzcx drop column fx"));
    books.db.execute(QStringLiteral("alter table zzcx drop column ye"));
    Recordset fresh = books.db.openRecordset(QStringLiteral("select * from zzcx"));  // reads the new columns
    EXPECT_EQ(errorOf([&] { rs.update(); }), engine_error::SqlError);
    // The failed write leaves the edit pending, so it still has to be cancelled.
    rs.cancelUpdate();
    // The table had seven columns, and two have been dropped.
    EXPECT_EQ(fresh.fieldCount(), 5);
    fresh.addNew();
    fresh.setValue(QStringLiteral("km_id"), QStringLiteral("101"));
    fresh.setValue(QStringLiteral("jf"), money(7));
    fresh.update();
    fresh.moveFirst();
    EXPECT_EQ(fresh.value(QStringLiteral("jf")), money(7));
}

// Two writers of one row: a record set's edit, and execute() or another record set. Whatever the
// order, one never writes back an amount it read before the other's change.
TEST(Recordset, AnEditNeverLosesAChangeMadeElsewhere) {
    // Both writers below work on this one account and this one amount.
    const QString code = QStringLiteral("105");
    const QString period = QStringLiteral("M01_Jffs");
    const struct {
        const char* name;
        bool throughExecute;
    } writers[] = {{"execute", true}, {"record set", false}};
    // Each writer gets its own books, so the amount starts again from zero and the same sums hold:
    // 5, 105, 1105, 1112 and 1113.
    for (const auto& w : writers) {
        Books books;
        Recordset a = books.db.openRecordset(QStringLiteral("select * from kmmx"));
        Recordset b = books.db.openRecordset(QStringLiteral("select km_id, M01_Jffs from kmmx where km_id = ?"), {code});
        const auto add = [&](int64_t units) {  // the other writer's read-modify-write
            if (w.throughExecute) {
                // The addition happens inside the statement, so it starts from the stored amount.
                books.db.execute(QStringLiteral("update kmmx set M01_Jffs = M01_Jffs + ? where km_id = ?"),
                                 {Money::fromUnits(units), code});
                return;
            }
            b.edit();
            // The amount is read after edit(), so the sum starts from what the table holds at that
            // moment.
            b.setValue(period, b.money(period) + Money::fromUnits(units));
            b.update();
        };
        // Reads through a new set, independent of anything that a or b remembers.
        const auto stored = [&] {
            Recordset rs = books.db.openRecordset(QStringLiteral("select M01_Jffs from kmmx where km_id = ?"), {code});
            return rs.money(period);
        };
        a.findFirst(QStringLiteral("km_id"), code);

        // Another field written while an edit is pending shows after update(), and stays.
        a.edit();
        a.setValue(QStringLiteral("km_name"), QStringLiteral("新名称"));
        add(5);
        // Only the name that was set is written. Writing the whole row as it was read would put
        // the old zero back over the 5.
        a.update();
        EXPECT_EQ(a.money(period), Money::fromUnits(5)) << w.name;
        a.moveFirst();
        a.findFirst(QStringLiteral("km_id"), code);
        EXPECT_EQ(a.money(period), Money::fromUnits(5)) << w.name;

        a.edit();
        // The edit began after the other writer's 5 was stored, so reading 5 and writing 105 is no
        // conflict.
        a.setValue(period, a.money(period) + Money::fromUnits(100));
        a.update();
        EXPECT_EQ(stored(), Money::fromUnits(105)) << w.name;
        add(1000);
        EXPECT_EQ(stored(), Money::fromUnits(1105)) << w.name;
        // The set has not moved since the other writer added 1000, so its current row must be read
        // again to show 1105.
        EXPECT_EQ(a.money(period), Money::fromUnits(1105)) << w.name;
        EXPECT_EQ(a.text(QStringLiteral("km_name")), QStringLiteral("新名称")) << w.name;

        // The same field changed elsewhere between the edit's read and its write: nothing is
        // written, the edit is dropped, and the row reads as the table holds it.
        a.edit();
        const Money read = a.money(period);
        // The table now holds 1112 while the edit still works from 1105. Writing 1106 would lose
        // these 7.
        add(7);
        EXPECT_EQ(a.money(period), read) << w.name;  // the edit goes on from what it read
        a.setValue(period, read + Money::fromUnits(1));
        EXPECT_EQ(errorOf([&] { a.update(); }), engine_error::WriteConflict) << w.name;
        // There is no edit left to cancel. A conflict drops it, unlike a duplicate key, which
        // leaves it pending.
        EXPECT_EQ(errorOf([&] { a.cancelUpdate(); }), engine_error::UpdateWithoutEdit) << w.name;
        EXPECT_EQ(stored(), Money::fromUnits(1112)) << w.name;
        EXPECT_EQ(a.money(period), Money::fromUnits(1112)) << w.name;
        // The way on after a conflict is to begin again: the new edit reads 1112, so adding 1
        // gives 1113 and keeps both changes.
        a.edit();
        a.setValue(period, a.money(period) + Money::fromUnits(1));
        a.update();
        EXPECT_EQ(stored(), Money::fromUnits(1113)) << w.name;
    }
}
