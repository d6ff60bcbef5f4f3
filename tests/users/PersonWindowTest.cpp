// User administration: what the administrator and the other roles may do, the dirty flag and
// when Save and Delete are available.
#include "app/CDatabase.h"
#include "app/modMain.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FailureInjection.h"
#include "platform/forms/MessageBox.h"
#include "tests/support/TestSupport.h"
#include "users/CPersons.h"
#include "users/Rights.h"
#include "users/frmPerson.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace testing_support;

namespace {

// Rows the tests expect in the User table of a new program folder. Their ids are looked up by name
// in SetUp, so no test depends on a particular number.
const QString kAdmin = QStringLiteral("何文涛");
const QString kMaker = QStringLiteral("许慧敏");
const QString kAuditor = QStringLiteral("邓立新");
const QString kContact = QStringLiteral("罗秀英");

// Runs the user window on fresh books under an operator set directly in the globals. Tests change
// records through the window's boxes and commands, then read the rows back with field(), idOf()
// and userCount(), so that what the window shows and what is stored are checked apart.
class PersonWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        modMain::NewDatabase().setDbName(modMain::gDbName);
        {
            // The inner block ends the life of `people` before the connection it was given is
            // released.
            CPersons people(modMain::SharedDb());
            for (const auto& [name, id] : people.FillPersonList())
                ids.insert(name, id);
        }
        modMain::ReleaseDatabase();
        // Tests begin as administrator. One that needs another role calls logIn() again before
        // opening the window.
        logIn(kAdmin, Rights::kAdministrator);
    }
    void TearDown() override {
        // The pointer is already null if the window has destroyed itself, and deleting null does
        // nothing. The window goes before the operator's id and role are cleared.
        delete window.data();
        modMain::gUserID.clear();
        modMain::gUserLevel.clear();
    }
    // Sets the operator's id and role without the login dialog. A name missing from `ids` would
    // give id 0.
    void logIn(const QString& name, const QString& role) {
        modMain::gUserID = QString::number(ids.value(name));
        modMain::gUserLevel = role;
    }
    frmPerson* open() {
        // The pointer is simply replaced, so a test that opens a second window must have got rid
        // of the first.
        window = new frmPerson;
        return window;
    }
    QString field(qint64 id, const char* column) {
        return withBooks([&](engine::Database db) {
            // Reads the row itself, not the window. The text "<no row>" tells a deleted person
            // from one whose field is merely empty.
            auto rs = db.openRecordset("select * from User where PersonID = ?", {id});
            return rs.eof() ? QStringLiteral("<no row>") : rs.text(QString::fromLatin1(column));
        });
    }
    int userCount() {
        return withBooks([](engine::Database db) { return db.openRecordset("select * from User").recordCount(); });
    }
    qint64 idOf(const QString& name) {
        return withBooks([&](engine::Database db) {
            auto rs = db.openRecordset("select * from User where PersonName = ?", {name});
            // 0 means that no such name is stored, which is how the callers test for a missing
            // row.
            return rs.eof() ? qint64(0) : rs.value("PersonID").toLongLong();
        });
    }
    bool saveOn() const { return window->command("Save")->isEnabled(); }
    bool deleteOn() const { return window->command("Delete")->isEnabled(); }

    TempProgramFolder folder;
    MessageRecorder recorder;
    QHash<QString, qint64> ids;
    // Becomes null when the window is destroyed, so tests can check that closing it really removed
    // it.
    QPointer<frmPerson> window;
};

}  // namespace

