// The people of the account set and how passwords are stored and checked.
#include "app/modMain.h"
#include "app/CDatabase.h"
#include "platform/engine/FailureInjection.h"
#include "tests/support/Books.h"
#include "tests/support/TestSupport.h"
#include "users/CPersons.h"
#include "users/Passwords.h"
#include "users/Rights.h"

#include <gtest/gtest.h>
#include <limits>

using namespace testing_support;

namespace {

// GoogleTest builds a new fixture object for each test, so the folder member exists before SetUp
// runs, and SetUp then names the database file through modMain::gDbName. The tests reach the
// shared connection through db(); those that release it must take what they need from it
// beforehand.
class PersonsTest : public ::testing::Test {
protected:
    void SetUp() override { modMain::NewDatabase().setDbName(modMain::gDbName); }
    // Asks modMain for the shared database on each call, so it follows a NewDatabase() made inside
    // a test. After ReleaseDatabase() the pointer is null and this must not be called.
    engine::Database db() { return modMain::gDatabase()->db(); }
    // Counts the records that the statement returns, so it needs a select that yields the rows
    // themselves; a "select count(*)" would yield a single record.
    int countRows(const QString& sql) {
        auto rs = db().openRecordset(sql);
        return rs.recordCount();
    }
    TempProgramFolder folder;
};

}  // namespace

TEST_F(PersonsTest, SettersNormaliseAndPasswordStaysExact) {
    CPerson p;
    // Outer blanks go and each word gets a capital, giving "North Desk"; the state below is put in
    // upper case as a whole.
    p.setPersonName("  north desk ");
    p.setState(" hb ");
    // Blanks in a password count: VerifyPassWord tells "Pa ss" from "Pa ss " when it checks
    // against a hash, so the setter must not trim or change case.
    p.setPassWord("  Secret ");
    p.setPersonLevel(Rights::kVoucherMaker);
    EXPECT_EQ(p.PersonName(), "North Desk");
    EXPECT_EQ(p.State(), "HB");
    EXPECT_EQ(p.PassWord(), "  Secret ");
    EXPECT_EQ(p.PersonLevel(), Rights::kVoucherMaker);
}

TEST_F(PersonsTest, NewRecordIsAddedOnceThenEditedInPlace) {
    const int before = countRows("select * from User");
    CPersons people(db());
    people.add();
    people.Save();  // nothing typed: nothing written
    people.Person().setAddress("somewhere");
    // The edit goes through Person(), and the flag is raised by hand for Save() to act on it. It
    // stays up after the save without a name, which is why the next Save() needs no second call of
    // this.
    people.setIsDirty(true);
    people.Save();  // no name: nothing written, still dirty
    EXPECT_TRUE(people.IsDirty());
    EXPECT_EQ(countRows("select * from User"), before);

    // Quotes, semicolons and dashes must reach the table as plain data. Capitals are given to
    // words after a blank, not after a quote, hence "O'brien" and "West 'office'" in the stored
    // row.
    people.Person().setPersonName("o'brien; --");
    people.Person().setAddress("west 'office'; drop table User; --");
    people.Save();
    EXPECT_FALSE(people.IsDirty());
    // The first successful save assigns the id. From then on Save() must update that row: the same
    // id and a count of before + 1 after two writes show that no second row was inserted.
    const qint64 id = people.Person().ID();
    EXPECT_NE(id, 0);
    people.Person().setCity("beijing");
    people.setIsDirty(true);
    people.Save();
    EXPECT_EQ(people.Person().ID(), id);
    EXPECT_EQ(countRows("select * from User"), before + 1);

    auto rs = db().openRecordset("select * from User where PersonID = ?", {id});
    EXPECT_EQ(rs.text("PersonName"), "O'brien; --");
    EXPECT_EQ(rs.text("Address"), "West 'office'; Drop Table User; --");
    EXPECT_EQ(rs.text("City"), "Beijing");
    EXPECT_EQ(rs.text("PassWord"), "");
}

