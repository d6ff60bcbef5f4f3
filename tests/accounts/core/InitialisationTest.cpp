// Initialisation: what it wipes, what it keeps, who may run it, and that it is all or nothing.
#include "accounts/Initialisation.h"
#include "accounts/PeriodFigures.h"
#include "platform/engine/FailureInjection.h"
#include "tests/support/Books.h"
#include "users/Rights.h"

#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;

namespace {

// Every row of a table, field by field, as text.
QStringList rows(engine::Database db, const QString& table) {
    // Each value carries its field name, so a failed comparison shows which field differs.
    QStringList out;
    auto rs = db.openRecordset(QStringLiteral("select * from ") + table);
    for (; !rs.eof(); rs.moveNext()) {
        QStringList fields;
        for (const QString& name : rs.fieldNames())
            fields << name + u'=' + rs.text(name);
        out << fields.join(u'|');
    }
    return out;
}

QStringList everything(engine::Database db) {
    QStringList out;
    // The table's name goes in ahead of its rows, so an emptied table still leaves its mark and
    // rows cannot be taken for those of a neighbouring table.
    for (const char* table : {"Status", "User", "kmmx", "zyb", "jzpz", "pzmx"})
        out << QString::fromLatin1(table) << rows(db, QString::fromLatin1(table));
    return out;
}

// Books in use: accounts with figures in many periods, vouchers, users, summaries, a status with
// every field set.
std::unique_ptr<Books> booksInUse() {
    auto books = std::make_unique<Books>(2024, 3, 2);
    books->account("101", "现金").account("102", "银行存款").account("10201", "工商银行").account("201", "借入款项");
    books->opening("10201", 1000_yuan).opening("201", {}, 1000_yuan);
    // All six figures differ and none is zero, so any single field that the wipe forgets is
    // noticed. The next line does the same for period 12.
    books->figures("101", 3, {1_yuan, 2_yuan, 3_yuan, 4_yuan, 5_yuan, 6_yuan});
    books->figures("201", 12, {7_yuan, 8_yuan, 9_yuan, 10_yuan, 11_yuan, 12.5_yuan});
    // One voucher is posted and the other is entered without that state, so a wipe limited to
    // either kind would leave rows behind.
    books->voucher(1, "2024-03-02", {{"101", 100_yuan, {}, "提取现金"}, {"10201", {}, 100_yuan}}, Books::State::Posted);
    books->voucher(2, "2024-03-09", {{"101", 5_yuan}, {"201", {}, 5_yuan}});
    engine::Database db = books->db();
    db.execute("insert into User (PersonName, PersonLevel, PassWord) values (?, ?, ?)",
               {QString::fromUtf8(Books::kAdministrator), Rights::kAdministrator, QString()});
    db.execute("insert into zyb (zy_name) values ('发放工资')");
    db.execute("insert into zyb (zy_name) values (null)");
    // The flags are deliberately mixed: with 1, 0 and 1, a reset of all of them to either value
    // would show up in the checks that they are kept.
    db.execute("update Status set HyName = '教育', IsHsxm = 1, IsHssl = 0, IsCompany = 1");
    return books;
}

}  // namespace

