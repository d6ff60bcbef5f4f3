// The statement forms of the callers, run through record sets: updatable or not, field names,
// and the order of the rows.
#include "tests/platform/engine/EngineTestSupport.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace engine;
using engine_test::Books;

namespace {

QVariant money(int64_t raw) { return QVariant::fromValue(Money::fromRaw(raw)); }

// Vouchers 1 to 4 (1 and 3 audited in March 2024, 2 in April, 4 posted) with two lines each.
void addVouchers(Database& db) {
    // Cleared first, so that the vouchers below are the only rows in jzpz and pzmx whatever the
    // books held. A table name cannot be bound as a parameter, hence the text substitution.
    for (const char* table : {"pzmx", "jzpz", "zzcx", "mxzcx"})
        db.execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
    // Written in the order 3, 1, 4, 2 on purpose for the checks: a result of 1, 2, 3, 4 then shows
    // key order and cannot be the order of insertion.
    const struct {
        int id;
        QDate date;
        const char* auditor;
        const char* poster;
    } vouchers[] = {{3, {2024, 3, 20}, "邓立新", " "},
                    {1, {2024, 3, 2}, "邓立新", " "},
                    {4, {2024, 3, 25}, "邓立新", "何文涛"},
                    {2, {2024, 4, 1}, "邓立新", " "}};
    for (const auto& v : vouchers) {
        db.execute(QStringLiteral("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz) values (?, ?, '许慧敏', ?, ?)"),
                   {v.id, v.date, QString::fromUtf8(v.auditor), QString::fromUtf8(v.poster)});
        // The line for 10201 goes in before the one for 101. Sorting by km_id would turn them
        // round, so reading 10201 and then 101 shows that the lines come back as written.
        db.execute(QStringLiteral("insert into pzmx (pz_id, km_id, jf_je) values (?, '10201', ?)"), {v.id, money(10000 * v.id)});
        db.execute(QStringLiteral("insert into pzmx (pz_id, km_id, df_je) values (?, '101', ?)"), {v.id, money(10000 * v.id)});
    }
}

}  // namespace

TEST(StatementForms, OfTheCallers) {
    Books books;
    addVouchers(books.db);
    const QString march = QStringLiteral("2024");
    const struct {
        const char* sql;
        // The same statement is run with text and with numbers: "2024" and "3" must find what 2024
        // and 3 find. Both give vouchers 1 and 3, as 2 is dated April and 4 has a poster. Likewise
        // the number 102 must match the text that left(km_id,3) yields.
        QVariantList params;
        // False only for the two statements that join jzpz and pzmx; words such as from and order
        // by inside quotes or comments must not change the answer.
        bool updatable;
        // The name callers look a field up by: the alias if there is one, otherwise the expression
        // as the statement spells it, so left(km_id,3) and not the engine's rewritten form.
        const char* firstField;
        const char* column;  // read from every row, in order
        QStringList values;  // empty: only checks that rows come back
    } cases[] = {
        {"select * from kmmx", {}, true, "km_id", "km_id", {}},
        {"SELECT km_id, km_name, km_mx From kmmx Where km_mx = True ORDER BY km_id", {}, true, "km_id", "km_mx", {}},
        {"select * from kmmx order by val(km_id)", {}, true, "km_id", "km_id", {}},
        {"select pz_id from jzpz", {}, true, "pz_id", "pz_id", {"1", "2", "3", "4"}},
        {"select * from jzpz where trim(pz_jz)='' and trim(pz_sh)<>'' and year(pz_date)=? and month(pz_date)=? "
         "order by pz_id",
         {march, QStringLiteral("3")}, true, "pz_id", "pz_id", {"1", "3"}},
        {"select * from jzpz where trim(pz_jz)='' and trim(pz_sh)<>'' and year(pz_date)=? and month(pz_date)=? "
         "order by pz_id",
         {2024, 3}, true, "pz_id", "pz_id", {"1", "3"}},
        {"select * from jzpz,pzmx where jzpz.pz_id=pzmx.pz_id and pzmx.km_id=? order by jzpz.pz_id",
         {QStringLiteral("101")}, false, "pz_id", "pz_id", {"1", "2", "3", "4"}},
        {"select * from jzpz,pzmx where jzpz.pz_id=pzmx.pz_id and pzmx.km_id=? order by jzpz.pz_id",
         {10201}, false, "pz_id", "pz_id", {"1", "2", "3", "4"}},
        {"select * from pzmx where pz_id=?", {3}, true, "pz_id", "km_id", {"10201", "101"}},
        {"select * from pzmx where pz_id=?", {QStringLiteral("3")}, true, "pz_id", "km_id", {"10201", "101"}},
        {"select * from zyb", {}, true, "zy_name", "zy_name", {}},
        {"select * from zzcx", {}, true, "km_id", "km_id", {}},
        {"select * from mxzcx", {}, true, "pz_date", "pz_id", {}},
        {"select * from User where personlevel <>'非程序应用人员' ", {}, true, "PersonID", "PersonLevel",
         {"系统管理人员", "凭证编制人员", "凭证审核人员"}},
        {"select left(km_id,3) from kmmx where left(km_id,3)=?", {102}, true, "left(km_id,3)", "left(km_id,3)",
         {"102", "102", "102"}},
        {"SELECT LEFT(KM_ID, 1) AS top FROM KMMX WHERE KM_ID < '2' -- order by km_name\n", {}, true, "top", "top", {}},
        {"select km_id /* from zyb order by 1 */ from kmmx where km_name <> 'from x order by y'", {}, true, "km_id",
         "km_id", {}},
        {"select * from zyb where zy_name = 'it''s; from zyb order by 1'", {}, true, "zy_name", "zy_name", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        Recordset rs = books.db.openRecordset(QString::fromUtf8(c.sql), c.params);
        EXPECT_EQ(rs.updatable(), c.updatable);
        // value(0) gives an empty string for a record set without fields, so the check fails
        // cleanly instead of reading past the end.
        EXPECT_EQ(rs.fieldNames().value(0), QString::fromUtf8(c.firstField));
        QStringList got;
        // Every field is read as text, which lets numeric keys be compared with the string lists
        // of the table.
        for (; !rs.eof(); rs.moveNext())
            got << rs.text(QString::fromUtf8(c.column));
        if (!c.values.isEmpty()) {
            EXPECT_EQ(got, c.values);
        } else {
            // Rows are demanded only of statements that contain kmmx in lower case, as contains
            // minds the case. Others may come back empty: addVouchers has just cleared zzcx and
            // mxzcx.
            EXPECT_FALSE(got.isEmpty() && QByteArray(c.sql).contains("kmmx"));
        }
    }

    // Without an order of its own a one-table statement gives key order; keyless tables the order written.
    const QStringList codes = books.column(QStringLiteral("select * from kmmx"), QStringLiteral("km_id"));
    // The codes are strings, so key order is text order: 10201 would stand before 103, though it
    // is the larger number.
    QStringList sorted = codes;
    sorted.sort();
    EXPECT_EQ(codes, sorted);
    // An empty or very short list could pass as sorted by chance, so a fair number of rows is
    // asked for.
    EXPECT_GT(codes.size(), 30);
    // The order by stands in a comment and must not count as an order of the statement's own; the
    // capitals must make no difference either.
    EXPECT_EQ(books.column(QStringLiteral("SELECT * FROM KMMX -- order by km_name\n"), QStringLiteral("km_id")), codes);
}
