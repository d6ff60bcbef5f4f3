// The people of the account set and how passwords are stored and checked.
#include "app/modMain.h"
#include "app/CDatabase.h"
#include "tests/support/TestSupport.h"
#include "users/CPersons.h"
#include "users/Passwords.h"
#include "users/Rights.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {

class PersonsTest : public ::testing::Test {
protected:
    void SetUp() override { modMain::NewDatabase().setDbName(modMain::gDbName); }
    engine::Database db() { return modMain::gDatabase()->db(); }
    int countRows(const QString& sql) {
        auto rs = db().openRecordset(sql);
        return rs.recordCount();
    }
    TempProgramFolder folder;
};

}  // namespace

TEST_F(PersonsTest, SettersNormaliseAndPasswordStaysExact) {
    CPerson p;
    p.setPersonName("  north desk ");
    p.setState(" hb ");
    p.setPassWord("  Secret ");
    p.setPersonLevel(Rights::kVoucherMaker);
    EXPECT_EQ(p.PersonName(), "North Desk");
    EXPECT_EQ(p.State(), "HB");
    EXPECT_EQ(p.PassWord(), "  Secret ");
    EXPECT_EQ(p.PersonLevel(), Rights::kVoucherMaker);
}

TEST_F(PersonsTest, NewRecordIsAddedOnceThenEditedInPlace) {
    const int before = countRows("select * from User");
    CPersons people;
    people.add();
    people.Save();  // nothing typed: nothing written
    people.Person().setAddress("somewhere");
    people.setIsDirty(true);
    people.Save();  // no name: nothing written, still dirty
    EXPECT_TRUE(people.IsDirty());
    EXPECT_EQ(countRows("select * from User"), before);

    people.Person().setPersonName("west 'office'; drop table User; --");
    people.Save();
    EXPECT_FALSE(people.IsDirty());
    const qint64 id = people.Person().ID();
    EXPECT_NE(id, 0);
    people.Person().setCity("beijing");
    people.setIsDirty(true);
    people.Save();
    EXPECT_EQ(people.Person().ID(), id);
    EXPECT_EQ(countRows("select * from User"), before + 1);

    auto rs = db().openRecordset("select * from User where PersonID = ?", {id});
    EXPECT_EQ(rs.text("PersonName"), "West 'office'; Drop Table User; --");
    EXPECT_EQ(rs.text("City"), "Beijing");
    EXPECT_EQ(rs.text("PassWord"), "");
}

TEST_F(PersonsTest, FindReadsNormalisedAndWritesPendingChangesFirst) {
    db().execute("insert into User (PersonName, PersonLevel, PassWord) values ('south gate', ?, 'pw')",
                 {Rights::kVoucherAuditor});
    const qint64 southId = db().openRecordset("select PersonID from User where PersonName = 'south gate'")
                               .value("PersonID").toLongLong();
    CPersons people;
    people.Find(southId);
    EXPECT_EQ(people.Person().PersonName(), "South Gate");
    EXPECT_EQ(people.Person().ID(), southId);
    people.Person().setNotes("note");
    people.setIsDirty(true);
    people.Find(1);  // writes South Gate back first, proper-cased
    EXPECT_EQ(db().openRecordset("select * from User where PersonID = ?", {southId}).text("PersonName"),
              "South Gate");
    const QString firstName = people.Person().PersonName();
    people.Find(987654);  // no such row: nothing changes
    EXPECT_EQ(people.Person().PersonName(), firstName);
}

TEST_F(PersonsTest, LoginListLeavesOutAddressBookAndRoleless) {
    db().execute("insert into User (PersonName, PersonLevel) values ('no role', NULL)");
    db().execute("insert into User (PersonName, PersonLevel) values ('empty role', '')");
    CPersons all;
    CLoginUser login;
    const auto everyone = all.FillPersonList();
    const auto users = login.FillPersonList();
    QStringList names;
    for (const auto& item : users)
        names << item.first;
    EXPECT_TRUE(names.contains("empty role"));
    EXPECT_FALSE(names.contains("no role"));
    EXPECT_EQ(everyone.size(), countRows("select * from User"));
    EXPECT_EQ(users.size(), countRows("select * from User where PersonLevel <> '非程序应用人员'"));
    EXPECT_LT(users.size(), everyone.size());
}

TEST_F(PersonsTest, DeleteRemovesTheRowAndMovesToTheFirst) {
    CPersons people;
    people.add();
    people.Person().setPersonName("temp");
    people.setIsDirty(true);
    people.Save();
    const qint64 id = people.Person().ID();
    people.remove();
    people.setIsDirty(false);
    people.add();
    EXPECT_EQ(countRows(QString("select * from User where PersonID = %1").arg(id)), 0);
}

TEST_F(PersonsTest, CreationWithoutConnectionRaisesNumberedError) {
    modMain::ReleaseDatabase();
    try {
        CLoginUser login;
        FAIL();
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), 0x800409D1LL);
        EXPECT_EQ(e.source(), "CPersons:initialize");
    }
}

TEST(Passwords, VerifyAgainstBothStoredForms) {
    const QString hashed = HashPassWord("Pa ss");
    EXPECT_NE(hashed, "Pa ss");
    EXPECT_NE(HashPassWord("Pa ss"), hashed);  // a fresh salt each time
    EXPECT_TRUE(HashPassWord("").isEmpty());
    struct Case {
        const char* typed;
        QString stored;
        bool accepted;
    };
    const Case cases[] = {
        {"Pa ss", hashed, true},
        {"pa ss", hashed, false},
        {"Pa ss ", hashed, false},
        {"", hashed, false},
        {"", "", true},
        {" ", "", false},
        {"", "   ", true},
        {"Abc Def", "abc def", true},
        {"abc def", "abc def", false},
        {"Abc Def", "  abc def  ", true},
        {"$argon2id$", "$argon2id$", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerifyPassWord(c.typed, c.stored), c.accepted) << c.typed << " / " << c.stored.toStdString();
}

TEST(Rights, RolesCompareExactly) {
    EXPECT_TRUE(Rights::CanInitialise("系统管理人员"));
    EXPECT_FALSE(Rights::CanInitialise(" 系统管理人员"));
    EXPECT_FALSE(Rights::CanDeletePerson("系统管理人员", "1", "1"));
    EXPECT_TRUE(Rights::CanDeletePerson("系统管理人员", "1", "2"));
    EXPECT_TRUE(Rights::CanEditVoucher("凭证编制人员", "甲", "甲", " "));
    EXPECT_FALSE(Rights::CanEditVoucher("凭证编制人员", "甲", "甲", "乙"));
    EXPECT_FALSE(Rights::CanAuditVoucher("凭证审核人员", "甲", "甲", " "));
    EXPECT_TRUE(Rights::CanAuditVoucher("凭证审核人员", "乙", "甲", " "));
    EXPECT_FALSE(Rights::CanReverse("凭证审核人员"));
}