TEST_F(PersonsTest, StoredFieldsHoldNoControlCharactersAndKeepTheirLengths) {
    struct Case {
        // The setters share one signature, so a pointer to the member lets a single loop drive all
        // the cases.
        void (CPerson::*set)(const QString&);
        // Serves twice: as the label of a failing case and as the column read back after the save.
        const char* column;
        QString given, stored;
    };
    // Shows that lengths are counted in characters and not in bytes: 40 of these are cut to 32,
    // although each takes three bytes in UTF-8.
    const QString han = QStringLiteral("账");
    // Used after 13 nines in the FAX case, which makes 15 UTF-16 units. The stored text must end
    // after the nines, not with one half of the pair.
    const QString clef = QStringLiteral("\U0001D11E");  // two UTF-16 halves
    // Control characters and line separators go before the cut to length: "ab\r\nApplication
    // Error" becomes "abApplication Error", is cut to 16 characters and is stored as
    // "Abapplication Er". A blank left at the end by the cut goes too, so 15 letters, a blank and
    // "b" end as 15 letters. Notes differ: they keep line breaks, written as "\n". QStringLiteral
    // keeps a NUL inside the text, where a plain C string would end at it.
    const Case cases[] = {
        {&CPerson::setPersonName, "PersonName", QStringLiteral("x\ny\0z"), "Xyz"},
        {&CPerson::setPersonName, "PersonName", QStringLiteral("ab\r\nApplication Error"), "Abapplication Er"},
        {&CPerson::setPersonName, "PersonName", QString(15, 'a') + " b", QString(15, 'a').replace(0, 1, "A")},
        {&CPerson::setPersonLevel, "PersonLevel", QStringLiteral("\t凭证编制人员\x1f"), QStringLiteral("凭证编制人员")},
        {&CPerson::setCity, "City", QStringLiteral("\x1b]0;c\x07ity"), "]0;city"},
        {&CPerson::setState, "State", QStringLiteral("hb\u2029x"), "HBX"},
        {&CPerson::setZipCode, "ZipCode", "10008012345", "1000801234"},
        {&CPerson::setPhone, "Phone", QStringLiteral("010\x7f-1234\x85"), "010-1234"},
        {&CPerson::setFAX, "FAX", QString(13, '9') + clef, QString(13, '9')},
        {&CPerson::setCompany, "Company", QString(40, han[0]), QString(32, han[0])},
        {&CPerson::setTitle, "Title", QStringLiteral("chief\u2028clerk"), "chiefclerk"},
        {&CPerson::setDepartment, "Department", QString(33, 'd'), QString(32, 'd')},
        {&CPerson::setEMail, "EMail", QString(101, 'e'), QString(100, 'e')},
        {&CPerson::setAddress, "Address", QString(65, 'a'), "A" + QString(63, 'a')},
        {&CPerson::setNotes, "Notes", QStringLiteral("one\ntwo\r\n\tthree\0"), "one\ntwo\nthree"},
        {&CPerson::setNotes, "Notes", QString(256, 'n'), QString(255, 'n')},
    };
    CPersons people(db());
    people.add();
    // A record without a name is not written, so the row needs one before it can get the id that
    // the loop reads by.
    people.Person().setPersonName("row");
    people.setIsDirty(true);
    people.Save();
    const qint64 id = people.Person().ID();
    // All cases edit this one row in turn. Later saves write over earlier values of the same
    // column, so each result is checked right after its own save.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        (people.Person().*c.set)(c.given);
        people.setIsDirty(true);
        people.Save();
        // Reads the table again instead of asking the CPerson, so that the stored text is checked
        // and not the copy in memory.
        EXPECT_EQ(db().openRecordset("select * from User where PersonID = ?", {id}).text(c.column), c.stored);
    }
    // A name of control characters only is no name: nothing is written.
    people.Person().setPersonName(QStringLiteral("\n\r"));
    people.setIsDirty(true);
    people.Save();
    EXPECT_TRUE(people.IsDirty());
}

TEST_F(PersonsTest, FindReadsNormalisedAndWritesPendingChangesFirst) {
    // Plain SQL goes past the setters, so the row really holds a lower-case name and shows what
    // Find() does with it on reading.
    db().execute("insert into User (PersonName, PersonLevel, PassWord) values ('south gate', ?, 'pw')",
                 {Rights::kVoucherAuditor});
    // Looks the row up under its raw spelling, which works only until the record is written back
    // as "South Gate".
    const qint64 southId = db().openRecordset("select PersonID from User where PersonName = 'south gate'")
                               .value("PersonID").toLongLong();
    CPersons people(db());
    people.Find(southId);
    EXPECT_EQ(people.Person().PersonName(), "South Gate");
    EXPECT_EQ(people.Person().ID(), southId);
    people.Person().setNotes("note");
    people.setIsDirty(true);
    people.Find(1);  // writes South Gate back first, proper-cased
    // Only the notes were edited, yet the name in the table has changed too: the pending save
    // stores the normalised name along with the edit.
    EXPECT_EQ(db().openRecordset("select * from User where PersonID = ?", {southId}).text("PersonName"),
              "South Gate");
    const QString firstName = people.Person().PersonName();
    people.Find(987654);  // no such row: nothing changes
    EXPECT_EQ(people.Person().PersonName(), firstName);
}