TEST_F(PersonWindowTest, OpensOnAnEmptyRecordWithNothingToSaveOrDelete) {
    frmPerson* w = open();
    ASSERT_TRUE(w->isLoaded());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("用户管理（通讯录）"));
    EXPECT_EQ(w->boxText(frmPerson::Name), QString());
    EXPECT_FALSE(saveOn());
    EXPECT_FALSE(deleteOn());
    const int before = userCount();
    // Triggered from code although the command is disabled: with no record shown, no row may
    // disappear.
    w->command("Delete")->trigger();
    EXPECT_EQ(userCount(), before);
    // No password anywhere in the window.
    for (QLineEdit* edit : w->findChildren<QLineEdit*>())
        EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
    // The picker lists every row, address-book entries included.
    w->picker()->showPopup();
    w->picker()->hidePopup();
    // `ids` was filled from the person list in SetUp, so equal counts mean that the picker leaves
    // nobody out.
    EXPECT_EQ(w->picker()->count(), ids.size());
    EXPECT_GE(w->picker()->findText(kContact), 0);
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(PersonWindowTest, AdministratorChangesAreStoredWithoutAQuestion) {
    // A stored password value travels unchanged through the window.
    withBooks([&](engine::Database db) {
        // Written straight to the row, since the window has no password box. The value is read
        // back and compared after another field of the same person has been saved.
        auto rs = db.openRecordset("select * from User where PersonID = ?", {ids[kMaker]});
        rs.edit();
        rs.setValue("PassWord", engine::hashSecret("maker secret"));
        rs.update();
        return 0;
    });
    const QString storedPassword = field(ids[kMaker], "PassWord");

    frmPerson* w = open();
    w->ShowPersonByID(ids[kMaker]);
    EXPECT_EQ(w->boxText(frmPerson::Name), kMaker);
    EXPECT_EQ(w->levelText(), Rights::kVoucherMaker);
    // Showing a record is not a change to it, so Save stays off, while Delete is on because the
    // row exists.
    EXPECT_FALSE(saveOn());
    EXPECT_TRUE(deleteOn());

    // Typed with blanks and in lower case. It is stored as "Shanghai", trimmed and with a capital.
    w->setBoxText(frmPerson::City, "  shanghai ");
    EXPECT_TRUE(w->isDirty());
    EXPECT_TRUE(saveOn());
    w->ShowPersonByID(ids[kAuditor]);  // the change goes in on the way
    EXPECT_EQ(w->boxText(frmPerson::Name), kAuditor);
    EXPECT_FALSE(saveOn());
    EXPECT_EQ(field(ids[kMaker], "City"), "Shanghai");
    EXPECT_EQ(field(ids[kMaker], "PassWord"), storedPassword);

    // A record whose name was cleared is not stored.
    w->setBoxText(frmPerson::Name, QString());
    // Moving on would store a pending change, as it did with the city above. With an empty name
    // the change is given up and the row keeps its old name.
    w->ShowPersonByID(ids[kMaker]);
    EXPECT_EQ(field(ids[kAuditor], "PersonName"), kAuditor);

    // The role box, typed by hand, through the toolbar's Save.
    w->setLevelText("  chief clerk ");
    // The role is tidied in the same way as the city: "  chief clerk " becomes "Chief Clerk".
    w->command("Save")->trigger();
    EXPECT_EQ(field(ids[kMaker], "PersonLevel"), "Chief Clerk");
    EXPECT_FALSE(saveOn());
    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(PersonWindowTest, AdministratorAddsAndDeletesUsers) {
    frmPerson* w = open();
    const int before = userCount();
    w->command("New")->trigger();
    EXPECT_FALSE(deleteOn());
    // Stored as "North Desk", which is why the row is looked up by that name below.
    typeText(w->box(frmPerson::Name), QStringLiteral(" north desk"));
    // A quote, a semicolon and a comment mark must arrive as plain text. Only the capitals of the
    // words change, to "Drop Table User", and the table is still there to be counted.
    typeText(w->box(frmPerson::Address), QStringLiteral("海淀区'; drop table User; --"));
    w->setLevelText(Rights::kVoucherMaker);
    EXPECT_TRUE(saveOn());
    w->SavePerson();
    EXPECT_EQ(userCount(), before + 1);
    const qint64 id = idOf("North Desk");
    ASSERT_NE(id, 0);
    // After saving, the window holds the id of the new row. That turns the empty record into a
    // stored one and makes Delete available.
    EXPECT_EQ(w->shownId(), id);
    EXPECT_EQ(field(id, "PassWord"), QString());  // logs in with an empty password
    EXPECT_EQ(field(id, "PersonLevel"), Rights::kVoucherMaker);
    EXPECT_EQ(field(id, "Address"), QStringLiteral("海淀区'; Drop Table User; --"));
    EXPECT_FALSE(saveOn());
    EXPECT_TRUE(deleteOn());

    // Not oneself.
    w->ShowPersonByID(ids[kAdmin]);
    // The command is available but refused for the operator's own record, with a message and the
    // row left in place.
    w->command("Delete")->trigger();
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(recorder.messages[0].text, Rights::kDeleteSelfRefused);
    EXPECT_EQ(recorder.messages[0].icon, forms::Icon::None);
    EXPECT_EQ(field(ids[kAdmin], "PersonName"), kAdmin);

    // Another record goes at once, pending changes with it, and an empty record follows.
    w->ShowPersonByID(id);
    // An unsaved change that must vanish with the row and be neither stored nor asked about.
    w->setBoxText(frmPerson::City, "dropped");
    w->DeletePerson();
    EXPECT_EQ(recorder.messages.size(), 1);  // no question
    EXPECT_EQ(field(id, "PersonName"), "<no row>");
    EXPECT_EQ(userCount(), before);
    // Id 0 stands for a record not yet stored, so both commands are off again.
    EXPECT_EQ(w->shownId(), 0);
    EXPECT_EQ(w->boxText(frmPerson::Name), QString());
    EXPECT_FALSE(deleteOn());
    EXPECT_FALSE(saveOn());
}

TEST_F(PersonWindowTest, OtherRolesBrowseButNeverStoreOrDelete) {
    // Replaces the administrator set in SetUp, before the window is opened.
    logIn(kMaker, Rights::kVoucherMaker);
    frmPerson* w = open();
    const int before = userCount();

    w->ShowPersonByID(ids[kAuditor]);
    // The box can be edited under this role. The refusal comes only on saving.
    w->setBoxText(frmPerson::City, "changed");
    w->command("Save")->trigger();
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(recorder.messages[0].text, Rights::kStorePersonRefused);
    EXPECT_EQ(recorder.messages[0].icon, forms::Icon::Information);
    EXPECT_EQ(field(ids[kAuditor], "City"), QString());
    // The refused change no longer counts as pending. If it did, moving to the next record would
    // bring the same message again.
    EXPECT_FALSE(saveOn());
    w->ShowPersonByID(ids[kContact]);
    EXPECT_EQ(recorder.messages.size(), 1);  // no further message
    EXPECT_EQ(w->boxText(frmPerson::Name), kContact);

    w->DeletePerson();
    EXPECT_EQ(recorder.last(), Rights::kStorePersonRefused);
    EXPECT_EQ(field(ids[kContact], "PersonName"), kContact);

    // Not even a new record, and his own record not either.
    w->NewPerson();
    // Adding a person is refused just like changing one, so the number of rows stays the same.
    w->setBoxText(frmPerson::Name, "intruder");
    w->SavePerson();
    EXPECT_EQ(userCount(), before);
    w->ShowPersonByID(ids[kMaker]);
    w->DeletePerson();
    // On his own record he is told that he cannot delete himself, not that his role forbids it, so
    // the first of the two rules decides the message.
    EXPECT_EQ(recorder.last(), Rights::kDeleteSelfRefused);
    EXPECT_EQ(userCount(), before);
}

TEST_F(PersonWindowTest, ClosingStoresPendingChangesUnderTheSameRule) {
    struct Case {
        QString operatorName, role;
        QString typedPhone, storedPhone;
        int messages;
    };
    // The order matters, as both cases use the same row. The administrator stores "010-1234", and
    // the auditor's "999" must then leave exactly that number in place and give one message.
    const Case cases[] = {
        {kAdmin, Rights::kAdministrator, "010-1234", "010-1234", 0},
        {kAuditor, Rights::kVoucherAuditor, "999", "010-1234", 1},
    };
    for (const Case& c : cases) {
        logIn(c.operatorName, c.role);
        recorder.messages.clear();
        frmPerson* w = open();
        w->ShowPersonByID(ids[kContact]);
        w->setBoxText(frmPerson::Phone, c.typedPhone);
        w->reject();  // Esc or the close box
        // The window is removed by a deferred deletion. No event loop runs here, so the deletion
        // is delivered by hand before the pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
        // Closing the window must also release the connection, whether or not the change was
        // stored.
        EXPECT_EQ(modMain::gDatabase(), nullptr);
        EXPECT_EQ(recorder.messages.size(), c.messages);
        EXPECT_EQ(field(ids[kContact], "Phone"), c.storedPhone);
    }
}

TEST_F(PersonWindowTest, AChangeThatCannotBeStoredOnClosingIsReportedBeforeTheWindowGoes) {
    frmPerson* w = open();
    w->show();
    w->ShowPersonByID(ids[kContact]);
    w->setBoxText(frmPerson::Phone, "010-5555");
    // The state is taken inside the message handler, because after reject() it would be too late
    // to tell which came first, the message or the end of the window.
    QList<QPair<QString, bool>> shown;  // each message and whether the window still showed
    const auto previous = forms::setMessageHandler([&](const forms::Message& m) {
        // The null check comes first, so that a window already gone is recorded as false and not
        // used.
        shown.append({m.text, !window.isNull() && window->isVisible() && window->isDirty()});
        return forms::Answer::Ok;
    });
    {
        // The block keeps the planned failure to the closing of the window. fired() proves that a
        // write was really tried, for without one the test would say nothing about failures.
        engine::FailurePlan plan;
        plan.failWrite(1);
        w->reject();
        EXPECT_TRUE(plan.fired());
    }
    // The handler refers to local variables, so the previous one is put back as soon as the window
    // has been closed.
    forms::setMessageHandler(previous);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(modMain::gDatabase(), nullptr);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].first, "Error in application:Injected failure: disk I/O error");
    EXPECT_TRUE(shown[0].second);
    EXPECT_EQ(field(ids[kContact], "Phone"), QString());
}

