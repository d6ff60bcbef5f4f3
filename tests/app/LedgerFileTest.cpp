// The one check of a ledger file's shape: the whole file at restore and backup, the shape and the
// status row at every login.
#include "app/BackupRestore.h"
#include "app/InstallationSettings.h"
#include "app/LedgerFile.h"
#include "platform/engine/Engine.h"
#include "tests/app/BooksFiles.h"
#include "tests/app/PlantedSchema.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(LedgerFile, TheFirstFaultOfTheShapeOrTheStatusRowIsNamed) {
    struct Case {
        const char* name;
        const char* change;
        const char* fault;  // empty: usable
        bool wholeFileOnly = false;  // found only by reading every row
    };
    const char* enabled = "update Status set Year = '2024', Month = '5', StartMonth = '1', IniInfo = 1;";
    const auto enabledWith = [enabled](const char* more) { return std::string(enabled) + more; };
    const std::string month0 = enabledWith("update Status set Month = '0'");
    const std::string monthMinus1 = enabledWith("update Status set Month = '-1'");
    const std::string month13 = enabledWith("update Status set Month = '13'");
    const std::string yearAbc = enabledWith("update Status set Year = 'abc'");
    const std::string year24 = enabledWith("update Status set Year = '24'");
    const std::string noStart = enabledWith("update Status set StartMonth = ''");
    const std::string beforeStart = enabledWith("update Status set StartMonth = '6'");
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
        {"enabled, year abc", yearAbc.c_str(), "帐套已启用，但会计年度 Year 为 “abc”，不是四位数的年份"},
        {"enabled, year 24", year24.c_str(), "帐套已启用，但会计年度 Year 为 “24”，不是四位数的年份"},
        {"enabled, no first period", noStart.c_str(), "帐套已启用，但启用期间 StartMonth 为 “”，不在 1 至 12 之间"},
        {"enabled, current period before the first", beforeStart.c_str(), "帐套已启用，但当前期间 5 早于启用期间 6"},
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
        TempProgramFolder folder;
        const QString password = InstallationSettings::load(folder.path()).databasePassword;
        ASSERT_TRUE(changeFile(folder.dbPath(), c.change));
        const bool usable = !*c.fault;

        const engine::FileCheck whole = BackupRestore::CheckLedgerFile(folder.dbPath(), password);
        EXPECT_EQ(whole.verdict, usable ? engine::FileVerdict::Ledger : engine::FileVerdict::WrongShape);
        EXPECT_EQ(whole.detail, QString::fromUtf8(c.fault));

        engine::Database db =
            engine::DBEngine::defaultWorkspace().openDatabase(folder.dbPath(), true, false, ";PWD=" + password);
        const engine::FileCheck quick = LedgerFile::CheckShape(db);
        db.close();
        const bool quickUsable = usable || c.wholeFileOnly;
        EXPECT_EQ(quick.verdict, quickUsable ? engine::FileVerdict::Ledger : engine::FileVerdict::WrongShape);
        EXPECT_EQ(quick.detail, quickUsable ? QString() : QString::fromUtf8(c.fault));
    }
}

TEST(LedgerFile, BooksEditedOutsideTheProgramAreRefusedNamingTheFirstDifference) {
    for (const PlantedSchema& c : plantedSchemas()) {
        SCOPED_TRACE(c.name);
        TempProgramFolder folder;
        const QString password = InstallationSettings::load(folder.path()).databasePassword;
        ASSERT_TRUE(c.plant(folder.dbPath()));

        const engine::FileCheck whole = BackupRestore::CheckLedgerFile(folder.dbPath(), password);
        EXPECT_EQ(whole.verdict, engine::FileVerdict::WrongShape);
        EXPECT_EQ(whole.detail.toStdString(), c.fault);

        engine::Database db =
            engine::DBEngine::defaultWorkspace().openDatabase(folder.dbPath(), true, false, ";PWD=" + password);
        const engine::FileCheck quick = LedgerFile::CheckShape(db);
        db.close();
        EXPECT_EQ(quick.verdict, engine::FileVerdict::WrongShape);
        EXPECT_EQ(quick.detail.toStdString(), c.fault);
    }
}