TEST_F(PersonsTest, LoginListLeavesOutAddressBookAndRoleless) {
    // In SQL a comparison with NULL is not true, so a filter PersonLevel <> '...' drops this row.
    // The empty text of the next row does differ from the excluded role, so that user stays in the
    // login list.
    db().execute("insert into User (PersonName, PersonLevel) values ('no role', NULL)");
    db().execute("insert into User (PersonName, PersonLevel) values ('empty role', '')");
    CPersons all(db());
    CLoginUser login(db());
    const auto everyone = all.FillPersonList();
    const auto users = login.FillPersonList();
    QStringList names;
    for (const auto& item : users)
        names << item.first;
    EXPECT_TRUE(names.contains("empty role"));
    EXPECT_FALSE(names.contains("no role"));
    EXPECT_EQ(everyone.size(), countRows("select * from User"));
    // The expected number comes from the same kind of filter, run over whatever the books hold, so
    // the test does not depend on how many people they start with.
    EXPECT_EQ(users.size(), countRows("select * from User where PersonLevel <> '非程序应用人员'"));
    EXPECT_LT(users.size(), everyone.size());
}

TEST_F(PersonsTest, DeleteRemovesTheRowAndMovesToTheFirst) {
    CPersons people(db());
    people.add();
    people.Person().setPersonName("temp");
    people.setIsDirty(true);
    people.Save();
    const qint64 id = people.Person().ID();
    people.remove();
    // add() first saves pending changes. With the flag cleared it has nothing to write, so the
    // count below shows the effect of remove() alone.
    people.setIsDirty(false);
    people.add();
    EXPECT_EQ(countRows(QString("select * from User where PersonID = %1").arg(id)), 0);
}