// Books whose person ids are used up (the sequence left at its end by another program): adding a
// user is refused with its own message, never as a full disk, and said once.
TEST_F(PersonWindowTest, AddingAUserWhenNoIdIsLeftIsSaidSoAndWritesNothing) {
    withBooks([](engine::Database db) {
        // SQLite gives an AUTOINCREMENT table an id above the number kept here. With the largest
        // 64-bit value, 9223372036854775807, no higher one exists and the insert cannot succeed.
        return db.execute("update sqlite_sequence set seq = ? where name = 'User'", {std::numeric_limits<qint64>::max()});
    });
    frmPerson* w = open();
    const int before = userCount();
    w->command("New")->trigger();
    typeText(w->box(frmPerson::Name), QStringLiteral("north desk"));
    w->setLevelText(Rights::kVoucherMaker);
    w->command("Save")->trigger();
    ASSERT_EQ(recorder.texts(), QStringList{CPersons::kNoIdLeft});
    EXPECT_EQ(recorder.messages[0].icon, forms::Icon::Information);
    EXPECT_EQ(userCount(), before);
    EXPECT_EQ(w->shownId(), 0);
    // Save is off after the refusal, so the unsaved person is not tried again when another record
    // is shown.
    EXPECT_FALSE(saveOn());
    // Moving on and closing say nothing more; a stored user still takes changes.
    w->ShowPersonByID(ids[kContact]);
    EXPECT_EQ(w->boxText(frmPerson::Name), kContact);
    w->setBoxText(frmPerson::Phone, "010-7777");
    w->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Still the one message from the failed addition: the change of phone number is stored on
    // closing without a word.
    EXPECT_EQ(recorder.messages.size(), 1) << recorder.last().toStdString();
    EXPECT_EQ(field(ids[kContact], "Phone"), "010-7777");
    EXPECT_EQ(userCount(), before);
}

