// What account names, common summaries and the unit name keep of control characters when stored.
#include "accounts/Chart.h"
#include "accounts/Summaries.h"
#include "accounts/Wizard.h"
#include "tests/support/Books.h"
#include "tests/support/ControlCharacters.h"

#include <gtest/gtest.h>

using namespace testing_support;
using Chart::Verdict;

namespace {

QString nameOf(engine::Database db, const QString& code) {
    auto rs = db.openRecordset("select km_name from kmmx where km_id = ?", {code});
    return rs.eof() ? QStringLiteral("<none>") : rs.text("km_name");
}

QString storedCompany(engine::Database db) { return db.openRecordset("select Company from Status").text("Company"); }

}  // namespace

TEST(StoredText, ControlCharactersAreDroppedFromEveryStoredName) {
    for (const ControlCharacterCase& c : controlCharacterCases()) {
        SCOPED_TRACE(c.name);
        Books books;
        engine::Database db = books.db();
        books.account("102", "银行存款").account("103", "应收帐款");

        ASSERT_EQ(Chart::AddAccount(db, "101", c.typed), Verdict::Done);
        EXPECT_EQ(nameOf(db, "101"), c.kept);
        ASSERT_EQ(Chart::ChangeAccount(db, "102", "102", c.typed), Verdict::Done);  // the name alone
        EXPECT_EQ(nameOf(db, "102"), c.kept);
        ASSERT_EQ(Chart::ChangeAccount(db, "103", "104", c.typed), Verdict::Done);  // a new code as well
        EXPECT_EQ(nameOf(db, "104"), c.kept);

        Summaries::SaveSummaries(db, {c.typed, QStringLiteral("提取现金")});
        EXPECT_EQ(Summaries::LoadSummaries(db), (QStringList{c.kept, QStringLiteral("提取现金")}));

        EXPECT_EQ(Wizard::StoreStart(db, c.typed, 2024, 1).stored.company, c.kept);
        EXPECT_EQ(storedCompany(db), c.kept);
    }
}

TEST(StoredText, TheRulesJudgeTheNameAsStored) {
    Books books;
    engine::Database db = books.db();
    // A digit behind a control character still begins the name.
    EXPECT_EQ(Chart::AddAccount(db, "101", QStringLiteral("\x1b") + QStringLiteral("5号")), Verdict::BadName);
    EXPECT_EQ(nameOf(db, "101"), "<none>");
    // A unit name of nothing but control characters is no name.
    EXPECT_EQ(Wizard::CheckStart(QStringLiteral("\r\n\x1b"), 2024, 1), Wizard::StartVerdict::NoCompany);
    EXPECT_EQ(Wizard::StoreStart(db, QStringLiteral("\r\n\x1b"), 2024, 1).verdict, Wizard::StartVerdict::NoCompany);
}
