// The check of a books file refuses every schema but the program's own: so every state the
// program itself leaves the books in must pass it, through a year of work from the supplied books
// to the ledgers, at the login, in a backup and in a restore.
#include "accounts/Chart.h"
#include "accounts/Initialisation.h"
#include "accounts/OpeningBalances.h"
#include "accounts/Summaries.h"
#include "accounts/Wizard.h"
#include "app/BackupRestore.h"
#include "app/InstallationSettings.h"
#include "app/LedgerFile.h"
#include "ledgers/Ledgers.h"
#include "platform/engine/Engine.h"
#include "tests/support/Books.h"
#include "tests/support/TestSupport.h"
#include "users/CPersons.h"
#include "users/Rights.h"
#include "vouchers/Periods.h"
#include "vouchers/Voucher.h"
#include "vouchers/VoucherBatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

const QString kAdministrator = QStringLiteral("何文涛");
const QString kMaker = QStringLiteral("许慧敏");
const QString kAuditor = QStringLiteral("邓立新");
constexpr int kYear = 2024;

vouchers::Voucher voucherOf(int period, int day, const QString& summary, qint64 yuan) {
    vouchers::Voucher v;
    v.date = QDate(kYear, period, day);
    v.maker = kMaker;
    v.lines = {{QStringLiteral("人民币"), QStringLiteral("10101"), summary, Money::fromUnits(yuan), Money()},
               {QStringLiteral("借入款项"), QStringLiteral("201"), summary, Money(), Money::fromUnits(yuan)}};
    return v;
}

class OwnBooksFile : public ::testing::Test {
protected:
    void SetUp() override {
        password = InstallationSettings::load(folder.path()).databasePassword;
        db = engine::DBEngine::defaultWorkspace().openDatabase(folder.dbPath(), true, false, ";PWD=" + password);
    }
    void TearDown() override {
        if (db.isOpen())
            db.close();
    }

    // The login's check of the open books, and a backup through them that its own check takes.
    void expectAccepted(const char* state) {
        SCOPED_TRACE(state);
        const engine::FileCheck quick = LedgerFile::CheckShape(db);
        EXPECT_TRUE(quick.ok()) << quick.detail.toStdString();
        QFile::remove(backupFile());
        const BackupRestore::Result copied =
            BackupRestore::Backup(folder.dbPath(), backupFile(), password, db, [] { return true; });
        EXPECT_EQ(copied.status, BackupRestore::Status::Copied) << copied.error.toStdString();
        const engine::FileCheck whole = BackupRestore::CheckLedgerFile(backupFile(), password);
        EXPECT_TRUE(whole.ok()) << whole.detail.toStdString();
    }
    QString backupFile() const { return QDir(backup.path()).filePath(QStringLiteral("samples.mdb")); }

    TempProgramFolder folder;
    QTemporaryDir backup;
    QString password;
    engine::Database db;
};

}  // namespace