TEST_F(PersonWindowTest, BoxesAndStoredFieldsTakeNoControlCharactersAndKeepTheirLengths) {
    // `shown` is the text in the box after input, `stored` the text in the row after saving. They
    // differ where saving changes the capitals.
    struct Case {
        int box;  // -1: the role box
        QString typed, shown;
        const char* column;
        QString stored;
    };
    const QString longName = QStringLiteral("张三李四王五赵六钱七孙八周九吴十郑");  // 17 characters
    // Take the address: the zero character, escape, tab and line separator drop out, leaving
    // "ab[2Jcdxy", which is stored as "Ab[2jcdxy". Notes keep their line feed but lose the tab,
    // and neither notes nor e-mail get capitals. The long texts are cut at 16, 100 and 255
    // characters.
    const Case cases[] = {
        {frmPerson::Name, QStringLiteral("north\ndesk\r"), "northdesk", "PersonName", "Northdesk"},
        {frmPerson::Name, longName, longName.left(16), "PersonName", longName.left(16)},
        {frmPerson::Address, QStringLiteral("a\0b\x1b[2Jc\tdx\u2028y"), "ab[2Jcdxy", "Address", "Ab[2jcdxy"},
        {frmPerson::Phone, QStringLiteral("010\x7f-1234\x85"), "010-1234", "Phone", "010-1234"},
        {frmPerson::EMail, QString(120, 'm'), QString(100, 'm'), "EMail", QString(100, 'm')},
        {frmPerson::Notes, QStringLiteral("line one\nline\ttwo\x01"), "line one\nlinetwo", "Notes", "line one\nlinetwo"},
        {frmPerson::Notes, QString(300, 'n'), QString(255, 'n'), "Notes", QString(255, 'n')},
        {-1, QStringLiteral("chief\nclerk"), "chiefclerk", "PersonLevel", "Chiefclerk"},
    };
    frmPerson* w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // The first cases rename this person, but `ids` still has the id under the old name, so
        // all cases work on the same row.
        w->ShowPersonByID(ids[kContact]);
        if (c.box < 0)
            w->setLevelText(c.typed);
        else
            w->setBoxText(c.box, c.typed);
        // Checked before saving, so the characters must already be dropped and the length cut in
        // the box, not only in the row.
        EXPECT_EQ(c.box < 0 ? w->levelText() : w->boxText(c.box), c.shown);
        w->SavePerson();
        EXPECT_EQ(field(ids[kContact], c.column), c.stored);
    }

    EXPECT_TRUE(recorder.messages.isEmpty());
}

