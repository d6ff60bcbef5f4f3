// findFirst: values compare as they read, and the lookup keeps up with every change of the set.
#include "tests/platform/engine/EngineTestSupport.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace engine;
using engine_test::Books;

namespace {

// An amount counts ten-thousandths, so money(123456) stands for 12.3456. The QVariant lets it
// serve both as a bound parameter and as a value to look for.
QVariant money(int64_t raw) { return QVariant::fromValue(Money::fromRaw(raw)); }

// The text of `column` in the row findFirst makes current, or "-" for no match.
QString find(Recordset& rs, const char* field, const QVariant& value, const char* column) {
    // A miss raises no error and leaves the old row current, so noMatch() has to be asked before
    // the text is read. Otherwise a failed search would return the column of whichever row the
    // previous case had found.
    rs.findFirst(QString::fromLatin1(field), value);
    return rs.noMatch() ? QStringLiteral("-") : rs.text(QString::fromLatin1(column));
}

}  // namespace

// The value sought is compared by what it means for the field's type, not by how it is written: "
// 6 ", 6.0 and an amount of 6 all find voucher 6. The cases share three sets, so each search
// starts where the last one ended; finding voucher 5 after voucher 6 shows that the search covers
// the whole set and not just the rows ahead.
TEST(FindFirst, ComparesValuesAsTheyRead) {
    Books books;
    books.db.execute(QStringLiteral("delete from pzmx"));
    books.db.execute(QStringLiteral("delete from jzpz"));
    // Written by someone else: a date without leading zeros, a count as an integer.
    books.db.execute(QStringLiteral("insert into jzpz (pz_id, pz_date, pz_fjzs) values (5, '2024-3-5', 3), "
                                    "(6, '2024-03-06 00:00:00', 0), (7, NULL, 1.5)"));
    // Amounts are bound as Money and stored as ten-thousandths, so the third parameter, 50000, is
    // the 5 that a later case looks for. The literal 0 needs no scaling.
    books.db.execute(QStringLiteral("insert into pzmx (pz_id, km_id, jf_je) values (5, '101', ?), (5, '10201', ?), "
                                    "(6, '102', ?), (6, '104', 0)"),
                     {money(123456), money(-123456), money(50000)});
    Recordset pz = books.db.openRecordset(QStringLiteral("select * from jzpz"));
    Recordset lines = books.db.openRecordset(QStringLiteral("select * from pzmx"));
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    // Number fields ignore blanks around the text sought, while the text field km_id does not: " 6
    // " matches, "10201 " does not. An amount is not rounded to fit either: 12.34561 would round
    // to the stored 12.3456, yet must find nothing.
    const struct {
        Recordset* rs;
        const char* field;
        QVariant value;
        const char* column;
        const char* expected;
    } cases[] = {
        {&pz, "pz_id", 6, "pz_id", "6"},
        {&pz, "PZ_ID", QStringLiteral(" 6 "), "pz_id", "6"},
        {&pz, "pz_id", 6.0, "pz_id", "6"},
        {&pz, "pz_id", 6.5, "pz_id", "-"},
        {&pz, "pz_id", QVariant::fromValue(Money::fromUnits(6)), "pz_id", "6"},
        {&pz, "pz_id", QStringLiteral("abc"), "pz_id", "-"},
        {&pz, "pz_date", QDate(2024, 3, 5), "pz_id", "5"},
        {&pz, "pz_date", QStringLiteral("2024-03-05"), "pz_id", "5"},
        {&pz, "pz_date", QDate(2024, 3, 6), "pz_id", "6"},
        {&pz, "pz_date", QVariant(), "pz_id", "-"},  // Null equals nothing, not even a Null
        {&pz, "pz_fjzs", 3, "pz_id", "5"},
        {&pz, "pz_fjzs", QStringLiteral("1.5"), "pz_id", "7"},
        {&lines, "jf_je", money(123456), "km_id", "101"},
        {&lines, "jf_je", 12.3456, "km_id", "101"},
        {&lines, "jf_je", QStringLiteral("-12.3456"), "km_id", "10201"},
        {&lines, "jf_je", 5, "km_id", "102"},
        {&lines, "jf_je", 0, "km_id", "104"},
        {&lines, "jf_je", 12.34561, "km_id", "-"},  // a value the field cannot hold exactly
        {&lines, "jf_je", QStringLiteral("12.34560"), "km_id", "101"},
        {&lines, "jf_je", 12.3457, "km_id", "-"},
        {&km, "km_id", QStringLiteral("10201"), "km_id", "10201"},
        {&km, "km_id", 10201, "km_id", "10201"},
        {&km, "km_id", QStringLiteral("10201 "), "km_id", "-"},
        {&km, "km_mx", false, "km_id", "102"},
        {&km, "km_mx", QStringLiteral("True"), "km_id", "101"},
        {&km, "km_mx", 1, "km_id", "101"},
    };
    // The field and the value are printed because several cases differ in nothing but the type of
    // the value.
    for (const auto& c : cases)
        EXPECT_EQ(find(*c.rs, c.field, c.value, c.column), QString::fromLatin1(c.expected))
            << c.field << " " << qPrintable(c.value.toString());
}

