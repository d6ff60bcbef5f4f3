/*
 * Checks the engine's handling of SQL as text, without running a statement or opening a database.
 * Scripts are cut into statements, selects are judged for whether they read one table plainly, and
 * function calls are rewritten into the form the engine runs, with a way back to the spelling the
 * caller used. Each test feeds literal SQL in and compares the outcome. What recurs is that
 * quotes, comments and look-alike words must not be taken for syntax.
 */
#include "platform/engine/SqlText.h"

#include <gtest/gtest.h>

using namespace engine::sqltext;

TEST(SqlText, ScriptsSplitAtSemicolonsThatEndALine) {
    const QString script = QStringLiteral(
        "-- a comment; with a semicolon;\n"
        "CREATE TABLE a (x TEXT); -- trailing note\n"
        "INSERT INTO a VALUES ('one;\n"
        "two;');\n"
        "INSERT INTO a VALUES ('it''s'); INSERT INTO a VALUES ('same line');\n"
        "/* block; comment;\n */\n"
        "INSERT INTO a VALUES (\"q;\n\")\n");
    // A semicolon splits only when nothing but blanks or a comment follows it on its line. So the
    // one after CREATE TABLE splits, while those inside quotes or comments, and the one between
    // the two INSERTs on one line, do not.
    const QStringList got = splitScript(script);
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], QStringLiteral("-- a comment; with a semicolon;\nCREATE TABLE a (x TEXT)"));
    // The note after the first semicolon goes to the statement that follows it, so no text of the
    // script is lost.
    EXPECT_EQ(got[1], QStringLiteral("-- trailing note\nINSERT INTO a VALUES ('one;\ntwo;')"));
    EXPECT_EQ(got[2], QStringLiteral("INSERT INTO a VALUES ('it''s'); INSERT INTO a VALUES ('same line')"));
    // The last statement has no semicolon and is closed by the end of the script. Only its ending
    // is compared, which leaves open how the block comment before it is kept.
    EXPECT_TRUE(got[3].endsWith(QStringLiteral("INSERT INTO a VALUES (\"q;\n\")")));
    // A byte order mark and comments alone make no statement, even though the comment ends in a
    // semicolon.
    EXPECT_TRUE(splitScript(QStringLiteral("\xFEFF-- only comments;\n\n")).isEmpty());
}

TEST(SqlText, OneTableSelectsAreRecognised) {
    const struct {
        const char* sql;
        bool oneTable;
        // The name without its quoting: [User] gives User, and a doubled quote inside a quoted
        // name counts as one.
        const char* table;
        bool orderBy;
    } cases[] = {
        {"select * from User ", true, "User", false},
        {"SELECT km_id, km_name FROM kmmx WHERE km_mx = True ORDER BY val(km_id)", true, "kmmx", true},
        {"select * from [User] u where u.PersonID = ?", true, "User", false},
        {"select * from \"zy\"\"b\" as z;", true, "zy\"b", false},
        {"select * from zyb limit 5", true, "zyb", false},
        {"select * from User where personlevel <>'非程序应用人员' ", true, "User", false},
        {"select * from jzpz,pzmx where jzpz.pz_id=pzmx.pz_id", false, "", false},
        {"select * from jzpz join pzmx using (pz_id)", false, "", false},
        {"select * from jzpz left join pzmx on 1", false, "", false},
        {"select * from (select * from kmmx)", false, "", false},
        {"select distinct km_mx from kmmx", false, "", false},
        {"select count(*) from kmmx", false, "", false},
        {"select km_mx, 1 from kmmx group by km_mx", false, "", false},
        {"select * from kmmx union select * from kmmx", false, "", false},
        {"select ? from kmmx", false, "", false},
        {"select 1", false, "", false},
        {"update kmmx set km_mx = 1", false, "", false},
    };
    for (const auto& c : cases) {
        const SelectShape s = analyseSelect(QString::fromUtf8(c.sql));
        EXPECT_EQ(s.oneTable, c.oneTable) << c.sql;
        // For a refused statement the other members are not looked at, so the empty table names in
        // those rows are placeholders.
        if (s.oneTable) {
            EXPECT_EQ(s.table, QString::fromUtf8(c.table)) << c.sql;
            EXPECT_EQ(s.hasOrderBy, c.orderBy) << c.sql;
        }
    }
}

TEST(SqlText, FunctionsAreRewrittenOnlyWhereCalled) {
    const struct {
        const char* sql;
        // Null means the text must come back unchanged: a bare Year, a call after a dot, a quoted
        // name and a comment are no calls to rewrite. A call left open, as in the last row, is
        // renamed but gets no CAST, since there is no closing parenthesis to put it after.
        const char* engine;
    } cases[] = {
        {"select left(km_id, 4), 'left(' from a left join b on left (x,1)=y",
         "select CAST(qv_left(km_id, 4) AS TEXT), 'left(' from a left join b on CAST(qv_left (x,1) AS TEXT)=y"},
        {"select * from jzpz where year(pz_date)=? and MONTH(pz_date)=?",
         "select * from jzpz where CAST(year(pz_date) AS INTEGER)=? and CAST(MONTH(pz_date) AS INTEGER)=?"},
        {"select * from kmmx where left(trim(km_id),3)=? order by val(km_id)",
         "select * from kmmx where CAST(qv_left(CAST(trim(km_id) AS TEXT),3) AS TEXT)=? order by CAST(val(km_id) AS REAL)"},
        {"select Year, s.year(x), \"left\"(a, 1) from Status s -- left(x)", nullptr},
        {"select left(km_id", "select qv_left(km_id"},
    };
    for (const auto& c : cases) {
        const QString sql = QString::fromLatin1(c.sql);
        EXPECT_EQ(toEngineSql(sql), c.engine ? QString::fromLatin1(c.engine) : sql) << c.sql;
    }
}

TEST(SqlText, ResultColumnsKeepTheOriginalSpelling) {
    const QString sql = QStringLiteral("select LEFT(km_id,3), year(pz_date) as y, km_id, trim( left(a, 1) ) from t");
    const EngineSql e = rewriteForEngine(sql);
    const struct {
        // The column name as the engine would report it, with its CAST and qv_left. For nested
        // calls the outermost one leads back to its whole original text, inner blanks included.
        const char* engineName;
        const char* name;
    } cases[] = {
        {"CAST(qv_left(km_id,3) AS TEXT)", "LEFT(km_id,3)"},
        {"y", "y"},
        {"km_id", "km_id"},
        {"CAST(trim( CAST(qv_left(a, 1) AS TEXT) ) AS TEXT)", "trim( left(a, 1) )"},
        {"AS TEXT", "AS TEXT"},  // not an expression of the original: left alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(e.originalName(sql, QString::fromLatin1(c.engineName)), QString::fromLatin1(c.name)) << c.engineName;
}
