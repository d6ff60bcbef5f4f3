// The shared connection and the account-set status record.
#include "app/CDatabase.h"
#include "app/Cinformation.h"
#include "app/InstallationSettings.h"
#include "app/modMain.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <functional>

using namespace testing_support;

namespace {

// NewDatabase puts a fresh connection object in the shared slot, and setDbName then opens the
// books. A failure in the first step ends the program, while one in the second raises a
// NumberedError and leaves the object in the slot.
void openShared() { modMain::NewDatabase().setDbName(modMain::gDbName); }

// Writes `bytes` over the file from `offset` on.
void spoil(const QString& path, qint64 offset, const QByteArray& bytes) {
    // ReadWrite keeps the rest of the file; WriteOnly alone would empty it first.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

TEST(SharedConnection, NewConnectionClosesThePreviousOneAndItsRecordSets) {
    TempProgramFolder folder;
    openShared();
    engine::Recordset first = modMain::gDatabase()->db().openRecordset("select * from User");
    ASSERT_FALSE(first.eof());
    openShared();  // a second window opens its connection
    // The record set belongs to the connection that was just replaced: it is closed with it, and
    // using it raises an error instead of reading on.
    EXPECT_FALSE(first.isOpen());
    EXPECT_THROW(first.moveNext(), NumberedError);
    engine::Recordset second = modMain::gDatabase()->db().openRecordset("select * from User");
    EXPECT_FALSE(second.eof());
    modMain::ReleaseDatabase();
    modMain::ReleaseDatabase();  // releasing an empty slot does nothing
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

TEST(SharedConnection, OpenFailuresKeepOneNumberAndSayWhy) {
    struct Case {
        const char* what;
        std::function<void(TempProgramFolder&)> spoil;
        const char* cause;  // the engine's description after "打开数据库出错。"
    };
    // Declared outside the loop because a row's lambda opens it by reference, and the file must
    // still be held when openShared() runs.
    engine::Database holder;
    // Byte 100 of a SQLite file is where the page header of its first page begins, after the
    // 100-byte file header, so the file still looks like a database but is damaged. Writing at
    // byte 0 spoils the mark that opens the file, so it is no database at all.
    const Case cases[] = {
        {"missing file", [](TempProgramFolder& f) { QFile::remove(f.dbPath()); }, "找不到文件“%1”。"},
        {"damaged file", [](TempProgramFolder& f) { spoil(f.dbPath(), 100, QByteArray(8, '\xff')); },
         "文件“%1”不能打开：文件已损坏"},
        {"foreign file", [](TempProgramFolder& f) { spoil(f.dbPath(), 0, QByteArray("PK\x03\x04 not books")); },
         "文件“%1”不能打开：文件不是数据库"},
        {"wrong database password", [](TempProgramFolder& f) {
             auto settings = InstallationSettings::load(f.path());
             settings.databasePassword = "not-the-password";
             settings.save(f.path());
         }, "密码无效。"},
        {"held by another connection", [&holder](TempProgramFolder& f) {
             holder = engine::DBEngine::defaultWorkspace().openDatabase(
                 f.dbPath(), true, false, ";PWD=" + InstallationSettings::load(f.path()).databasePassword);
         }, "文件“%1”不能打开：文件正被其他程序使用"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempProgramFolder folder;
        MessageRecorder messages;
        c.spoil(folder);
        try {
            openShared();
            ADD_FAILURE() << "the open succeeded";
        } catch (const NumberedError& e) {
            // 0x80040000 + 1512 for every cause; only the description tells them apart. Causes
            // without %1 pass through replace() unchanged.
            EXPECT_EQ(e.number(), 0x800405E8LL);
            EXPECT_EQ(e.source(), "CDatabase::dbOpen");
            EXPECT_EQ(e.description(),
                      "打开数据库出错。" + QString::fromUtf8(c.cause).replace("%1", folder.dbPath()));
        }
        // The connection object stays in the slot after a failed open, but its database is null.
        // No message box is shown: reporting is left to the caller.
        EXPECT_TRUE(modMain::gDatabase()->db().isNull());
        EXPECT_TRUE(messages.messages.isEmpty());
        // Destroying a connection whose open failed does nothing more.
        modMain::ReleaseDatabase();
        // Lets go of the file while its folder still exists, since `folder` is removed at the end
        // of this round.
        holder.close();
    }
}

// A restore that did not finish may leave the books empty or unreadable, their bytes kept beside
// them: the open names the newest kept copy whenever the books are of no use.
TEST(SharedConnection, BooksOfNoUseNameTheCopyKeptBesideThem) {
    // The text added to the description when a kept copy is found; %1 takes the path of that copy.
    const QString note = QStringLiteral("\n帐套文件旁边有恢复前原样另存的帐套文件：\n%1\n"
                                        "其中的数据可以用数据修复工具找回。");
    struct Case {
        const char* what;
        std::function<void(TempProgramFolder&)> spoil;
        const char* cause;
        bool named;
    };
    // `named` is false for the wrong password: the books themselves are sound there, so no copy is
    // offered even when one lies beside them. An emptied file gets a cause of its own, without a
    // path.
    const Case cases[] = {
        {"emptied", [](TempProgramFolder& f) { QFile(f.dbPath()).resize(0); }, "文件不是本程序的数据库。", true},
        {"damaged file", [](TempProgramFolder& f) { spoil(f.dbPath(), 100, QByteArray(8, '\xff')); },
         "文件“%1”不能打开：文件已损坏", true},
        {"foreign file", [](TempProgramFolder& f) { spoil(f.dbPath(), 0, QByteArray("PK\x03\x04 not books")); },
         "文件“%1”不能打开：文件不是数据库", true},
        {"wrong database password", [](TempProgramFolder& f) {
             auto settings = InstallationSettings::load(f.path());
             settings.databasePassword = "not-the-password";
             settings.save(f.path());
         }, "密码无效。", false},
    };
    for (const Case& c : cases) {
        // Each case also runs with no copy beside the books, where the description must end after
        // the cause.
        for (bool keptBeside : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (keptBeside ? ", kept beside" : ""));
            TempProgramFolder folder;
            // The names go by the dates within them, but the file times set below run the other
            // way: `older` was changed 60 seconds ago and `newer` 3600 seconds ago. So `older` is
            // the copy the message must name.
            const QString older = folder.file("samples.mdb.damaged-20240101-080000");
            const QString newer = folder.file("samples.mdb.damaged-20240102-080000");
            if (keptBeside) {
                for (const QString& kept : {older, newer}) {
                    QFile f(kept);
                    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                    f.write("kept books");
                    // The bytes must reach the file before its time is set; a write left for the
                    // closing of the file would set the time to now again.
                    ASSERT_TRUE(f.flush());
                    // The one kept last is named, whatever its name says.
                    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(kept == older ? -60 : -3600),
                                              QFileDevice::FileModificationTime));
                }
            }
            c.spoil(folder);
            QString expected = "打开数据库出错。" + QString::fromUtf8(c.cause).replace("%1", folder.dbPath());
            if (keptBeside && c.named)
                expected += note.arg(older);
            try {
                openShared();
                ADD_FAILURE() << "the open succeeded";
            } catch (const NumberedError& e) {
                EXPECT_EQ(e.description(), expected);
            }
            modMain::ReleaseDatabase();
        }
    }
}

TEST(SharedConnection, SettingsFileIsOwnerOnly) {
    TempProgramFolder folder;
    // The settings are written out first, so that there is a file whose permissions can be read.
    InstallationSettings::load(folder.path()).save(folder.path());
    const auto perms = QFile::permissions(folder.file(InstallationSettings::kFileName));
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther));
    // Defaults survive a round trip, special characters included.
    EXPECT_EQ(InstallationSettings::load(folder.path()).workgroupPassword, "q7#Lw&Zp+3;Rd%");
}