// Each search follows a change that could leave a remembered value behind, so both the new value
// must be found and the old one must be gone.
TEST(FindFirst, KeepsUpWithChangesOfTheSetAndOfOthers) {
    Books books;
    Recordset km = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    // Besides returning the name, this moves km to the row found, and the edits below depend on
    // that position.
    const auto code = [&](const QVariant& id) { return find(km, "km_id", id, "km_name"); };
    // This also makes 104 the current row, the one edited next. It is an ASSERT because on a miss
    // the edit would change some other account.
    ASSERT_EQ(code(QStringLiteral("104")), QStringLiteral("有价证券"));

    // Its own edits, additions and deletions.
    km.edit();
    // Moving this row to 106 frees 104, which the row added further down takes. A lookup still
    // holding the old key would return the wrong row for both codes.
    km.setValue(QStringLiteral("km_id"), QStringLiteral("106"));
    km.update();
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("101"));
    km.edit();
    km.setValue(QStringLiteral("km_name"), QStringLiteral("库存现金"));
    km.update();
    km.addNew();
    km.setValue(QStringLiteral("km_id"), QStringLiteral("104"));
    km.setValue(QStringLiteral("km_name"), QStringLiteral("新科目"));
    km.update();
    EXPECT_EQ(code(QStringLiteral("106")), QStringLiteral("有价证券"));
    EXPECT_EQ(code(QStringLiteral("104")), QStringLiteral("新科目"));
    EXPECT_EQ(find(km, "km_name", QStringLiteral("库存现金"), "km_id"), QStringLiteral("101"));
    // 库存现金 contains 现金, but a text must match as a whole.
    EXPECT_EQ(find(km, "km_name", QStringLiteral("现金"), "km_id"), QStringLiteral("-"));
    km.findFirst(QStringLiteral("km_id"), QStringLiteral("105"));
    km.remove();
    EXPECT_EQ(code(QStringLiteral("105")), QStringLiteral("-"));

    // Changes through another set and through execute are seen at the next find.
    Recordset other = books.db.openRecordset(QStringLiteral("select * from kmmx"));
    other.findFirst(QStringLiteral("km_id"), QStringLiteral("107"));
    other.edit();
    other.setValue(QStringLiteral("km_id"), QStringLiteral("109"));
    other.update();
    // This change passes through no record set at all, so km can learn of it only from the
    // database.
    books.db.execute(QStringLiteral("update kmmx set km_name = ? where km_id = ?"), {QStringLiteral("改名"), QStringLiteral("108")});
    EXPECT_EQ(code(QStringLiteral("107")), QStringLiteral("-"));
    EXPECT_EQ(code(QStringLiteral("109")), QStringLiteral("库存材料"));  // the renamed row, where it stood
    EXPECT_EQ(code(QStringLiteral("108")), QStringLiteral("改名"));
    // The changed name is also found when the search goes by the name field itself, not just by
    // the key.
    EXPECT_EQ(find(km, "km_name", QStringLiteral("改名"), "km_id"), QStringLiteral("108"));
}
