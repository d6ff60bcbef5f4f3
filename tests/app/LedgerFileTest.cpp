// The one check of a ledger file's shape: the whole file at restore and backup, the shape and the
// status row at every login.
#include "app/BackupRestore.h"
#include "app/InstallationSettings.h"
#include "app/LedgerFile.h"
#include "platform/engine/Engine.h"
#include "tests/app/BooksFiles.h"
#include "tests/app/PlantedSchema.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace testing_support;

// Plants one fault at a time in a ledger file and checks that the checker returns the right
// verdict and the exact message for it. The cases that work on a file take a new program folder,
// read its database password, change the file by SQL or a planting function, and then pass it to
// CheckLedgerFile, which reads the whole file. The shape cases also open the database for
// CheckShape, the quick check, which must agree on shape and status row but lets bad row values
// pass. The change has to succeed before the check, or the result would describe an untouched
// file.
TEST(LedgerFile, TheFirstFaultOfTheShapeOrTheStatusRowIsNamed) {
    struct Case {
        const char* name;
        const char* change;
        const char* fault;  // empty: usable
        bool wholeFileOnly = false;  // found only by reading every row
    };
    // The baseline of an enabled set: year 2024, current period 5, first period 1. It ends in a
    // semicolon so that another statement can follow it.
    const char* enabled = "update Status set Year = '2024', Month = '5', StartMonth = '1', IniInfo = 1;";
    // Appends a second update that overwrites one or two columns of the baseline. With Month =
    // '13' added, Year and StartMonth stay valid, so the period is the only thing left to complain
    // about.
    const auto enabledWith = [enabled](const char* more) { return std::string(enabled) + more; };
    // These strings need names because the table below keeps only their c_str() pointers; a
    // temporary would be gone before the loop reads it.
    const std::string month0 = enabledWith("update Status set Month = '0'");
    const std::string monthMinus1 = enabledWith("update Status set Month = '-1'");
    const std::string month13 = enabledWith("update Status set Month = '13'");
    const std::string yearAbc = enabledWith("update Status set Year = 'abc'");
    const std::string year24 = enabledWith("update Status set Year = '24'");
    const std::string year9999 = enabledWith("update Status set Year = '9999', Month = '12'");
    // One below the lowest accepted year, 1980, so this case fixes the lower edge of the range.
    const std::string year1979 = enabledWith("update Status set Year = '1979'");
    const std::string monthIdeographic = enabledWith("update Status set Month = '　3'");
    // char(160) is U+00A0, the code point the expected message names.
    const std::string monthNoBreak = enabledWith("update Status set Month = char(160) || '3'");
    const std::string startIdeographic = enabledWith("update Status set StartMonth = '1　'");
    // A tab before and a line feed after the period, a carriage return after the year. SQLite's
    // char() puts in the real characters, and the set must still count as usable.
    const std::string asciiBlanks = enabledWith("update Status set Month = char(9) || '3' || char(10), Year = '2024' || char(13)");
    // Empty text in an enabled set is reported as out of range, with nothing between the quotation
    // marks of the message.
    const std::string noStart = enabledWith("update Status set StartMonth = ''");
    // Both numbers lie within 1 to 12; only their order is wrong, as the baseline's current period
    // 5 comes before 6.
    const std::string beforeStart = enabledWith("update Status set StartMonth = '6'");
    // What another program may leave: a number written as a real, and text that looks like a
    // placeholder of the message it goes into.
    const std::string yearReal = enabledWith("update Status set Year = 2024.0");
    const std::string monthFraction = enabledWith("update Status set Month = '3.5'");
    // 1e0 equals 1, a period in range, so a check of the value alone would pass it. It is refused
    // for its written form, and the message keeps the leading blank.
    const std::string startExponent = enabledWith("update Status set StartMonth = ' 1e0'");
    // QString::arg replaces the lowest numbered placeholder it finds. If this text were put into a
    // message and a further arg() followed, the %1 would be swallowed; the expected message shows
    // it intact.
    const std::string yearPlaceholder = enabledWith("update Status set Year = '%1'");
    const std::string monthPlaceholder = enabledWith("update Status set Month = '　%1'");
    const Case cases[] = {
        {"supplied, not enabled", "", ""},
        {"not enabled after step one of the wizard", "update Status set Year = '2024', Month = '3', StartMonth = '3'", ""},
        {"enabled", enabled, ""},
        {"enabled with blanks around", "update Status set Year = ' 2000', Month = '5 ', StartMonth = '1', IniInfo = 1", ""},
        {"a period column missing", "alter table kmmx drop column M05_Jflj", "数据表 kmmx 缺少列 M05_Jflj"},
        {"the posting mark missing", "alter table jzpz drop column pz_jz", "数据表 jzpz 缺少列 pz_jz"},
        {"a table missing", "drop table mxzcx", "缺少数据表 mxzcx"},
        {"money kept as text by its type", "alter table pzmx drop column jf_je; alter table pzmx add column jf_je TEXT",
         "数据表 pzmx 的列 jf_je 类型不对"},
        {"no status row", "delete from Status", "数据表 Status 没有记录"},
        {"two status rows", "insert into Status select * from Status", "数据表 Status 应只有一条记录，却有多条"},
        {"enabled, period -1", monthMinus1.c_str(), "帐套已启用，但当前期间 Month 为 “-1”，不在 1 至 12 之间"},
        {"enabled, period 0", month0.c_str(), "帐套已启用，但当前期间 Month 为 “0”，不在 1 至 12 之间"},
        {"enabled, period 13", month13.c_str(), "帐套已启用，但当前期间 Month 为 “13”，不在 1 至 12 之间"},
        {"enabled, year abc", yearAbc.c_str(), "帐套已启用，但会计年度 Year 为 “abc”，不在 1980 至 2100 之间"},
        {"enabled, year 24", year24.c_str(), "帐套已启用，但会计年度 Year 为 “24”，不在 1980 至 2100 之间"},
        // A period's dates are bound as text of four-digit years, which 9999's December would leave.
        {"enabled, year 9999", year9999.c_str(), "帐套已启用，但会计年度 Year 为 “9999”，不在 1980 至 2100 之间"},
        {"enabled, year 1979", year1979.c_str(), "帐套已启用，但会计年度 Year 为 “1979”，不在 1980 至 2100 之间"},
        // The login reads ASCII blanks around a number and nothing else, and so does the check.
        {"enabled, ASCII blanks around", asciiBlanks.c_str(), ""},
        {"enabled, period after an ideographic blank", monthIdeographic.c_str(),
         "帐套已启用，但当前期间 Month 为 “　3”，其中有程序不写的空白字符 U+3000"},
        {"enabled, period after a no-break blank", monthNoBreak.c_str(),
         "帐套已启用，但当前期间 Month 为 “\u00a03”，其中有程序不写的空白字符 U+00A0"},
        {"enabled, first period before an ideographic blank", startIdeographic.c_str(),
         "帐套已启用，但启用期间 StartMonth 为 “1　”，其中有程序不写的空白字符 U+3000"},
        {"enabled, no first period", noStart.c_str(), "帐套已启用，但启用期间 StartMonth 为 “”，不在 1 至 12 之间"},
        {"enabled, current period before the first", beforeStart.c_str(), "帐套已启用，但当前期间 5 早于启用期间 6"},
        {"enabled, year as a real", yearReal.c_str(), "帐套已启用，但会计年度 Year 为实数“2024.0”，程序只写入整数"},
        {"enabled, period with a fraction", monthFraction.c_str(), "帐套已启用，但当前期间 Month 为实数“3.5”，程序只写入整数"},
        {"enabled, first period with an exponent", startExponent.c_str(),
         "帐套已启用，但启用期间 StartMonth 为实数“ 1e0”，程序只写入整数"},
        {"enabled, year like a placeholder", yearPlaceholder.c_str(), "帐套已启用，但会计年度 Year 为 “%1”，不在 1980 至 2100 之间"},
        {"enabled, period like a placeholder after a blank", monthPlaceholder.c_str(),
         "帐套已启用，但当前期间 Month 为 “　%1”，其中有程序不写的空白字符 U+3000"},
        {"enabled flag of another kind", "update Status set IniInfo = 'yes'",
         "帐套状态的启用标志 IniInfo 为 “yes”，只能是 0 或 1"},
        {"a money column holding text", "update kmmx set M03_Jffs = 'abc' where km_id = '101'",
         "数据表 kmmx 的金额列 M03_Jffs 存有文字“abc”，金额只能是整数的万分之一元", true},
        {"a money column holding a fraction",
         "insert into jzpz (pz_id) values (1); insert into pzmx (pz_id, km_id, jf_je) values (1, '101', 1.5)",
         "数据表 pzmx 的金额列 jf_je 存有小数 1.5，金额只能是整数的万分之一元", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder on each pass, so that the damage of one case cannot reach the next.
        TempProgramFolder folder;
        const QString password = InstallationSettings::load(folder.path()).databasePassword;
        // A failed ASSERT leaves the whole test, not just this case, so the remaining cases do not
        // run either. Without it a change that failed would show up as a puzzling wrong verdict.
        ASSERT_TRUE(changeFile(folder.dbPath(), c.change));
        // An empty fault string starts with its terminating zero, so its first character tells
        // usable from faulty.
        const bool usable = !*c.fault;

        const engine::FileCheck whole = BackupRestore::CheckLedgerFile(folder.dbPath(), password);
        // A missing column or a bad status row counts as WrongShape, while 'abc' or 1.5 in a money
        // column leaves the shape intact and gives ValueFault.
        EXPECT_EQ(whole.verdict, usable            ? engine::FileVerdict::Ledger
                                 : c.wholeFileOnly ? engine::FileVerdict::ValueFault
                                                   : engine::FileVerdict::WrongShape);
        EXPECT_EQ(whole.detail, QString::fromUtf8(c.fault));

        // CheckShape takes an open database instead of a path, so the file is opened here with the
        // password in the connect string.
        engine::Database db =
            engine::DBEngine::defaultWorkspace().openDatabase(folder.dbPath(), true, false, ";PWD=" + password);
        const engine::FileCheck quick = LedgerFile::CheckShape(db);
        db.close();
        // Faults that lie in the rows are expected to escape the quick check. For the amount 1.5
        // the whole check says ValueFault, yet this one must answer Ledger with an empty detail.
        const bool quickUsable = usable || c.wholeFileOnly;
        EXPECT_EQ(quick.verdict, quickUsable ? engine::FileVerdict::Ledger : engine::FileVerdict::WrongShape);
        EXPECT_EQ(quick.detail, quickUsable ? QString() : QString::fromUtf8(c.fault));
    }
}

// A number handed over as a real (not as the text a column of text makes of it) is named so too.
TEST(LedgerFile, AStatusNumberHeldAsARealIsNamedByItsKind) {
    // The text "3" serves as both current and first period. Equal periods are in order, so the
    // real number passed in each call is the only fault.
    const QVariant whole(QStringLiteral("3")), enabled(qlonglong(1));
    // The arguments are Year, Month, StartMonth and IniInfo, in that order. 2024.0 is a whole
    // number inside the range and is still refused, and the message keeps its ".0" so that the
    // reader sees why.
    EXPECT_EQ(LedgerFile::StatusFault(QVariant(2024.0), whole, whole, enabled),
              "帐套已启用，但会计年度 Year 为实数“2024.0”，程序只写入整数");
    EXPECT_EQ(LedgerFile::StatusFault(QStringLiteral("2024"), QVariant(3.5), whole, enabled),
              "帐套已启用，但当前期间 Month 为实数“3.5”，程序只写入整数");
    // 1.0 would be a valid first period before 3, so here too the refusal rests on the kind of the
    // value and not on its size.
    EXPECT_EQ(LedgerFile::StatusFault(QStringLiteral("2024"), whole, QVariant(1.0), enabled),
              "帐套已启用，但启用期间 StartMonth 为实数“1.0”，程序只写入整数");
}

// Each entry of plantedSchemas() brings its own function to damage the file and the message
// expected for it. Both checks must give the same verdict and the same text, because a difference
// in the schema, unlike a bad amount in a row, has to be found by the quick check as well.
TEST(LedgerFile, BooksEditedOutsideTheProgramAreRefusedNamingTheFirstDifference) {
    for (const PlantedSchema& c : plantedSchemas()) {
        SCOPED_TRACE(c.name);
        TempProgramFolder folder;
        const QString password = InstallationSettings::load(folder.path()).databasePassword;
        // The planting function reports whether it worked. A failure ends the test here, since
        // checking an unchanged file would prove nothing.
        ASSERT_TRUE(c.plant(folder.dbPath()));

        const engine::FileCheck whole = BackupRestore::CheckLedgerFile(folder.dbPath(), password);
        EXPECT_EQ(whole.verdict, engine::FileVerdict::WrongShape);
        EXPECT_EQ(whole.detail.toStdString(), c.fault);

        engine::Database db =
            engine::DBEngine::defaultWorkspace().openDatabase(folder.dbPath(), true, false, ";PWD=" + password);
        // Run on the same damaged file as the whole check, so a difference between the two answers
        // comes from the checks and not from the data.
        const engine::FileCheck quick = LedgerFile::CheckShape(db);
        db.close();
        EXPECT_EQ(quick.verdict, engine::FileVerdict::WrongShape);
        EXPECT_EQ(quick.detail.toStdString(), c.fault);
    }
}

// Books as the program writes them: an enabled set in period 3, voucher 1 of period 1 posted,
// voucher 2 of the open period entered.
constexpr char kSoundBooks[] =
    "update Status set Year = '2024', Month = '3', StartMonth = '1', IniInfo = 1;"
    "insert into jzpz values (1, '2024-01-05', '许慧敏', '邓立新', '何文涛', 0);"
    "insert into pzmx values (1, '101', '现金', '收款', 1000000, 0), (1, '10201', '工商银行', '收款', 0, 1000000);"
    "insert into jzpz values (2, '2024-03-02', '许慧敏', ' ', ' ', 2);"
    "insert into pzmx values (2, '101', '现金', ' ', 70000, 0), (2, '10201', '工商银行', ' ', 0, 70000);"
    // voucher 1 posted into 101, 10201 and its parent 102, then carried by closing into periods 2 and 3
    "update kmmx set M01_Jffs = 1000000, M01_Jflj = 1000000, M01_Jfye = 1000000, M02_Jflj = 1000000, "
    "M02_Jfye = 1000000, M03_Jflj = 1000000, M03_Jfye = 1000000 where km_id = '101';"
    "update kmmx set M01_Dffs = 1000000, M01_Dflj = 1000000, M01_Dfye = 1000000, M02_Dflj = 1000000, "
    "M02_Dfye = 1000000, M03_Dflj = 1000000, M03_Dfye = 1000000 where km_id in ('102', '10201');";

// A real hash's form with a cost that would keep a check busy for hours.
constexpr char kCostlyHash[] =
    "$argon2id$v=19$m=8,t=4294967295,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g";

// Each case adds one change to the sound books, so the message can be traced to that change.
// Amounts are stored in ten-thousandths of a yuan: setting a debit from 1000000 to 1070000 gives
// 107.00 against 100.00. Periods follow from the date: with period 3 open, voucher 1 of January
// must be posted, and voucher 2 moved to April and posted is reported as lying in period 4.
TEST(LedgerFile, ValuesTheProgramNeverWritesAreRefusedNamingTheFirst) {
    const struct {
        const char* name;
        std::string change;
        const char* fault;  // empty: usable
    } cases[] = {
        {"as the program writes them", "", ""},
        {"a voucher header deleted, its lines left", "delete from jzpz where pz_id = 2", "有凭证 2 的分录，却没有凭证 2"},
        {"a line on an account not in the chart", "update pzmx set km_id = '999' where pz_id = 2 and km_id = '101'",
         "凭证 2 的分录科目“999”不在科目表中"},
        {"debits and credits differ", "update pzmx set jf_je = 1070000 where pz_id = 1 and km_id = '101'",
         "凭证 1 借贷不平衡：借方合计 107.00，贷方合计 100.00"},
        {"sums beyond the money range",
         "update pzmx set jf_je = 9223372036854775807 where pz_id = 2 and km_id = '101';"
         "insert into pzmx values (2, '101', '现金', ' ', 1, 0)",
         "凭证 2 的金额合计超出金额范围"},
        {"a date not in the stored form", "update jzpz set pz_date = '2024-1-5' where pz_id = 1",
         "凭证 1 的日期“2024-1-5”不是程序写入的日期（年-月-日，如 2024-01-05）"},
        {"a day no month has", "update jzpz set pz_date = '2024-02-30' where pz_id = 1",
         "凭证 1 的日期“2024-02-30”不是程序写入的日期（年-月-日，如 2024-01-05）"},
        {"a date as a number", "update jzpz set pz_date = 45000 where pz_id = 1",
         "数据表 jzpz 的列 pz_date 存有整数 45000，该列只能存日期文字"},
        {"no date", "update jzpz set pz_date = null where pz_id = 1", "凭证 1 没有日期"},
        {"a date of another year", "update jzpz set pz_date = '2023-03-02' where pz_id = 2",
         "凭证 2 的日期 2023-03-02 不在会计年度 2024 内"},
        {"unposted in a closed period", "update jzpz set pz_jz = ' ' where pz_id = 1", "凭证 1 属于已结帐的第 1 期，却没有记帐"},
        {"posted after the open period",
         "update jzpz set pz_date = '2024-04-01', pz_sh = '邓立新', pz_jz = '何文涛' where pz_id = 2",
         "凭证 2 已记帐，却属于当前期间 3 之后的第 4 期"},
        {"posted, not audited", "update jzpz set pz_sh = ' ' where pz_id = 1", "凭证 1 已记帐，却没有审核"},
        // A renamed user may leave the same name in both; nothing is wrong with the figures.
        {"auditor and maker of one name", "update jzpz set pz_sh = '许慧敏' where pz_id = 2", ""},
        {"attachments beyond 100", "update jzpz set pz_fjzs = 101 where pz_id = 2", "凭证 2 的附件张数 101 不是 0 至 100 的整数"},
        {"the largest number of all",
         "insert into jzpz values (9223372036854775807, '2024-03-02', '许慧敏', ' ', ' ', 0);"
         "insert into pzmx values (9223372036854775807, '101', '现金', ' ', 1, 0), (9223372036854775807, '10201', '工商银行', ' ', 0, 1)",
         "凭证编号 9223372036854775807 超出长整数的范围（1 至 2147483647）"},
        {"a gap in the numbers", "update jzpz set pz_id = 3 where pz_id = 2; update pzmx set pz_id = 3 where pz_id = 2",
         "凭证编号不连续：有第 3 号凭证，却没有第 2 号"},
        {"a voucher without lines", "delete from pzmx where pz_id = 2", "凭证 2 没有分录"},
        {"a line with both sides", "update pzmx set df_je = 70000 where pz_id = 2 and km_id = '101'",
         "凭证 2 有一条分录借方和贷方都有金额"},
        {"a line with neither side", "insert into pzmx values (2, '101', '现金', ' ', 0, 0)", "凭证 2 有一条分录借方和贷方都没有金额"},
        {"the person counter at its maximum", "update sqlite_sequence set seq = 9223372036854775807 where name = 'User'",
         "用户编号的计数 9223372036854775807 超出长整数的范围（0 至 2147483647）"},
        {"a counter of a table without one", "insert into sqlite_sequence values ('kmmx', 5)",
         "数据表 sqlite_sequence 有程序不写的记录“kmmx”"},
        {"a person numbered 0", "update User set PersonID = 0 where PersonName = '罗秀英'", "用户编号 0 超出长整数的范围（1 至 2147483647）"},
        {"a code like a placeholder", "insert into kmmx (km_id, km_name, km_mx) values ('%1', '备用', 1)",
         "科目代码“%1”有 2 个字符，只能是 3、5、7、9、11 或 13 个"},
        {"a person counter like a placeholder", "update sqlite_sequence set seq = '%1' where name = 'User'",
         "用户编号的计数 %1 超出长整数的范围（0 至 2147483647）"},
        {"a code of four characters", "insert into kmmx (km_id, km_name, km_mx) values ('1011', '备用', 1)",
         "科目代码“1011”有 4 个字符，只能是 3、5、7、9、11 或 13 个"},
        {"a name beginning with a number", "update kmmx set km_name = '5号' where km_id = '104'", "科目 104 的名称“5号”以数字开头"},
        {"an account without its parent", "insert into kmmx (km_id, km_name, km_mx) values ('10901', '备用', 1)",
         "科目 10901 的上级科目 109 不在科目表中"},
        {"a parent marked as a detail account", "update kmmx set km_mx = 1 where km_id = '102'", "科目 102 有下级科目，却标为明细科目"},
        {"a detail flag of 2", "update kmmx set km_mx = 2 where km_id = '101'",
         "数据表 kmmx 的列 km_mx 存有整数 2，该列只能存逻辑值 0 或 1"},
        // Posting keys accounts by code and carries lines into the parents: a blank or a letter
        // in a code, or a line on a summary account, would move turnover where no detail shows it.
        {"a code with a leading blank", "insert into kmmx (km_id, km_name, km_mx) values (' 30', '备用', 1)",
         "科目代码“ 30”不是程序写入的代码：只能由数字组成，第一位是 1 至 5"},
        {"a code with a letter", "insert into kmmx (km_id, km_name, km_mx) values ('10A', '备用', 1)",
         "科目代码“10A”不是程序写入的代码：只能由数字组成，第一位是 1 至 5"},
        {"a code of no class", "insert into kmmx (km_id, km_name, km_mx) values ('601', '备用', 1)",
         "科目代码“601”不是程序写入的代码：只能由数字组成，第一位是 1 至 5"},
        {"a line on a summary account", "update pzmx set km_id = '102', km_name = '银行存款' where pz_id = 2 and km_id = '10201'",
         "凭证 2 的分录科目 102 是汇总科目，分录只能记在明细科目上"},
        // SQL's trim() keeps a blank other than U+0020 that the program's own reading removes.
        {"auditor and poster an ideographic blank", "update jzpz set pz_sh = '　', pz_jz = '　' where pz_id = 1",
         "凭证 1 的审核人“　”不是程序写入的值：姓名前后不能有空白字符，没有审核人时是一个空格"},
        {"a poster with a tab after the name", "update jzpz set pz_jz = '何文涛' || char(9) where pz_id = 1",
         "凭证 1 的记帐人“何文涛\t”不是程序写入的值：姓名前后不能有空白字符，没有记帐人时是一个空格"},
        {"an empty maker", "update jzpz set pz_zd = '' where pz_id = 2",
         "凭证 2 的制单人“”不是程序写入的值：姓名前后不能有空白字符，没有制单人时是一个空格"},
        {"no maker at all", "update jzpz set pz_zd = null where pz_id = 2", ""},
        {"names of other scripts", "update jzpz set pz_sh = 'José', pz_zd = 'Ólafur' where pz_id = 2", ""},
        {"no users", "delete from User", "数据表 User 没有用户，没有人能登录"},
        // Somebody must be able to log in as the administrator, read as the login reads the users.
        {"every role Null", "update User set PersonLevel = null", "数据表 User 没有能登录的系统管理人员：没有哪个用户的角色是“系统管理人员”"},
        {"every role an address-book entry's", "update User set PersonLevel = '非程序应用人员'",
         "数据表 User 没有能登录的系统管理人员：没有哪个用户的角色是“系统管理人员”"},
        {"the administrator demoted", "update User set PersonLevel = '凭证编制人员' where PersonName = '何文涛'",
         "数据表 User 没有能登录的系统管理人员：没有哪个用户的角色是“系统管理人员”"},
        {"the administrator deleted", "delete from User where PersonName = '何文涛'",
         "数据表 User 没有能登录的系统管理人员：没有哪个用户的角色是“系统管理人员”"},
        {"every name blank", "update User set PersonName = '　' || char(9)",
         "数据表 User 没有能登录的系统管理人员：角色为“系统管理人员”的用户，姓名都是空白"},
        {"the administrator's name Null", "update User set PersonName = null where PersonName = '何文涛'",
         "数据表 User 没有能登录的系统管理人员：角色为“系统管理人员”的用户，姓名都是空白"},
        {"the administrator's role with blanks around",
         "update User set PersonLevel = char(9) || '系统管理人员　', PersonName = ' 何文涛 ' where PersonName = '何文涛'", ""},
        {"another administrator in his place",
         "update User set PersonLevel = '凭证编制人员' where PersonName = '何文涛';"
         "update User set PersonLevel = '系统管理人员' where PersonName = '许慧敏'",
         ""},
        {"vouchers in a set not yet enabled", "update Status set IniInfo = 0",
         "帐套尚未启用，却有 2 张凭证、4 条分录（系统初始化会清除它们）"},
        {"vouchers in a set never enabled", "update Status set IniInfo = null",
         "帐套尚未启用，却有 2 张凭证、4 条分录（系统初始化会清除它们）"},
        {"text in a text column's place", "insert into zyb values (x'00ff')",
         "数据表 zyb 的列 zy_name 存有二进制数据，该列只能存文字"},
    };
    // Some cases stand at the edge of 64-bit numbers. A debit of 9223372036854775807 plus a line
    // of 1 cannot be summed in a signed 64-bit integer, so the check must report the sum as out of
    // range and not a wrapped figure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder folder;
        const QString password = InstallationSettings::load(folder.path()).databasePassword;
        // The sound books go in first because the changes refer to their vouchers 1 and 2. The
        // first case, which changes nothing more, shows that they pass by themselves.
        ASSERT_TRUE(changeFile(folder.dbPath(), kSoundBooks));
        ASSERT_TRUE(changeFile(folder.dbPath(), c.change.c_str()));
        // Only the whole check is asked here, as these faults lie in the rows and not in the
        // shape.
        const engine::FileCheck whole = BackupRestore::CheckLedgerFile(folder.dbPath(), password);
        // WrongShape is not accepted for any of these cases: the tables and columns are intact,
        // and only what they hold is refused.
        EXPECT_EQ(whole.verdict, *c.fault ? engine::FileVerdict::ValueFault : engine::FileVerdict::Ledger);
        EXPECT_EQ(whole.detail.toStdString(), c.fault);
    }
}

