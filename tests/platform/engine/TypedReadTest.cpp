// Typed reads: a value of the type asked for, or TypeMismatch naming the field; never a 0 or a
// true made of something else. Money goes straight into parameter lists.
#include "tests/platform/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace engine;
using engine_test::Books;
using engine_test::errorOf;

namespace {

// Chooses the accessor a case goes through: value() followed by text(), money(), integer() or
// flag().
enum class Read { Value, Money, Integer, Flag };

// Raw amounts are ten-thousandths, so 123456 stands for 12.3456. The QVariant wrapping lets money
// share the expected column with the other types.
QVariant amount(int64_t raw) { return QVariant::fromValue(Money::fromRaw(raw)); }

}  // namespace

TEST(TypedRead, GivesTheTypeOrNamesTheFieldThatIsNot) {
    Books books;
    // One column for each declared type. SQLite does not hold a column to its type: a CURRENCY or
    // BOOLEAN column keeps 'abc' as text and 12.5 as a real, which is how the cases below get
    // wrong values into the table.
    books.db.execute(QStringLiteral("create table probe_table (id INTEGER PRIMARY KEY, m CURRENCY, i INTEGER, "
                                    "b BOOLEAN, s TEXT, r REAL)"));
    const qint64 mismatch = engine_error::TypeMismatch;
    // For a plain column the declared type decides as well as the value: 10000 in m is no Integer
    // and 100 in i is no Money. An expression has no declared type, so its value decides: sum(m)
    // reads as Money, i * 2 gives 84 as an Integer, while sum(r) at 1.5 and i + 0 at 2 are
    // refused. NULL reads as zero or false through the typed accessors and as an empty value
    // through value().
    const struct {
        const char* column;
        const char* literal;  // as stored in the column
        const char* expr;     // the result column read; null: the column itself
        Read read;
        QVariant expected;  // with error 0
        qint64 error;
    } cases[] = {
        {"m", "123456", nullptr, Read::Money, amount(123456), 0},
        {"m", "NULL", nullptr, Read::Money, amount(0), 0},
        {"m", "12.5", nullptr, Read::Money, {}, mismatch},
        {"m", "'abc'", nullptr, Read::Money, {}, mismatch},
        {"s", "'100'", nullptr, Read::Money, {}, mismatch},
        {"i", "100", nullptr, Read::Money, {}, mismatch},
        {"r", "1.5", nullptr, Read::Money, {}, mismatch},
        {"b", "1", nullptr, Read::Money, {}, mismatch},
        {"m", "123456", "sum(m)", Read::Money, amount(123456), 0},
        {"m", "NULL", "sum(m)", Read::Money, amount(0), 0},
        {"r", "1.5", "sum(r)", Read::Money, {}, mismatch},
        {"s", "'5'", "s || ''", Read::Money, {}, mismatch},

        {"i", "42", nullptr, Read::Integer, qlonglong(42), 0},
        {"i", "NULL", nullptr, Read::Integer, qlonglong(0), 0},
        {"i", "'abc'", nullptr, Read::Integer, {}, mismatch},
        {"i", "2.5", nullptr, Read::Integer, {}, mismatch},
        {"m", "10000", nullptr, Read::Integer, {}, mismatch},
        {"s", "'7'", nullptr, Read::Integer, {}, mismatch},
        {"r", "7", nullptr, Read::Integer, {}, mismatch},
        {"b", "1", nullptr, Read::Integer, {}, mismatch},
        {"i", "42", "i * 2", Read::Integer, qlonglong(84), 0},
        {"r", "1.5", "r * 2", Read::Integer, {}, mismatch},

        {"b", "1", nullptr, Read::Flag, true, 0},
        {"b", "0", nullptr, Read::Flag, false, 0},
        {"b", "NULL", nullptr, Read::Flag, false, 0},
        {"b", "True", nullptr, Read::Flag, true, 0},
        {"b", "2", nullptr, Read::Flag, {}, mismatch},
        {"b", "-1", nullptr, Read::Flag, {}, mismatch},
        {"b", "'True'", nullptr, Read::Flag, {}, mismatch},
        {"b", "0.5", nullptr, Read::Flag, {}, mismatch},
        {"i", "1", nullptr, Read::Flag, {}, mismatch},
        {"s", "'1'", nullptr, Read::Flag, {}, mismatch},
        {"b", "1", "b = 1", Read::Flag, true, 0},
        {"i", "2", "i + 0", Read::Flag, {}, mismatch},

        // What a flag holds reads the same through value() and text().
        {"b", "1", nullptr, Read::Value, true, 0},
        {"b", "NULL", nullptr, Read::Value, {}, 0},
        {"b", "2", nullptr, Read::Value, {}, mismatch},
        {"b", "-1", nullptr, Read::Value, {}, mismatch},
        {"b", "'abc'", nullptr, Read::Value, {}, mismatch},
        {"b", "'True'", nullptr, Read::Value, {}, mismatch},
        {"b", "0.5", nullptr, Read::Value, {}, mismatch},
    };
    int id = 0;
    for (const auto& c : cases) {
        const QString column = QString::fromLatin1(c.column);
        const QString expr = c.expr ? QString::fromLatin1(c.expr) : column;
        const QString what = expr + QStringLiteral(" holding ") + QLatin1String(c.literal);
        // The literal goes into the SQL text and is not bound, so SQLite itself parses NULL, True
        // or 'abc' with its own type. The id is raised for each case, so the query below finds
        // just the row added here.
        books.db.execute(QStringLiteral("insert into probe_table (id, %1) values (?, %2)").arg(column, QLatin1String(c.literal)),
                         {++id});
        // The alias gives columns and expressions the same field name, which the error message is
        // then expected to quote.
        Recordset rs =
            books.db.openRecordset(QStringLiteral("select %1 as probe from probe_table where id = ?").arg(expr), {id});
        const QString field = QStringLiteral("probe");
        QVariant got;
        QString description;
        try {
            switch (c.read) {
            case Read::Value:
                got = rs.value(field);
                // The result is dropped; the call is there because text() must not throw for a
                // flag that value() has accepted.
                rs.text(field);
                break;
            case Read::Money:
                got = rs.money(field);
                break;
            case Read::Integer:
                got = qlonglong(rs.integer(field));
                break;
            case Read::Flag:
                got = rs.flag(field);
                break;
            }
        } catch (const NumberedError& e) {
            // A case expected to succeed has error 0, so an unexpected throw fails here with the
            // engine's number.
            EXPECT_EQ(e.number(), c.error) << qPrintable(what);
            EXPECT_TRUE(e.description().contains(QStringLiteral("字段“probe”"))) << qPrintable(e.description());
            continue;
        }
        // Reached only when nothing was thrown, so a case that should have been refused fails
        // here.
        EXPECT_EQ(c.error, 0) << qPrintable(what);
        EXPECT_EQ(got, c.expected) << qPrintable(what);
    }
}