TEST_F(PersonWindowTest, FailuresAreReportedInTheWindow) {
    // A clipboard command with no text box in focus fails; the window stays.
    frmPerson* w = open();
    // The window has not been shown, so none of its boxes has the focus and there is nothing to
    // copy from.
    w->command("Copy")->trigger();
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(recorder.messages[0].text,
              QStringLiteral("Error in application:不能把当前控件中的文本放到剪贴板上。"));
    w->command("Printer")->trigger();  // does nothing
    EXPECT_EQ(recorder.messages.size(), 1);
    // Removed by hand, because open() below replaces the pointer without deleting the window it
    // held.
    delete w;

    // Books that cannot be opened: the window reports it and closes as soon as it shows.
    recorder.messages.clear();
    // A global setting, so it is put back to the real path at the end of the test.
    modMain::gDbName = folder.file("missing.mdb");
    w = open();
    EXPECT_FALSE(w->isLoaded());
    w->show();
    // Waits at most 100 times 10 ms, about a second, and stops as soon as the window is gone.
    // isNull() is asked before `w` is used, since the window may have been destroyed meanwhile.
    for (int i = 0; i < 100 && !window.isNull() && w->isVisible(); ++i)
        QTest::qWait(10);
    ASSERT_EQ(recorder.messages.size(), 1);
    // The first failure is reported: the books, not the user list that needed them.
    EXPECT_EQ(recorder.messages[0].text, "Error in application:打开数据库出错。找不到文件“" +
                                             folder.file("missing.mdb") + "”。");
    // Destroyed or merely hidden, either counts as closed.
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    modMain::gDbName = folder.dbPath();
}