TEST_F(OwnBooksFile, EveryStateTheProgramWritesPassesTheChecks) {
    expectAccepted("supplied");

    ASSERT_EQ(Initialisation::InitialiseAccountSet(db, Rights::kAdministrator), Initialisation::Verdict::Done);
    expectAccepted("initialised");

    ASSERT_EQ(Wizard::StoreStart(db, QStringLiteral("测试单位"), kYear, 1).verdict, Wizard::StartVerdict::Stored);
    ASSERT_EQ(Chart::AddAccount(db, QStringLiteral("10101"), QStringLiteral("人民币")), Chart::Verdict::Done);
    ASSERT_EQ(Chart::AddAccount(db, QStringLiteral("10102"), QStringLiteral("外币")), Chart::Verdict::Done);
    ASSERT_EQ(Chart::ChangeAccount(db, QStringLiteral("10102"), QStringLiteral("10103"), QStringLiteral("美元")),
              Chart::Verdict::Done);
    ASSERT_EQ(Chart::DeleteAccount(db, QStringLiteral("10103")), Chart::Verdict::Done);
    Summaries::SaveSummaries(db, {QStringLiteral("收款"), QStringLiteral("付款")});
    std::vector<OpeningBalances::Row> rows = OpeningBalances::LoadRows(db, 1);
    for (OpeningBalances::Row& row : rows)
        if (row.code == u"10101" || row.code == u"201")
            row.figures[row.code == u"10101" ? OpeningBalances::OpeningDebit : OpeningBalances::OpeningCredit] =
                Money::fromUnits(5000);
    ASSERT_EQ(OpeningBalances::SaveGrid(db, 1, rows).verdict, OpeningBalances::SaveVerdict::Stored);
    ASSERT_EQ(Wizard::EnableAccountSet(db), Wizard::EnableVerdict::Enabled);
    {
        CPersons people(db);
        people.add();
        people.Person().setPersonName(QStringLiteral("新会计"));
        people.Person().setPersonLevel(Rights::kVoucherMaker);
        people.Save();
    }
    expectAccepted("enabled, with a user added");

    for (int period = 1; period <= 12; ++period) {
        const vouchers::Context maker{kYear, period, kMaker, Rights::kVoucherMaker};
        const vouchers::Context auditor{kYear, period, kAuditor, Rights::kVoucherAuditor};
        const qint64 first = vouchers::NextID(db);
        vouchers::Voucher saved = voucherOf(period, 1, QStringLiteral("收款"), 100);
        saved.id = first;
        ASSERT_EQ(vouchers::SaveNewVoucher(db, maker, saved).result, vouchers::SaveResult::Stored) << period;
        QList<vouchers::Voucher> batch;
        for (int day = 2; day <= 21; ++day) {
            batch.append(voucherOf(period, day, QStringLiteral("付款"), day));
            batch.last().id = first + day - 1;
        }
        ASSERT_EQ(vouchers::StoreNewVouchers(db, maker, batch).result, vouchers::SaveResult::Stored) << period;
        ASSERT_EQ(vouchers::AuditVouchers(db, auditor, first, vouchers::NextID(db) - 1).verdict,
                  vouchers::AuditVerdict::Ok);
        const vouchers::PeriodContext ctx{kYear, period, 1, kAdministrator, Rights::kAdministrator};
        ASSERT_EQ(vouchers::Post(db, ctx), vouchers::PostResult::Posted) << period;
        if (period < 12)
            ASSERT_EQ(vouchers::Close(db, ctx), vouchers::CloseResult::Closed) << period;
        if (period == 3)
            expectAccepted("three periods posted and closed");
    }
    const vouchers::PeriodContext yearEnd{kYear, 12, 1, kAdministrator, Rights::kAdministrator};
    ASSERT_EQ(vouchers::Unpost(db, yearEnd), vouchers::UnpostResult::Unposted);
    ASSERT_EQ(vouchers::Unclose(db, yearEnd), vouchers::UncloseResult::Unclosed);
    const vouchers::PeriodContext period11{kYear, 11, 1, kAdministrator, Rights::kAdministrator};
    ASSERT_EQ(vouchers::Close(db, period11), vouchers::CloseResult::Closed);
    ASSERT_EQ(vouchers::Post(db, yearEnd), vouchers::PostResult::Posted);
    const ledgers::LedgerContext ledgerContext{kYear, 12, 1};
    ASSERT_EQ(ledgers::BuildGeneralLedger(db, ledgerContext, 12, 6), ledgers::LedgerResult::Built);
    ASSERT_EQ(ledgers::BuildDetailLedger(db, ledgerContext, {6, QStringLiteral("10101"), false}),
              ledgers::LedgerResult::Built);
    expectAccepted("a year posted, reversed and posted again, both ledgers built");

    // The backup of closed books, and its restore over them.
    db.close();
    QFile::remove(backupFile());
    const auto yes = [] { return true; };
    BackupRestore::Result r = BackupRestore::Backup(folder.dbPath(), backupFile(), password, engine::Database(), yes);
    ASSERT_EQ(r.status, BackupRestore::Status::Copied) << r.error.toStdString();
    r = BackupRestore::Restore(backupFile(), folder.dbPath(), yes, {}, password);
    ASSERT_EQ(r.status, BackupRestore::Status::Copied) << r.error.toStdString();
    db = engine::DBEngine::defaultWorkspace().openDatabase(folder.dbPath(), true, false, ";PWD=" + password);
    const engine::FileCheck restored = LedgerFile::CheckShape(db);
    EXPECT_TRUE(restored.ok()) << restored.detail.toStdString();
}

// Books made as the tests' and the benchmarks' books are made (a new database and the schema
// script) are the program's own too.
TEST(OwnBooksFileMade, BooksMadeFromTheSchemaScriptPass) {
    Books books;
    const engine::FileCheck check = LedgerFile::CheckShape(books.db());
    EXPECT_TRUE(check.ok()) << check.detail.toStdString();
}
