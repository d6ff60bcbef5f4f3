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
#include "tests/app/BooksFiles.h"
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

// The first planted fault below writes this same name as a literal into pz_jz, so a change here
// does not reach that update by itself.
const QString kAdministrator = QStringLiteral("何文涛");
const QString kMaker = QStringLiteral("许慧敏");
const QString kAuditor = QStringLiteral("邓立新");
// The planted fault that moves voucher 1 spells out a date in this year, so a new year has to be
// put there too.
constexpr int kYear = 2024;

// Builds a balanced voucher: the same amount is debited to 10101 and credited to 201. The id is
// left for the caller to set, and `day` must exist in the month `period`, since QDate turns an
// impossible date into a null one.
vouchers::Voucher voucherOf(int period, int day, const QString& summary, qint64 yuan) {
    vouchers::Voucher v;
    v.date = QDate(kYear, period, day);
    v.maker = kMaker;
    v.lines = {{QStringLiteral("人民币"), QStringLiteral("10101"), summary, Money::fromUnits(yuan), Money()},
               {QStringLiteral("借入款项"), QStringLiteral("201"), summary, Money(), Money::fromUnits(yuan)}};
    return v;
}

// Each test gets its own temporary program folder with books in it and one open connection, which
// the test may close and replace on the way.
class OwnBooksFile : public ::testing::Test {
protected:
    void SetUp() override {
        password = InstallationSettings::load(folder.path()).databasePassword;
        db = engine::DBEngine::defaultWorkspace().openDatabase(folder.dbPath(), true, false, ";PWD=" + password);
    }
    // A test may have closed the connection itself, and TearDown also runs after a failed ASSERT,
    // so the state of `db` is not known here.
    void TearDown() override {
        if (db.isOpen())
            db.close();
    }

    // The login's check of the open books, and a backup through them that its own check takes.
    void expectAccepted(const char* state) {
        // The helper runs many times in one test; the trace puts the state's name into every
        // failure message below. The checks are EXPECTs, so a refused state is reported and the
        // later states are still tried.
        SCOPED_TRACE(state);
        const engine::FileCheck quick = LedgerFile::CheckShape(db);
        EXPECT_TRUE(quick.ok()) << quick.detail.toStdString();
        // The copy of the previous state goes first, so the check further down cannot read an old
        // backup. On the first call there is no file, and the false that remove returns is
        // ignored.
        QFile::remove(backupFile());
        // The copy is made while `db` is still open and is handed that connection. The end of the
        // yearly test covers the other way, with the books closed.
        const BackupRestore::Result copied =
            BackupRestore::Backup(folder.dbPath(), backupFile(), password, db, [] { return true; });
        EXPECT_EQ(copied.status, BackupRestore::Status::Copied) << copied.error.toStdString();
        const engine::FileCheck whole = BackupRestore::CheckLedgerFile(backupFile(), password);
        EXPECT_TRUE(whole.ok()) << whole.detail.toStdString();
    }
    // Lies in a directory of its own, apart from the books in `folder`.
    QString backupFile() const { return QDir(backup.path()).filePath(QStringLiteral("samples.mdb")); }

    // Members are destroyed in reverse order, so `db` has to stay below the two directories: it is
    // then gone before they are removed.
    TempProgramFolder folder;
    QTemporaryDir backup;
    QString password;
    engine::Database db;
};

}  // namespace

