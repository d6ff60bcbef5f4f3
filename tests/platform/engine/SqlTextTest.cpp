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
    const QStringList got = splitScript(script);
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0], QStringLiteral("-- a comment; with a semicolon;\nCREATE TABLE a (x TEXT)"));
    EXPECT_EQ(got[1], QStringLiteral("-- trailing note\nINSERT INTO a VALUES ('one;\ntwo;')"));
    EXPECT_EQ(got[2], QStringLiteral("INSERT INTO a VALUES ('it''s'); INSERT INTO a VALUES ('same line')"));
    EXPECT_TRUE(got[3].endsWith(QStringLiteral("INSERT INTO a VALUES (\"q;\n\")")));
    EXPECT_TRUE(splitScript(QStringLiteral("\xFEFF-- only comments;\n\n")).isEmpty());
}

TEST(SqlText, OneTableSelectsAreRecognised) {
    const struct {
        const char* sql;
        bool oneTable;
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
        if (s.oneTable) {
            EXPECT_EQ(s.table, QString::fromUtf8(c.table)) << c.sql;
            EXPECT_EQ(s.hasOrderBy, c.orderBy) << c.sql;
        }
    }
}

TEST(SqlText, LeftBecomesTheRegisteredFunctionOnlyWhereCalled) {
    EXPECT_EQ(toEngineSql(QStringLiteral("select left(km_id, 4), 'left(' from a left join b on left (x,1)=y")),
              QStringLiteral("select qv_left(km_id, 4), 'left(' from a left join b on qv_left (x,1)=y"));
}