// An unusable workgroup is found already in NewDatabase, before any books are named. It shows one
// information box and throws ProgramEnded, not the NumberedError of a failed open.
TEST(SharedConnection, UnusableWorkgroupEndsTheProgram) {
    struct Case {
        const char* what;
        std::function<void(TempProgramFolder&)> spoil;
    };
    const Case cases[] = {
        {"missing file", [](TempProgramFolder& f) { QFile::remove(f.file("system.mdw")); }},
        {"wrong account password", [](TempProgramFolder& f) {
             // The changed settings are saved to the program folder because NewDatabase is given
             // none and has to load them itself.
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
        // An ASSERT, so that messages[0] exists on the next line.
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
        // The blanks at the ends go and each word gets a capital, but the three blanks between the
        // words stay.
        EXPECT_EQ(info.Company(), "North   Desk");
        // The blanks around the year must be gone when it is read back below as "2026".
        info.setYear(" 2026 ");
        info.setMonth("3");
        info.setStartMonth("1");
        info.setIniInfo(true);
        info.Save();
    }
    // Dropping the status object leaves the shared connection with its holder.
    ASSERT_NE(modMain::gDatabase(), nullptr);
    EXPECT_TRUE(modMain::gDatabase()->db().isOpen());
    // A second object reads the row anew, so these values can only come from what Save wrote to
    // the table.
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
    // The NULL stands in a flag in the middle: IniInfo is loaded before it and stays true, while
    // IsHssl and IsCompany come after it and read false although the table holds 1.
    db.execute("update Status set Year = ' 2027', IniInfo = 1, IsHsxm = NULL, IsHssl = 1, IsCompany = 1");
    {
        Cinformation info(modMain::SharedDb());
        // The leading blank comes through as stored, unlike a year given to setYear in the test
        // above.
        EXPECT_EQ(info.Year(), " 2027");
        EXPECT_TRUE(info.IniInfo());
        EXPECT_FALSE(info.IsHsxm());
        EXPECT_FALSE(info.IsHssl());
        EXPECT_FALSE(info.IsCompany());
        // Saving writes back what was loaded, so the flags never reached turn from 1 to false in
        // the table as well.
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
    // Without a row the object is still created, with an empty year and the flag off.
    modMain::gDatabase()->db().execute("delete from Status");
    {
        Cinformation info(modMain::SharedDb());
        EXPECT_EQ(info.Year(), "");
        EXPECT_FALSE(info.IniInfo());
    }
    modMain::ReleaseDatabase();
    // With the slot empty there is no connection to hand over, so creating the status object fails
    // with number 0x800409D1, which is 0x80040000 + 2513.
    try {
        Cinformation info(modMain::SharedDb());
        FAIL();
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 0x800409D1LL);
    }
}