// Walks one set of books through a whole year, with expectAccepted after each stage. Every step
// relies on the state the one before it left, hence the ASSERTs: once a step fails, the rest would
// prove nothing.
TEST_F(OwnBooksFile, EveryStateTheProgramWritesPassesTheChecks) {
    expectAccepted("supplied");

    ASSERT_EQ(Initialisation::InitialiseAccountSet(db, Rights::kAdministrator), Initialisation::Verdict::Done);
    expectAccepted("initialised");

    ASSERT_EQ(Wizard::StoreStart(db, QStringLiteral("测试单位"), kYear, 1).verdict, Wizard::StartVerdict::Stored);
    ASSERT_EQ(Chart::AddAccount(db, QStringLiteral("10101"), QStringLiteral("人民币")), Chart::Verdict::Done);
    // 10102 exists only to be changed in code and name to 10103 and then deleted, so that all
    // three edits of the chart leave their traces in the file. Only 10101 stays for the vouchers.
    ASSERT_EQ(Chart::AddAccount(db, QStringLiteral("10102"), QStringLiteral("外币")), Chart::Verdict::Done);
    ASSERT_EQ(Chart::ChangeAccount(db, QStringLiteral("10102"), QStringLiteral("10103"), QStringLiteral("美元")),
              Chart::Verdict::Done);
    ASSERT_EQ(Chart::DeleteAccount(db, QStringLiteral("10103")), Chart::Verdict::Done);
    Summaries::SaveSummaries(db, {QStringLiteral("收款"), QStringLiteral("付款")});
    std::vector<OpeningBalances::Row> rows = OpeningBalances::LoadRows(db, 1);
    // Both sides open with 5000 yuan, 10101 in debit and 201 in credit, so the opening balances.
    for (OpeningBalances::Row& row : rows)
        if (row.code == u"10101" || row.code == u"201")
            row.figures[row.code == u"10101" ? OpeningBalances::OpeningDebit : OpeningBalances::OpeningCredit] =
                Money::fromUnits(5000);
    ASSERT_EQ(OpeningBalances::SaveGrid(db, 1, rows).verdict, OpeningBalances::SaveVerdict::Stored);
    ASSERT_EQ(Wizard::EnableAccountSet(db), Wizard::EnableVerdict::Enabled);
    {
        // The block ends the life of `people` before the books are checked and copied.
        CPersons people(db);
        people.add();
        people.Person().setPersonName(QStringLiteral("新会计"));
        people.Person().setPersonLevel(Rights::kVoucherMaker);
        people.Save();
    }
    expectAccepted("enabled, with a user added");

    // Each month gets 21 vouchers: one saved alone for 100 yuan, and a batch for days 2 to 21
    // whose amounts equal the day, 230 yuan together. That is 330 a month and 3960 a year, which
    // takes 10101 from 5000 to 8960 yuan.
    for (int period = 1; period <= 12; ++period) {
        const vouchers::Context maker{kYear, period, kMaker, Rights::kVoucherMaker};
        const vouchers::Context auditor{kYear, period, kAuditor, Rights::kVoucherAuditor};
        // Must be read before anything is saved, as the month's ids are counted from it: the
        // single voucher takes `first`, day 2 takes first + 1 and day 21 takes first + 20.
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
        // NextID has moved on past the batch by now, so the range runs from `first` to first + 20
        // and takes in all 21 vouchers. Post comes after this.
        ASSERT_EQ(vouchers::AuditVouchers(db, auditor, first, vouchers::NextID(db) - 1).verdict,
                  vouchers::AuditVerdict::Ok);
        const vouchers::PeriodContext ctx{kYear, period, 1, kAdministrator, Rights::kAdministrator};
        ASSERT_EQ(vouchers::Post(db, ctx), vouchers::PostResult::Posted) << period;
        // December is posted but left open, because the reversal below starts from it.
        if (period < 12)
            ASSERT_EQ(vouchers::Close(db, ctx), vouchers::CloseResult::Closed) << period;
        if (period == 3)
            expectAccepted("three periods posted and closed");
    }
    const vouchers::PeriodContext yearEnd{kYear, 12, 1, kAdministrator, Rights::kAdministrator};
    ASSERT_EQ(vouchers::Unpost(db, yearEnd), vouchers::UnpostResult::Unposted);
    // Unclose is given the open period, not the one it opens again: called with 12 it brings the
    // books back to November, which is why Close is then called with 11 before December can be
    // posted once more.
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
    // The connection passed here is a default-constructed one, since the books were closed just
    // above; expectAccepted passes the open one.
    BackupRestore::Result r = BackupRestore::Backup(folder.dbPath(), backupFile(), password, engine::Database(), yes);
    ASSERT_EQ(r.status, BackupRestore::Status::Copied) << r.error.toStdString();
    r = BackupRestore::Restore(backupFile(), folder.dbPath(), yes, {}, password);
    ASSERT_EQ(r.status, BackupRestore::Status::Copied) << r.error.toStdString();
    // The restore has replaced the file under this path, so the check needs a new connection to
    // read it. TearDown closes it.
    db = engine::DBEngine::defaultWorkspace().openDatabase(folder.dbPath(), true, false, ";PWD=" + password);
    const engine::FileCheck restored = LedgerFile::CheckShape(db);
    EXPECT_TRUE(restored.ok()) << restored.detail.toStdString();
}