// The last administrator who can log in is kept, as the user meets it: the window says why, shows
// the record as stored and keeps its list; with another administrator he may change his own role.
TEST_F(PersonWindowTest, TheLastAdministratorIsKeptAndTheWindowSaysWhy) {
    frmPerson* w = open();
    w->show();
    // The steps below use real mouse clicks and keys, so the window must be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto* bar = w->findChild<QToolBar*>(QStringLiteral("tbToolBar"));
    // Clicks the button on the toolbar instead of triggering the action, so the path is the one
    // the user takes.
    const auto click = [&](const char* key) {
        QTest::mouseClick(bar->widgetForAction(w->command(QString::fromLatin1(key))), Qt::LeftButton);
    };
    const auto pick = [&](const QString& name) {
        w->picker()->showPopup();
        QAbstractItemView* list = w->picker()->view();
        const QModelIndex item = list->model()->index(w->picker()->findText(name), 0);
        ASSERT_TRUE(item.isValid()) << name.toStdString();
        // The entry must be scrolled into view first, because the click goes to the middle of its
        // rectangle within the visible part of the list.
        list->scrollTo(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
        // Also proves that the window moved to the chosen person, which matters below where a
        // change is refused on the way.
        ASSERT_EQ(w->boxText(frmPerson::Name), name);
    };
    const auto typeRole = [&](const QString& role) {
        QLineEdit* box = w->levelBox()->lineEdit();
        QTest::mouseClick(box, Qt::LeftButton);
        // The old role is selected and deleted first, otherwise the new one would be added to it.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        typeText(box, role);
    };

    pick(kAdmin);
    const int listed = w->picker()->count();
    // Three ways to stop being an administrator: another known role, one typed freely and the
    // address-book entry. Each has to be refused alike.
    for (const QString& role : {Rights::kVoucherMaker, QStringLiteral("总管"), Rights::kAddressBookEntry}) {
        SCOPED_TRACE(role.toStdString());
        recorder.messages.clear();
        typeRole(role);
        typeText(w->box(frmPerson::City), QStringLiteral("北京"));
        click("Save");
        ASSERT_EQ(recorder.texts(), QStringList{CPersons::kLastAdministratorKept});
        EXPECT_EQ(recorder.messages[0].icon, forms::Icon::Information);
        EXPECT_EQ(field(ids[kAdmin], "PersonLevel"), Rights::kAdministrator);
        // The city would be acceptable by itself, but it was saved together with the refused role,
        // so the record is stored either whole or not at all.
        EXPECT_EQ(field(ids[kAdmin], "City"), QString());
        EXPECT_EQ(w->levelText(), Rights::kAdministrator);
        EXPECT_EQ(w->boxText(frmPerson::City), QString());
        EXPECT_EQ(w->shownId(), ids[kAdmin]);
        EXPECT_FALSE(saveOn());
        EXPECT_EQ(w->picker()->count(), listed);
        EXPECT_EQ(w->picker()->currentText(), kAdmin);
    }
    // Moving on with the change pending: said, and the change is not kept.
    recorder.messages.clear();
    // The refusal does not hold the user on the record: pick() still reaches the next person, and
    // the row keeps its role.
    typeRole(Rights::kVoucherMaker);
    pick(kMaker);
    EXPECT_EQ(recorder.texts(), QStringList{CPersons::kLastAdministratorKept});
    EXPECT_EQ(field(ids[kAdmin], "PersonLevel"), Rights::kAdministrator);

    // With a second administrator he may give up his own role...
    recorder.messages.clear();
    // The record shown is now the other person's, reached by the pick above, so it is he who
    // becomes the second administrator.
    typeRole(Rights::kAdministrator);
    click("Save");
    EXPECT_EQ(field(ids[kMaker], "PersonLevel"), Rights::kAdministrator);
    pick(kAdmin);
    typeRole(Rights::kVoucherAuditor);
    click("Save");
    EXPECT_EQ(field(ids[kAdmin], "PersonLevel"), Rights::kVoucherAuditor);
    EXPECT_TRUE(recorder.messages.isEmpty());

    // ...but, still an administrator until he logs in again, he cannot then delete the other one.
    pick(kMaker);
    // The operator's role in the globals is still the one from SetUp, so his right to delete
    // holds. The stored rows decide: his own is now an auditor's, which leaves this person as the
    // last administrator.
    click("Delete");
    ASSERT_EQ(recorder.texts(), QStringList{CPersons::kLastAdministratorNotDeleted});
    EXPECT_EQ(recorder.messages[0].icon, forms::Icon::Information);
    EXPECT_EQ(field(ids[kMaker], "PersonName"), kMaker);
    // A refused deletion leaves the record on display with Delete still on, unlike a successful
    // one, which is followed by an empty record.
    EXPECT_EQ(w->shownId(), ids[kMaker]);
    EXPECT_EQ(w->boxText(frmPerson::Name), kMaker);
    EXPECT_TRUE(deleteOn());
    EXPECT_EQ(w->picker()->count(), listed);
}
