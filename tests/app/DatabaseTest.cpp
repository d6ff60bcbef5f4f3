// The shared connection and the account-set status record.
#include "app/CDatabase.h"
#include "app/Cinformation.h"
#include "app/InstallationSettings.h"
#include "app/modMain.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

void openShared() { modMain::NewDatabase().setDbName(modMain::gDbName); }

void expectOpenError(const std::function<void()>& open) {
    try {
        open();
        FAIL() << "the open succeeded";
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 0x800405E8LL);
        EXPECT_EQ(e.source(), "CDatabase::dbOpen");
        EXPECT_EQ(e.description(), "Error opening the database.");
    }
}

}  // namespace

TEST(SharedConnection, NewConnectionClosesThePreviousOneAndItsRecordSets) {
    TempProgramFolder folder;
    openShared();
    engine::Recordset first = modMain::gDatabase()->db().openRecordset("select * from User");
    ASSERT_FALSE(first.eof());
    openShared();  // a second window opens its connection
    EXPECT_FALSE(first.isOpen());
    EXPECT_THROW(first.moveNext(), NumberedError);
    engine::Recordset second = modMain::gDatabase()->db().openRecordset("select * from User");
    EXPECT_FALSE(second.eof());
    modMain::ReleaseDatabase();
    modMain::ReleaseDatabase();  // releasing an empty slot does nothing
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

TEST(SharedConnection, OpenFailuresGiveOneNumberedError) {
    TempProgramFolder folder;
    MessageRecorder messages;
    // Missing file.
    expectOpenError([&] { modMain::NewDatabase().setDbName(folder.file("missing.mdb")); });
    EXPECT_TRUE(modMain::gDatabase()->db().isNull());
    // Damaged file.
    {
        QFile f(folder.file("damaged.mdb"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, '\x5a'));
    }
    expectOpenError([&] { modMain::NewDatabase().setDbName(folder.file("damaged.mdb")); });
    // Wrong database password in the installation settings.
    auto settings = InstallationSettings::load(folder.path());
    settings.databasePassword = "not-the-password";
    settings.save(folder.path());
    expectOpenError([&] { openShared(); });
    EXPECT_TRUE(messages.messages.isEmpty());
    // Destroying a connection whose open failed does nothing more.
    modMain::ReleaseDatabase();
}

TEST(SharedConnection, SettingsFileIsOwnerOnly) {
    TempProgramFolder folder;
    InstallationSettings::load(folder.path()).save(folder.path());
    const auto perms = QFile::permissions(folder.file(InstallationSettings::kFileName));
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
    // Defaults survive a round trip, special characters included.
    EXPECT_EQ(InstallationSettings::load(folder.path()).workgroupPassword, "q7#Lw&Zp+3;Rd%");
}

TEST(SharedConnection, UnusableWorkgroupEndsTheProgram) {
    struct Case {
        const char* what;
        std::function<void(TempProgramFolder&)> spoil;
    };
    const Case cases[] = {
        {"missing file", [](TempProgramFolder& f) { QFile::remove(f.file("system.mdw")); }},
        {"wrong account password", [](TempProgramFolder& f) {
             auto s = InstallationSettings::load(f.path());
             s.workgroupPassword = "wrong";
             s.save(f.path());
         }},
        {"unknown account", [](TempProgramFolder& f) {
             auto s = InstallationSettings::load(f.path());
             s.workgroupUser = "nobody";
             s.save(f.path());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder folder;
        c.spoil(folder);
        MessageRecorder messages;
        EXPECT_THROW(modMain::NewDatabase(), ProgramEnded);
        ASSERT_EQ(messages.texts(), QStringList{"程序不完整或安装错误！"});
        EXPECT_EQ(messages.messages[0].icon, forms::Icon::Information);
    }
}

TEST(Status, LoadsTheSuppliedRowAndSavesAllNineFields) {
    TempProgramFolder folder;
    openShared();
    {
        Cinformation info(modMain::SharedDb());
        EXPECT_FALSE(info.IniInfo());
        EXPECT_EQ(info.Company(), "Corvath Revenue Bureau");
        info.setCompany("  north   desk  ");
        EXPECT_EQ(info.Company(), "North   Desk");
        info.setYear(" 2026 ");
        info.setMonth("3");
        info.setStartMonth("1");
        info.setIniInfo(true);
        info.Save();
    }
    // Dropping the status object leaves the shared connection with its holder.
    ASSERT_NE(modMain::gDatabase(), nullptr);
    EXPECT_TRUE(modMain::gDatabase()->db().isOpen());
    Cinformation again(modMain::SharedDb());
    EXPECT_EQ(again.Company(), "North   Desk");
    EXPECT_EQ(again.Year(), "2026");
    EXPECT_EQ(again.Month(), "3");
    EXPECT_TRUE(again.IniInfo());
}

TEST(Status, NullFlagStopsLoadingAndLoadingNeverTrims) {
    TempProgramFolder folder;
    openShared();
    auto db = modMain::gDatabase()->db();
    db.execute("update Status set Year = ' 2027', IniInfo = 1, IsHsxm = NULL, IsHssl = 1, IsCompany = 1");
    {
        Cinformation info(modMain::SharedDb());
        EXPECT_EQ(info.Year(), " 2027");
        EXPECT_TRUE(info.IniInfo());
        EXPECT_FALSE(info.IsHsxm());
        EXPECT_FALSE(info.IsHssl());
        EXPECT_FALSE(info.IsCompany());
        info.Save();
    }
    auto rs = db.openRecordset("select * from Status");
    EXPECT_EQ(rs.value("IsHsxm").toBool(), false);
    EXPECT_EQ(rs.value("IsHssl").toBool(), false);
    EXPECT_EQ(rs.value("IsCompany").toBool(), false);
}

TEST(Status, EmptyTableLoadsDefaultsAndNoConnectionFailsCreation) {
    TempProgramFolder folder;
    openShared();
    modMain::gDatabase()->db().execute("delete from Status");
    {
        Cinformation info(modMain::SharedDb());
        EXPECT_EQ(info.Year(), "");
        EXPECT_FALSE(info.IniInfo());
    }
    modMain::ReleaseDatabase();
    try {
        Cinformation info(modMain::SharedDb());
        FAIL();
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 0x800409D1LL);
    }
}