// Typed reads see the values set during an edit before update() writes them, converted to the
// field's type: the text "12.5" reads back as raw 125000.
TEST(TypedRead, PendingValuesReadTyped) {
    Books books;
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    km.edit();
    km.setValue(QStringLiteral("M01_Jffs"), QStringLiteral("12.5"));
    km.setValue(QStringLiteral("km_mx"), false);
    EXPECT_EQ(km.money(QStringLiteral("M01_Jffs")), Money::fromRaw(125000));
    EXPECT_FALSE(km.flag(QStringLiteral("km_mx")));
    // Starts a new row while the edit is still pending. The amount then reads as zero, so the 12.5
    // set in the edit does not carry over.
    km.addNew();
    EXPECT_EQ(km.money(QStringLiteral("M01_Jffs")), Money());  // not set yet: Null
    km.cancelUpdate();
    // Puts the set back on a real row, so that the unknown name is what the error is about.
    km.moveFirst();
    EXPECT_EQ(errorOf([&] { km.integer(QStringLiteral("no_such_field")); }), engine_error::ItemNotFound);
}

TEST(TypedRead, MoneyGoesStraightIntoParameterLists) {
    Books books;
    const Money amount = Money::fromRaw(1234567);
    // execute() returns the number of rows changed; one row means the key was found.
    EXPECT_EQ(books.db.execute(QStringLiteral("update kmmx set M01_Jffs = ? where km_id = ?"), {amount, QStringLiteral("101")}), 1);
    Recordset rs = books.db.openRecordset(QStringLiteral("select km_id, M01_Jffs, M01_Jffs as raw_copy from kmmx "
                                                         "where M01_Jffs = ?"),
                                          {amount});
    // The amount is matched exactly as 1234567, and the reads below need the set to stand on that
    // one row.
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.text(QStringLiteral("km_id")), QStringLiteral("101"));
    EXPECT_EQ(rs.money(QStringLiteral("M01_Jffs")), amount);
    // Bound as the raw integer: an expression over the column sees ten-thousandths.
    Recordset sum = books.db.openRecordset(QStringLiteral("select sum(M01_Jffs) + ? as total from kmmx"), {amount});
    EXPECT_EQ(sum.money(QStringLiteral("total")), amount + amount);
    rs.edit();
    // Adds the smallest step, one ten-thousandth: 123.4567 becomes 123.4568, which a rounding
    // anywhere on the way to the file would lose.
    rs.setValue(QStringLiteral("M01_Jffs"), amount + Money::fromRaw(1));
    rs.update();
    EXPECT_EQ(books.column(QStringLiteral("select M01_Jffs from kmmx where km_id = ?"), QStringLiteral("M01_Jffs"),
                           {QStringLiteral("101")}),
              QStringList({"123.4568"}));
    // A Money placed in a QVariantList converts by itself and comes back out unchanged.
    const QVariantList params = {amount};
    EXPECT_EQ(params[0].value<Money>(), amount);
}