TEST(Initialisation, WipesVouchersAndFiguresKeepsAccountsUsersAndSummaries) {
    auto books = booksInUse();
    engine::Database db = books->db();
    const QStringList users = rows(db, "User");
    const QStringList summaries = rows(db, "zyb");
    // Only code, name and detail flag are noted, because the figure columns of the same rows are
    // meant to change.
    QStringList accounts;
    for (auto rs = db.openRecordset("select km_id, km_name, km_mx from kmmx"); !rs.eof(); rs.moveNext())
        accounts << rs.text("km_id") + u'|' + rs.text("km_name") + u'|' + rs.text("km_mx");

    ASSERT_EQ(Initialisation::InitialiseAccountSet(db, Rights::kAdministrator), Initialisation::Verdict::Done);

    EXPECT_EQ(rows(db, "pzmx"), QStringList());
    EXPECT_EQ(rows(db, "jzpz"), QStringList());
    QStringList after;
    for (auto rs = db.openRecordset("select * from kmmx"); !rs.eof(); rs.moveNext()) {
        after << rs.text("km_id") + u'|' + rs.text("km_name") + u'|' + rs.text("km_mx");
        // Reads the figures from the row the record set stands on, so every account is checked in
        // all thirteen periods, including the opening balance in period 0.
        for (int period = 0; period <= 12; ++period)
            EXPECT_EQ(ReadPeriodFigures(rs, period), PeriodFigures{}) << rs.text("km_id").toStdString() << " " << period;
    }
    EXPECT_EQ(after, accounts);
    EXPECT_EQ(rows(db, "User"), users);
    EXPECT_EQ(rows(db, "zyb"), summaries);

    auto status = db.openRecordset("select * from Status");
    // The status row is updated in place: there must still be exactly one, with the period fields
    // emptied and the remaining settings untouched.
    EXPECT_EQ(status.recordCount(), 1);
    EXPECT_FALSE(status.flag("IniInfo"));
    EXPECT_EQ(status.text("Company"), "Corvath Revenue Bureau");
    EXPECT_EQ(status.text("Year"), "");
    EXPECT_EQ(status.text("Month"), "");
    EXPECT_EQ(status.text("StartMonth"), "");
    EXPECT_EQ(status.text("HyName"), "教育");
    EXPECT_TRUE(status.flag("IsHsxm"));
    EXPECT_FALSE(status.flag("IsHssl"));
    EXPECT_TRUE(status.flag("IsCompany"));
}

TEST(Initialisation, EmptyBooksInitialiseToo) {
    Books books;
    books.account("101");
    // With no vouchers or figures to remove, the wipe still ends in Done, and the account itself
    // stays.
    EXPECT_EQ(Initialisation::InitialiseAccountSet(books.db(), Rights::kAdministrator), Initialisation::Verdict::Done);
    EXPECT_EQ(rows(books.db(), "kmmx").size(), 1);
}

TEST(Initialisation, OnlyTheAdministratorMayAndARefusalChangesNothing) {
    auto books = booksInUse();
    const QStringList before = everything(books->db());
    // The role must match exactly. The administrator's title with a blank before or after it, cut
    // short, or in English is refused, as is an empty role.
    const QString roles[] = {Rights::kVoucherMaker, Rights::kVoucherAuditor, Rights::kAddressBookEntry,
                             QString(), QStringLiteral(" 系统管理人员"), QStringLiteral("系统管理人员 "),
                             QStringLiteral("系统管理"), QStringLiteral("administrator")};
    for (const QString& role : roles) {
        EXPECT_EQ(Initialisation::InitialiseAccountSet(books->db(), role), Initialisation::Verdict::Refused)
            << role.toStdString();
        EXPECT_EQ(everything(books->db()), before) << role.toStdString();
    }
    EXPECT_EQ(Initialisation::Message(Initialisation::Verdict::Refused), "权限不够，不能进行初始化！");
    EXPECT_EQ(Initialisation::Message(Initialisation::Verdict::Done), "系统初始化完成！显示初始设置表单");
}

TEST(Initialisation, AFailureAtAnyWriteOrTheCommitLeavesTheBooksAsTheyWere) {
    int writes = 0;
    {
        auto books = booksInUse();
        engine::FailurePlan plan;
        ASSERT_EQ(Initialisation::InitialiseAccountSet(books->db(), Rights::kAdministrator),
                  Initialisation::Verdict::Done);
        // The number of writes is measured on a successful run, so the loop below follows the code
        // if a write is added.
        writes = plan.writesSeen();
    }
    // A lower bound stops the test here if the count comes out too small. With a count of zero the
    // loop would try only the commit and still pass.
    ASSERT_GE(writes, 4);  // the lines, the vouchers, the figures, the status
    for (int n = 0; n <= writes; ++n) {
        SCOPED_TRACE(n == 0 ? std::string("commit") : "write " + std::to_string(n));
        // Fresh books for every round, filled before the plan exists, so write n is always the nth
        // write of the initialisation and not one of the setup.
        auto books = booksInUse();
        const QStringList before = everything(books->db());
        engine::FailurePlan plan;
        if (n == 0)
            plan.failCommit();
        else
            plan.failWrite(n);
        EXPECT_THROW(Initialisation::InitialiseAccountSet(books->db(), Rights::kAdministrator), NumberedError);
        EXPECT_TRUE(plan.fired());
        EXPECT_EQ(everything(books->db()), before);
    }
}