namespace {

// A voucher of `lines` (code, debit, credit in ten-thousandths of a yuan) dated in `period`.
vouchers::Voucher voucherWith(int period, std::initializer_list<std::tuple<const char*, qint64, qint64>> lines) {
    // The account names stay empty here; `enter` fills them in from the chart. Day 10 exists in
    // every month, so any period from 1 to 12 will do.
    vouchers::Voucher v;
    v.date = QDate(kYear, period, 10);
    v.maker = kMaker;
    for (const auto& [code, debit, credit] : lines)
        v.lines.append({QString(), QString::fromLatin1(code), QStringLiteral("摘要"), Money::fromRaw(debit), Money::fromRaw(credit)});
    return v;
}

// Saves and audits `v` in its period; posts the period when `post`.
void enter(engine::Database db, int period, vouchers::Voucher v, bool post) {
    // `v` is taken by value because the names and the id are filled in here. A failed ASSERT ends
    // only this helper: the failure is recorded, and the calling test goes on.
    const vouchers::Context maker{kYear, period, kMaker, Rights::kVoucherMaker};
    for (vouchers::VoucherLine& line : v.lines)
        line.accountName = db.openRecordset(QStringLiteral("select km_name from kmmx where km_id = ?"), {line.accountCode})
                               .text(QStringLiteral("km_name"));
    // The id is set before saving because the audit below uses it as both ends of its range, so
    // just this voucher is audited.
    v.id = vouchers::NextID(db);
    ASSERT_EQ(vouchers::SaveNewVoucher(db, maker, v).result, vouchers::SaveResult::Stored);
    const vouchers::Context auditor{kYear, period, kAuditor, Rights::kVoucherAuditor};
    ASSERT_EQ(vouchers::AuditVouchers(db, auditor, v.id, v.id).verdict, vouchers::AuditVerdict::Ok);
    if (post)
        ASSERT_EQ(vouchers::Post(db, {kYear, period, 1, kAdministrator, Rights::kAdministrator}), vouchers::PostResult::Posted);
}

// Stores, in the supplied books, the first period and an opening on both sides of 102's accounts.
void storeOpening(engine::Database db, int firstPeriod) {
    ASSERT_EQ(Initialisation::InitialiseAccountSet(db, Rights::kAdministrator), Initialisation::Verdict::Done);
    ASSERT_EQ(Wizard::StoreStart(db, QStringLiteral("测试单位"), kYear, firstPeriod).verdict, Wizard::StartVerdict::Stored);
    std::vector<OpeningBalances::Row> rows = OpeningBalances::LoadRows(db, firstPeriod);
    using F = OpeningBalances::Figure;
    // The openings balance: 5000.12 + 3000.00 in debit against 50.50 + 7949.62 in credit, 8000.12
    // on each side. With 10201 in debit and 10202 in credit, their summary account 102 comes to
    // 2949.50 in debit.
    const struct {
        const char* code;
        F figure;
        // Hundredths of a yuan, while Money's raw unit is a ten-thousandth, hence the factor 100
        // below: 12345 becomes 1234500, which is 123.45 yuan.
        qint64 yuanCents;
    } typed[] = {{"101", F::OpeningDebit, 500012}, {"10201", F::OpeningDebit, 300000}, {"10202", F::OpeningCredit, 5050},
                 {"201", F::OpeningCredit, 794962}, {"101", F::YtdDebit, 12345}, {"201", F::YtdCredit, 99},
                 {"10202", F::YtdDebit, 777}};
    // Year-to-date figures are entered only when the first period is later than 1, as a year that
    // starts in January has no earlier months. A code in `typed` that matches no row is passed
    // over without an error.
    for (OpeningBalances::Row& row : rows)
        for (const auto& t : typed)
            if (row.code == QLatin1String(t.code) && (firstPeriod > 1 || (t.figure != F::YtdDebit && t.figure != F::YtdCredit)))
                row.figures[t.figure] = Money::fromRaw(t.yuanCents * 100);
    ASSERT_EQ(OpeningBalances::SaveGrid(db, firstPeriod, rows).verdict, OpeningBalances::SaveVerdict::Stored);
}

// storeOpening stands apart from this so that a test can also check the books between the stored
// opening and the enabling.
void enable(engine::Database db, int firstPeriod) {
    storeOpening(db, firstPeriod);
    ASSERT_EQ(Wizard::EnableAccountSet(db), Wizard::EnableVerdict::Enabled);
}

}  // namespace