TEST_F(PersonsTest, TheCollectionReadsTheDatabaseItIsGivenWithoutTheSharedConnection) {
    // Must be counted before the release, because countRows() works through the shared connection.
    const int users = countRows("select * from User where PersonLevel <> '非程序应用人员'");
    modMain::ReleaseDatabase();
    // Declared before the login list, so it is destroyed after it and the connection lasts as long
    // as the collection that reads through it.
    CDatabase own;
    own.setDbName(modMain::gDbName);
    CLoginUser login(own.db());
    EXPECT_EQ(login.FillPersonList().size(), users);
    // Filling the list must not have opened the shared connection again behind the test's back.
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

TEST_F(PersonsTest, CreationWithoutConnectionRaisesNumberedError) {
    modMain::ReleaseDatabase();
    try {
        // A default-constructed engine::Database has no connection behind it. The constructor
        // itself must throw; reaching the next line fails the test.
        CLoginUser login{engine::Database()};
        FAIL();
    } catch (const NumberedError& e) {
        // As an LL literal this is the positive value 2147748305, which is beyond a signed 32-bit
        // integer.
        EXPECT_EQ(e.number(), 0x800409D1LL);
        EXPECT_EQ(e.source(), "CPersons:initialize");
    }
}

// Person ids are long integers: a user is refused, and nothing is written, when the next id (past
// the AUTOINCREMENT sequence and the highest id, as another program may have left them) would pass
// the largest one. SQLite itself would fail as if the disk were full.
TEST_F(PersonsTest, PersonIdsNeverPassTheLargestLongInteger) {
    const qint64 kLargest = 2147483647;
    using Result = CPersons::SaveResult;
    const struct {
        const char* what;
        // The last id SQLite has handed out, as kept in sqlite_sequence; the next one is at least
        // one higher. With 2147483646 the newcomer gets 2147483647, the last id allowed; with
        // 2147483647 nothing is left.
        qint64 seq;
        qint64 planted;  // a row stored under this id first, 0 for none
        Result result;
    } cases[] = {
        {"one id left", kLargest - 1, 0, Result::Saved},
        {"the last id used", kLargest, 0, Result::NoIdLeft},
        {"the sequence at the end of its own range", std::numeric_limits<qint64>::max(), 0, Result::NoIdLeft},
        {"a row at the largest id, the sequence behind it", 10, kLargest, Result::NoIdLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the case before left behind. The first case stores its newcomer under the
        // largest id, and that row alone would make the next case refuse, whatever its sequence
        // says.
        db().execute("delete from User where PersonID > 1000");
        if (c.planted)
            db().execute("insert into User (PersonID, PersonName) values (?, 'planted')", {c.planted});
        // Must come after the insert: storing a row under an explicit id raises the sequence to
        // that id. Set back to 10 here, it lies behind the planted row, so only a look at the
        // highest id can find the limit.
        db().execute("update sqlite_sequence set seq = ? where name = 'User'", {c.seq});
        const int before = countRows("select * from User");
        CPersons people(db());
        people.add();
        people.Person().setPersonName("newcomer");
        people.Person().setPersonLevel(Rights::kVoucherMaker);
        people.setIsDirty(true);
        EXPECT_EQ(people.Save(), c.result);
        if (c.result == Result::Saved) {
            EXPECT_EQ(people.Person().ID(), kLargest);
            EXPECT_EQ(countRows("select * from User"), before + 1);
            continue;
        }
        // An id of 0 still marks the person as new, so a later save would add the record and not
        // update a row.
        EXPECT_EQ(people.Person().ID(), 0);
        EXPECT_TRUE(people.IsDirty());
        EXPECT_EQ(countRows("select * from User"), before);
        // Starting another or moving on keeps the refused person; nothing more is written.
        EXPECT_EQ(people.add(), Result::NoIdLeft);
        EXPECT_EQ(people.Find(1), Result::NoIdLeft);
        EXPECT_EQ(people.Person().PersonName(), "Newcomer");
        EXPECT_EQ(countRows("select * from User"), before);
        // Stored people still take their changes.
        people.setIsDirty(false);
        // An assertion, because the edit below would otherwise land on the newcomer instead of on
        // person 1.
        ASSERT_EQ(people.Find(1), Result::Saved);
        people.Person().setCity("tianjin");
        people.setIsDirty(true);
        // An update takes no new id, so it succeeds even when the ids have run out.
        EXPECT_EQ(people.Save(), Result::Saved);
        EXPECT_EQ(db().openRecordset("select City from User where PersonID = 1").text("City"), "Tianjin");
    }
    EXPECT_EQ(CPersons::kNoIdLeft, "用户编号已用完，不能再增加用户！");
}

// A new person is added whole or not at all, and the refused commit leaves the record new.
TEST_F(PersonsTest, AFailedAddWritesNothingAndCanBeRepeated) {
    // The sequence table is compared as well: an id used up by the failed add would show there
    // even with the new row gone.
    const std::vector<std::string> before = tablesOf(db(), {"User", "sqlite_sequence"});
    CPersons people(db());
    people.add();
    people.Person().setPersonName("newcomer");
    people.setIsDirty(true);
    {
        // The inner block ends the plan's life before Save() is repeated below.
        engine::FailurePlan plan;
        plan.failCommit();
        EXPECT_THROW(people.Save(), NumberedError);
        // Shows that the exception came from the planned commit failure and not from an earlier
        // step.
        EXPECT_TRUE(plan.fired());
    }
    // The failed save must close its transaction, or the repeated one would run inside it.
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(tablesOf(db(), {"User", "sqlite_sequence"}), before);
    EXPECT_EQ(people.Person().ID(), 0);
    EXPECT_TRUE(people.IsDirty());
    // Repeated without raising the flag or typing anything again: the kept record and flag are
    // enough.
    EXPECT_EQ(people.Save(), CPersons::SaveResult::Saved);
    EXPECT_NE(people.Person().ID(), 0);
    EXPECT_EQ(countRows("select * from User where PersonName = 'Newcomer'"), 1);
}

// The books keep an administrator who can log in: a save or a delete that would take away the
// last one is refused and writes nothing; while another one is left, it goes through.
TEST_F(PersonsTest, TheLastAdministratorWhoCanLogInIsKept) {
    // Refused is reported as LastAdministrator; NothingWritten leaves the table alike but without
    // that result, as for a record without a name.
    enum class Outcome { Written, Refused, NothingWritten };
    // One edit or deletion, made through a CPersons of its own. The steps of a case run on the
    // same books, so each starts from what the one before left.
    struct Step {
        const char* person;
        const char* name;   // the new name; nullptr: unchanged
        const char* level;  // the new role; nullptr: unchanged
        // When true the person is deleted, and name and level are not looked at.
        bool remove;
        Outcome outcome;
    };
    const char* const admin = "何文涛";
    // Gives the books a second administrator, so that the first may lose the role or be deleted.
    const char* const makerToo = "update User set PersonLevel = '系统管理人员' where PersonName = '许慧敏'";
    const Step demote{admin, nullptr, "凭证编制人员", false, Outcome::Refused};
    const struct {
        const char* what;
        const char* before;  // SQL run first, as another program may leave the books
        std::vector<Step> steps;
    } cases[] = {
        {"demoted to voucher maker", "", {demote}},
        {"given a typed role", "", {{admin, nullptr, "chief clerk", false, Outcome::Refused}}},
        {"made an address-book entry", "", {{admin, nullptr, "非程序应用人员", false, Outcome::Refused}}},
        {"given an empty role", "", {{admin, nullptr, "", false, Outcome::Refused}}},
        {"renamed, role kept", "", {{admin, "何文", nullptr, false, Outcome::Written}}},
        {"name blanked: a nameless record is never written", "", {{admin, "　", nullptr, false, Outcome::NothingWritten}}},
        {"deleted", "", {{admin, nullptr, nullptr, true, Outcome::Refused}}},
        {"the others deleted first, then demoted", "",
         {{"许慧敏", nullptr, nullptr, true, Outcome::Written},
          {"邓立新", nullptr, nullptr, true, Outcome::Written},
          {"罗秀英", nullptr, nullptr, true, Outcome::Written},
          demote,
          {admin, nullptr, nullptr, true, Outcome::Refused}}},
        {"another administrator left", makerToo,
         {{admin, nullptr, "凭证编制人员", false, Outcome::Written}, {admin, nullptr, nullptr, true, Outcome::Written}}},
        {"he demotes himself, then deletes the other one", makerToo,
         {{admin, nullptr, "凭证审核人员", false, Outcome::Written}, {"许慧敏", nullptr, nullptr, true, Outcome::Refused},
          {"许慧敏", nullptr, "凭证编制人员", false, Outcome::Refused}}},
        // The other is read as the login reads him: blanks around the role do not count, a blank name does.
        {"the other's role stored with blanks around",
         "update User set PersonLevel = char(9) || '系统管理人员　' where PersonName = '许慧敏'",
         {{admin, nullptr, "凭证编制人员", false, Outcome::Written}}},
        {"the other's name stored blank",
         "update User set PersonLevel = '系统管理人员', PersonName = '　' where PersonName = '许慧敏'", {demote}},
        {"the other's name stored Null",
         "update User set PersonLevel = '系统管理人员', PersonName = null where PersonName = '许慧敏'", {demote}},
        // Books that have none already can only gain one; nothing else is held up.
        {"no administrator to begin with", "update User set PersonLevel = '凭证编制人员' where PersonName = '何文涛'",
         {{"许慧敏", nullptr, "凭证审核人员", false, Outcome::Written}, {admin, nullptr, "系统管理人员", false, Outcome::Written}}},
    };
    // Reads every row and judges it in C++ with IsLoginAdministrator instead of an SQL filter, so
    // that blanks around a role or a blank name count as they do at the login. Each true result
    // adds 1.
    const auto administrators = [this] {
        int count = 0;
        for (auto rs = db().openRecordset("select * from User"); !rs.eof(); rs.moveNext())
            count += IsLoginAdministrator(rs.text("PersonName"), rs.text("PersonLevel"));
        return count;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, made before the database is named again, so no case sees the
        // changes of another.
        TempProgramFolder books;
        modMain::NewDatabase().setDbName(modMain::gDbName);
        if (*c.before)
            db().execute(QString::fromUtf8(c.before));
        // Taken after the preparing SQL. Books that start without an administrator are not held to
        // keeping one, so the check at the end of each step is skipped for them.
        const bool hadOne = administrators() > 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.person);
            // Finds the person by the name stored at this moment, so a step after a renaming must
            // use the new name.
            auto rs = db().openRecordset("select PersonID from User where PersonName = ?", {QString::fromUtf8(step.person)});
            if (rs.eof()) {
                ADD_FAILURE() << "no such person";
                break;
            }
            const qint64 id = rs.value("PersonID").toLongLong();
            const std::vector<std::string> before = tablesOf(db(), {"User"});
            // A new collection for each step; a change refused in the step before is dropped with
            // the old one.
            CPersons people(db());
            ASSERT_EQ(people.Find(id), CPersons::SaveResult::Saved);
            bool refused = false;
            if (step.remove) {
                refused = people.remove() == CPersons::RemoveResult::LastAdministrator;
            } else {
                // Tests the pointer and not the text: nullptr leaves the field alone, while "" is
                // a real value, as in the case of the empty role.
                if (step.name)
                    people.Person().setPersonName(QString::fromUtf8(step.name));
                if (step.level)
                    people.Person().setPersonLevel(QString::fromUtf8(step.level));
                people.setIsDirty(true);
                refused = people.Save() == CPersons::SaveResult::LastAdministrator;
                // Refused, the change stays pending, and moving on or starting anew keeps it.
                if (refused) {
                    EXPECT_TRUE(people.IsDirty());
                    EXPECT_EQ(people.Find(1), CPersons::SaveResult::LastAdministrator);
                    EXPECT_EQ(people.add(), CPersons::SaveResult::LastAdministrator);
                }
            }
            EXPECT_EQ(refused, step.outcome == Outcome::Refused);
            // Checks both directions: a refused or unwritten step must leave the table identical,
            // and a written one must change it.
            EXPECT_EQ(tablesOf(db(), {"User"}) == before, step.outcome != Outcome::Written);
            if (hadOne) {
                EXPECT_GT(administrators(), 0);
            }
        }
    }
    EXPECT_EQ(CPersons::kLastAdministratorKept,
              "不能保存：保存后将没有能登录的系统管理人员。至少要有一位姓名不空、角色为“系统管理人员”的用户！");
    EXPECT_EQ(CPersons::kLastAdministratorNotDeleted,
              "不能删除：删除后将没有能登录的系统管理人员。至少要有一位姓名不空、角色为“系统管理人员”的用户！");
}