// Password hashes planted with a huge cost, in the engine's own table and in a user's record:
// refused at once, the cost named.
TEST(LedgerFile, PlantedPasswordHashesAreRefusedAtOnce) {
    // The same hash is planted in two places and must lead to different verdicts. In qv_meta it
    // stands for the password of the file itself, so the file counts as not opened with a good
    // password; in User it is one bad value in a readable ledger.
    const struct {
        const char* table;
        engine::FileVerdict verdict;
        const char* fault;
    } cases[] = {
        {"qv_meta", engine::FileVerdict::BadPassword,
         "该文件的数据库密码不能核对：口令散列的迭代次数为 4294967295，超出本程序允许的 1 至 4。"},
        {"User", engine::FileVerdict::ValueFault,
         "用户 何文涛 的口令不能核对：口令散列的迭代次数为 4294967295，超出本程序允许的 1 至 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        TempProgramFolder folder;
        const QString password = InstallationSettings::load(folder.path()).databasePassword;
        // The table name is compared as a std::string, since comparing two char pointers would
        // compare addresses. The hash holds no single quote, so it can stand in the SQL text as it
        // is.
        const std::string plant = std::string(c.table) == "User"
                                      ? std::string("update User set PassWord = '") + kCostlyHash + "' where PersonName = '何文涛'"
                                      : std::string("update qv_meta set value = '") + kCostlyHash + "' where key = 'password'";
        ASSERT_TRUE(changeFile(folder.dbPath(), plant.c_str()));
        // Started after the file is prepared, so the time measured is that of the check alone.
        QElapsedTimer timer;
        timer.start();
        const engine::FileCheck whole = BackupRestore::CheckLedgerFile(folder.dbPath(), password);
        // The cost of 4294967295 is the largest 32-bit unsigned number, against an allowed maximum
        // of 4. The check has to read it from the text and refuse before computing. If it did
        // compute, this line would not be reached for hours, so a regression shows as a test that
        // hangs.
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(whole.verdict, c.verdict);
        EXPECT_EQ(whole.detail.toStdString(), c.fault);
    }
}

// A stored password hash is judged as libsodium reads it, by the question the login asks too: the
// program's own hash passes, one it cannot decode is named, whatever the regular form around it.
TEST(LedgerFile, StoredPasswordHashesAreJudgedAsLibsodiumReadsThem) {
    // A real hash made by the engine, so the good case and the damaged ones differ only in what is
    // cut from it or added to it.
    const QString own = engine::hashSecret(QStringLiteral("secret"));
    // The digest follows the last dollar sign, so this index is also one past the final character
    // of the salt.
    const int saltEnd = int(own.lastIndexOf(u'$'));
    // Searching from saltEnd - 1 skips the dollar sign already found. In the tail p=1$abcd$wxyz
    // the signs stand at 3 and 8, which gives a salt from 4 up to 8; removing two characters at 6
    // leaves p=1$ab$wxyz, and removing all four leaves p=1$$wxyz.
    const int saltStart = int(own.lastIndexOf(u'$', saltEnd - 1)) + 1;
    const char* const refused = "用户 许慧敏 的口令不能核对：口令散列的格式不是本程序写入的格式";
    // Text that does not have the form of a hash, the empty text included, is taken as a password
    // kept as text and passes. Text that has the form but cannot be decoded is refused, even when
    // only a line feed was added.
    const struct {
        const char* what;
        QString stored;
        const char* fault;
    } cases[] = {
        {"as the program writes it", own, ""},
        {"a password kept as text", QStringLiteral(" abc "), ""},
        {"the empty password", QString(), ""},
        {"a line feed after it", own + u'\n', refused},
        {"the salt cut short", QString(own).remove(saltEnd - 2, 2), refused},
        {"the digest cut short", own.chopped(2), refused},
        {"the salt gone", QString(own).remove(saltStart, saltEnd - saltStart), refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The engine's own question and the file check below must agree on every case; otherwise a
        // file could pass the check and its user still be turned away.
        EXPECT_EQ(engine::secretHashFault(c.stored).isEmpty(), !*c.fault);
        TempProgramFolder folder;
        const QString password = InstallationSettings::load(folder.path()).databasePassword;
        // The value goes into the SQL text without escaping, which works because none of the cases
        // contains a single quote. The line feed is kept inside the literal, and the empty QString
        // becomes empty text, not Null.
        const std::string plant = "update User set PassWord = '" + c.stored.toStdString() + "' where PersonName = '许慧敏'";
        ASSERT_TRUE(changeFile(folder.dbPath(), plant.c_str()));
        const engine::FileCheck whole = BackupRestore::CheckLedgerFile(folder.dbPath(), password);
        // No books are planted here, so the stored password is the only thing changed in the
        // supplied file and the only possible cause of a ValueFault.
        EXPECT_EQ(whole.verdict, *c.fault ? engine::FileVerdict::ValueFault : engine::FileVerdict::Ledger);
        EXPECT_EQ(whole.detail.toStdString(), c.fault);
    }
}