// The figures are derived again from the openings and the posted vouchers: whatever the program's
// own runs leave must agree with that, through a later first period, both reversals in the middle
// of the year, re-posting, amounts of four decimals and balances that change side.
TEST_F(OwnBooksFile, FiguresOfALaterFirstPeriodReversedAndPostedAgainPass) {
    storeOpening(db, 3);
    expectAccepted("an opening of period 3 with a year-to-date stored, not yet enabled");
    ASSERT_EQ(Wizard::EnableAccountSet(db), Wizard::EnableVerdict::Enabled);
    expectAccepted("enabled in period 3");
    for (int period = 3; period <= 6; ++period) {
        // Each of the three vouchers is posted on its own, so the change of side reaches the
        // stored figures. In period 3, 10202 goes from 50.50 credit to 51.7345 credit, then to
        // 48.2656 debit with the second voucher, and back to 51.7345 credit with the third.
        enter(db, period, voucherWith(period, {{"101", 12345, 0}, {"10202", 0, 12345}}), true);
        // 10202 goes from a credit to a debit balance and back
        enter(db, period, voucherWith(period, {{"10202", 1000001, 0}, {"201", 0, 1000001}}), true);
        enter(db, period, voucherWith(period, {{"201", 2000003, 0}, {"10202", 0, 1000001}, {"10201", 0, 1000002}}), true);
        // Period 6 stays open, since the reversals below begin there.
        if (period < 6)
            ASSERT_EQ(vouchers::Close(db, {kYear, period, 3, kAdministrator, Rights::kAdministrator}), vouchers::CloseResult::Closed);
    }
    expectAccepted("periods 3 to 6 posted");
    const auto at = [](int period) { return vouchers::PeriodContext{kYear, period, 3, kAdministrator, Rights::kAdministrator}; };
    ASSERT_EQ(vouchers::Unpost(db, at(6)), vouchers::UnpostResult::Unposted);
    expectAccepted("period 6 reversed");
    // Going back takes two steps a month: Unpost clears the open period's posting, then Unclose,
    // given that same period, opens the one before it. The chain stops with period 4 open and
    // unposted.
    ASSERT_EQ(vouchers::Unclose(db, at(6)), vouchers::UncloseResult::Unclosed);
    ASSERT_EQ(vouchers::Unpost(db, at(5)), vouchers::UnpostResult::Unposted);
    ASSERT_EQ(vouchers::Unclose(db, at(5)), vouchers::UncloseResult::Unclosed);
    ASSERT_EQ(vouchers::Unpost(db, at(4)), vouchers::UnpostResult::Unposted);
    expectAccepted("back in period 4, unposted");
    for (int period = 4; period <= 5; ++period) {
        // The vouchers outlived the reversal, so one Post now takes all three of the month
        // together, where the first time each had its own. The figures must come out the same both
        // ways.
        ASSERT_EQ(vouchers::Post(db, at(period)), vouchers::PostResult::Posted);
        ASSERT_EQ(vouchers::Close(db, at(period)), vouchers::CloseResult::Closed);
    }
    // One ten-thousandth of a yuan, the smallest amount Money holds. It joins the three vouchers
    // of period 6 that Unpost left unposted, and the Post below takes all four.
    enter(db, 6, voucherWith(6, {{"104", 1, 0}, {"101", 0, 1}}), false);
    expectAccepted("periods 4 and 5 posted again, period 6 with an unposted voucher");
    ASSERT_EQ(vouchers::Post(db, at(6)), vouchers::PostResult::Posted);
    expectAccepted("period 6 posted again");
}