TEST(Passwords, VerifyAgainstBothStoredForms) {
    const QString hashed = HashPassWord("Pa ss");
    EXPECT_NE(hashed, "Pa ss");
    EXPECT_NE(HashPassWord("Pa ss"), hashed);  // a fresh salt each time
    // No password is stored as empty text, not as the hash of an empty one.
    EXPECT_TRUE(HashPassWord("").isEmpty());
    struct Case {
        const char* typed;
        QString stored;
        bool accepted;
    };
    // A stored plain text is trimmed and given capitals before it is compared, while the typed one
    // is taken exactly: "  abc def  " accepts "Abc Def" but "abc def" does not match itself. Text
    // beginning like a hash is treated as a hash, so the bare prefix does not match even when
    // typed the same.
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
    // The role is not trimmed here, so even one leading blank takes the right away; callers must
    // pass it normalised.
    EXPECT_FALSE(Rights::CanInitialise(" 系统管理人员"));
    // The two ids are compared: the same role is refused when they are equal and allowed when they
    // differ.
    EXPECT_FALSE(Rights::CanDeletePerson("系统管理人员", "1", "1"));
    EXPECT_TRUE(Rights::CanDeletePerson("系统管理人员", "1", "2"));
    // The last argument blocks editing once it holds a name; a single blank counts as no name.
    EXPECT_TRUE(Rights::CanEditVoucher("凭证编制人员", "甲", "甲", " "));
    EXPECT_FALSE(Rights::CanEditVoucher("凭证编制人员", "甲", "甲", "乙"));
    // Auditing asks for two different names, where editing above was granted with two equal ones.
    EXPECT_FALSE(Rights::CanAuditVoucher("凭证审核人员", "甲", "甲", " "));
    EXPECT_TRUE(Rights::CanAuditVoucher("凭证审核人员", "乙", "甲", " "));
    EXPECT_FALSE(Rights::CanReverse("凭证审核人员"));
}