TEST_F(OwnBooksFile, FiguresOfJanuaryReversedBackToTheOpeningPass) {
    enable(db, 1);
    // The amount is 0.0005 yuan: 101 goes from 5000.12 to 5000.1205 in debit, and 10202 from 50.50
    // to 50.5005 in credit. The reversal has to bring both back exactly.
    enter(db, 1, voucherWith(1, {{"101", 5, 0}, {"10202", 0, 5}}), true);
    const vouchers::PeriodContext january{kYear, 1, 1, kAdministrator, Rights::kAdministrator};
    ASSERT_EQ(vouchers::Unpost(db, january), vouchers::UnpostResult::Unposted);
    expectAccepted("January reversed to the opening");
    ASSERT_EQ(vouchers::Post(db, january), vouchers::PostResult::Posted);
    ASSERT_EQ(vouchers::Close(db, january), vouchers::CloseResult::Closed);
    // Closing January made February the open period, so that is the period Unclose is given.
    // January ends up open again and still posted.
    ASSERT_EQ(vouchers::Unclose(db, {kYear, 2, 1, kAdministrator, Rights::kAdministrator}), vouchers::UncloseResult::Unclosed);
    expectAccepted("January closed and opened again");
}

// Figures another program wrote that no voucher or opening gives are refused, the first
// difference named: account, period, column, the stored figure and the one the sources give.
TEST_F(OwnBooksFile, FiguresTheVouchersDoNotGiveAreRefusedNamingTheFirstDifference) {
    // Opening 101 借 5000.12, 10201 借 3000, 10202 贷 50.50, 201 贷 7949.62; voucher 1 in January,
    // voucher 2 posted and voucher 3 audited in the open period, February.
    enable(db, 1);
    enter(db, 1, voucherWith(1, {{"101", 1000000, 0}, {"10201", 0, 1000000}}), true);
    ASSERT_EQ(vouchers::Close(db, {kYear, 1, 1, kAdministrator, Rights::kAdministrator}), vouchers::CloseResult::Closed);
    enter(db, 2, voucherWith(2, {{"101", 200000, 0}, {"201", 0, 200000}}), true);
    enter(db, 2, voucherWith(2, {{"10201", 70000, 0}, {"101", 0, 70000}}), false);
    expectAccepted("the books the faults are planted in");
    // The books are copied as a plain file below, so the connection is closed first.
    db.close();

    // Most changes touch a stored figure; some touch the vouchers or the open period instead, so
    // that the derived figure moves. Marking voucher 3 posted makes 7.00 due where 0.00 is stored.
    // In the case of the money range, vouchers 1 and 2 both debit 101 with 5 × 10^18, which fits a
    // signed 64-bit number once, but not twice.
    const struct {
        const char* name;
        const char* change;
        // The whole message, compared to the letter. Where one change upsets several figures it
        // also fixes which is named first: 101 before 10201, January before February, and turnover
        // before year-to-date before balance.
        const char* fault;
    } cases[] = {
        {"an audited voucher of the open period marked posted, figures untouched", "update jzpz set pz_jz = '何文涛' where pz_id = 3",
         "科目 101 第 02 期的 M02_Dffs（贷方发生额）为 0.00，由期初余额和已记帐凭证得出的应为 7.00"},
        {"a posted voucher marked unposted, figures kept", "update jzpz set pz_jz = ' ' where pz_id = 2",
         "科目 101 第 02 期的 M02_Jffs（借方发生额）为 20.00，由期初余额和已记帐凭证得出的应为 0.00"},
        {"the open period moved on without closing",
         "delete from pzmx where pz_id = 3; delete from jzpz where pz_id = 3; update Status set Month = '3'",
         "科目 101 第 03 期的 M03_Jflj（借方累计）为 0.00，由期初余额和已记帐凭证得出的应为 120.00"},
        {"a posted voucher of a closed period dated in the open one", "update jzpz set pz_date = '2024-02-10' where pz_id = 1",
         "科目 101 第 01 期的 M01_Jffs（借方发生额）为 100.00，由期初余额和已记帐凭证得出的应为 0.00"},
        {"a balance on both sides", "update kmmx set M02_Dfye = 10000 where km_id = '101'",
         "科目 101 第 02 期的 M02_Dfye（贷方余额）为 1.00，由期初余额和已记帐凭证得出的应为 0.00"},
        {"a negative balance", "update kmmx set M02_Jfye = -M02_Jfye where km_id = '101'",
         "科目 101 第 02 期的 M02_Jfye（借方余额）为 -5120.12，由期初余额和已记帐凭证得出的应为 5120.12"},
        {"a summary account raised by 99.00", "update kmmx set M02_Jfye = M02_Jfye + 990000 where km_id = '102'",
         "科目 102 第 02 期的 M02_Jfye（借方余额）为 2948.50，由期初余额和已记帐凭证得出的应为 2849.50"},
        {"turnover with no voucher behind it", "update kmmx set M02_Jffs = 10000, M02_Jflj = 10000, M02_Jfye = 10000 where km_id = '104'",
         "科目 104 第 02 期的 M02_Jffs（借方发生额）为 1.00，由期初余额和已记帐凭证得出的应为 0.00"},
        {"year-to-date below the period's turnover", "update kmmx set M02_Jflj = 0 where km_id = '101'",
         "科目 101 第 02 期的 M02_Jflj（借方累计）为 0.00，由期初余额和已记帐凭证得出的应为 120.00"},
        {"figures after the open period", "update kmmx set M05_Dfye = 10000 where km_id = '201'",
         "科目 201 第 05 期的 M05_Dfye（贷方余额）为 1.00，由期初余额和已记帐凭证得出的应为 0.00"},
        {"posted lines whose sums leave the money range",
         "update pzmx set jf_je = 5000000000000000000 where jf_je <> 0 and pz_id in (1, 2);"
         "update pzmx set df_je = 5000000000000000000 where df_je <> 0 and pz_id in (1, 2)",
         "科目 101 的期初余额或已记帐凭证的发生额合计超出金额范围"},
        {"a year opening on an unused account", "update kmmx set M00_Jfye = 10000 where km_id = '104'",
         "科目 104 第 00 期的 M00_Jfye（借方余额）为 1.00，由期初余额和已记帐凭证得出的应为 0.00"},
    };
    // Every case starts from this copy, so no planted fault carries over into the next.
    const QString sound = QDir(backup.path()).filePath(QStringLiteral("sound.mdb"));
    ASSERT_TRUE(QFile::copy(folder.dbPath(), sound));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // QFile::copy does not overwrite: with the last case's file still there it would return
        // false and the ASSERT would end the test.
        QFile::remove(backupFile());
        ASSERT_TRUE(QFile::copy(sound, backupFile()));
        ASSERT_TRUE(changeFile(backupFile(), c.change));
        const engine::FileCheck whole = BackupRestore::CheckLedgerFile(backupFile(), password);
        // The kind of refusal matters too: the books keep their own schema, and only their values
        // are at fault.
        EXPECT_EQ(whole.verdict, engine::FileVerdict::ValueFault);
        EXPECT_EQ(whole.detail.toStdString(), c.fault);
    }
}

// Books made as the tests' and the benchmarks' books are made (a new database and the schema
// script) are the program's own too.
TEST(OwnBooksFileMade, BooksMadeFromTheSchemaScriptPass) {
    // Needs no fixture, as Books brings its own database; only the login's check is run on it,
    // without a backup.
    Books books;
    const engine::FileCheck check = LedgerFile::CheckShape(books.db());
    EXPECT_TRUE(check.ok()) << check.detail.toStdString();
}
