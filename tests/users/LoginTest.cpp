// The login dialog and the operator state it sets.
#include "app/AppWindows.h"
#include "app/InstallationSettings.h"
#include "app/CDatabase.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/modMain.h"
#include "platform/forms/EventLog.h"
#include "tests/support/TestSupport.h"
#include "users/Passwords.h"
#include "users/Rights.h"
#include "users/frmLogin.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QtTest/QTest>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace testing_support;

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The leading blank belongs to the message. The tests compare whole texts, so dropping it here
// would make them fail.
const QString kWrongPassword = QStringLiteral(" 对不起，密码错误，请重输！");

// The operator state lives in globals that outlast a fixture. It is emptied both before and after
// a test, so that a login made in one test cannot be taken for the result of another.
void resetOperatorState() {
    using namespace modMain;
    SetAccountSet({});
    gLoggedIn = false;
    // The list holds addresses, so the loop empties the globals themselves and not copies of them.
    for (QString* s : {&gYear, &gMonth, &gStartMonth, &gUserID, &gUserName, &gUserLevel, &gUserPassWord, &gCompany})
        s->clear();
}

// Gives each test its own program folder, main window and login dialog. A test prepares the books
// with exec(), works the open dialog through run() with pick() and logIn(), then compares the
// modMain globals, the main window's panels and the recorded messages with what the login should
// have left.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetOperatorState();
        RegisterAppWindows();
        main = std::make_unique<frmMain>();
        // A borrowed pointer: `main` keeps ownership. The tests read the panel texts from this
        // same object after a login.
        modMain::gMainForm = main.get();
        login = std::make_unique<frmLogin>();
    }
    void TearDown() override {
        // The dialog goes before the main window, the reverse of SetUp. The globals are emptied
        // last, so that nothing set while the windows are destroyed remains.
        login.reset();
        main.reset();
        resetOperatorState();
    }

    // Runs the dialog; `action` works it while it is open, then it is cancelled if still open.
    int run(const std::function<void(frmLogin*)>& action) {
        // The callback has to be arranged before exec(), which does not return until the dialog is
        // closed.
        whenModal([this, action](QWidget* w) {
            ASSERT_EQ(w, login.get());
            action(login.get());
            // A successful login has already hidden the dialog. Pressing Cancel after it would set
            // gLoggedIn back to false and spoil the result, while leaving a refused dialog open
            // would keep exec() from returning.
            if (login->isVisible())
                login->cmdLogin_Click(1);
        });
        return login->exec();
    }
    // Picks a name from the dropped-down list as the user would.
    static void pick(frmLogin* dialog, const QString& name) {
        // The list is empty until it drops down, so findText() would find no name without this
        // call.
        dialog->cboPerson_DropDown();
        const int index = dialog->cboPerson()->findText(name);
        // A failed ASSERT leaves only this helper, not the test that called it. A missing name is
        // therefore recorded as a failure while the caller goes on.
        ASSERT_GE(index, 0) << name.toStdString();
        dialog->cboPerson()->setCurrentIndex(index);
        dialog->cboPerson_Click(index);
    }
    static void logIn(frmLogin* dialog, const QString& name, const QString& password) {
        pick(dialog, name);
        // A refused password stays in the box, so a second attempt would otherwise be typed after
        // the first one's text.
        dialog->txtPassWord()->clear();
        typeText(dialog->txtPassWord(), password);
        // Index 0 is the OK button and index 1 is Cancel.
        dialog->cmdLogin_Click(0);
    }

    // Direct changes to the books, outside the dialog.
    void exec(const QString& sql, const QVariantList& params = {}) {
        // The connection is opened for this one statement and released again. Tests later expect
        // gDatabase() to be null, which a connection left open here would upset.
        modMain::NewDatabase().setDbName(modMain::gDbName);
        modMain::gDatabase()->db().execute(sql, params);
        modMain::ReleaseDatabase();
    }
    QString passwordOf(const QString& name) {
        modMain::NewDatabase().setDbName(modMain::gDbName);
        // The text is taken into a local value first, because the connection it is read through is
        // released before the return.
        const QString value = modMain::gDatabase()
                                  ->db()
                                  .openRecordset("select PassWord from User where PersonName = ?", {name})
                                  .text("PassWord");
        modMain::ReleaseDatabase();
        return value;
    }

    // Members are built in this order before SetUp runs and destroyed in reverse after TearDown,
    // so the folder is there before the windows are made and outlasts them.
    TempProgramFolder folder;
    MessageRecorder messages;
    std::unique_ptr<frmMain> main;
    std::unique_ptr<frmLogin> login;
};

}  // namespace

TEST_F(LoginTest, ListHoldsOnlyThoseWhoMayLogIn) {
    // The two added rows differ in their role: NULL here, an empty string in the next. Only the
    // second is expected in the list, so an empty role may log in and a missing one may not.
    exec("insert into User (PersonName, PersonLevel, PassWord) values ('无角色', NULL, '')");
    exec("insert into User (PersonName, PersonLevel, PassWord) values ('空角色', '', '')");
    QStringList names;
    run([&names](frmLogin* d) {
        EXPECT_EQ(d->cboPerson()->count(), 0);  // filled when it drops down
        d->cboPerson_DropDown();
        d->cboPerson_DropDown();  // cleared before each filling
        for (int i = 0; i < d->cboPerson()->count(); ++i) {
            names << d->cboPerson()->itemText(i);
            // toLongLong() gives 0 for an item without data, so this also catches a name listed
            // without its number.
            EXPECT_GT(d->cboPerson()->itemData(i).toLongLong(), 0);
        }
    });
    // Four names after two fillings. Had the second filling been added to the first, there would
    // be eight.
    EXPECT_EQ(names, QStringList({"何文涛", "许慧敏", "邓立新", "空角色"}));
}

TEST_F(LoginTest, OkWithoutAPickedNameAsksForOne) {
    run([this](frmLogin* d) {
        // The dialog stays open after the message, and run() then cancels it.
        d->cmdLogin_Click(0);
        EXPECT_TRUE(d->isVisible());
    });
    EXPECT_EQ(messages.texts(), QStringList{"请选择用户名以便登录！"});
    EXPECT_FALSE(modMain::gLoggedIn);
}

TEST_F(LoginTest, WrongPasswordsAreRefusedAnyNumberOfTimes) {
    exec("update User set PassWord = ? where PersonName = '许慧敏'", {HashPassWord("Abc 1")});
    run([this](frmLogin* d) {
        pick(d, "许慧敏");
        // Each try misses "Abc 1" by little or much: other case, a blank added or left out,
        // another last character, nothing at all. There are ten, the number of messages expected
        // below.
        const QStringList tries = {"abc 1", "Abc 1 ", " Abc 1", "Abc1", "", "ABC 1", "Abc 2", "x", "Abc", "Abc 1x"};
        for (const QString& typed : tries) {
            // setText() replaces the whole content, so the blanks before and after a try reach the
            // check exactly as written.
            d->txtPassWord()->setText(typed);
            d->cmdLogin_Click(0);
            EXPECT_TRUE(d->isVisible());
            EXPECT_FALSE(d->IsValid());
            EXPECT_EQ(d->txtPassWord()->text(), typed);  // left as typed
            EXPECT_EQ(d->cboPerson()->currentText(), "许慧敏");
        }
        EXPECT_TRUE(modMain::gUserName.isEmpty());
        d->txtPassWord()->setText("Abc 1");
        d->cmdLogin_Click(0);
    });
    // Ten refusals and no more: the eleventh attempt, with the right password, adds no message.
    EXPECT_EQ(messages.texts(), QStringList(10, kWrongPassword));
    EXPECT_TRUE(modMain::gLoggedIn);
    EXPECT_EQ(modMain::gUserName, "许慧敏");
}

// A hash planted with a cost the program never writes is never run: the login answers at once,
// naming why, and lets nobody in with it.
TEST_F(LoginTest, APlantedPasswordHashOfAHugeCostAnswersAtOnceNamingIt) {
    // Only the t value is extreme. It is the number the expected message quotes as the iteration
    // count, far above the upper limit of 4 given there.
    exec("update User set PassWord = ? where PersonName = '何文涛'",
         {QStringLiteral("$argon2id$v=19$m=8,t=4294967295,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                         "aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g")});
    QElapsedTimer timer;
    run([&timer](frmLogin* d) {
        pick(d, "何文涛");
        d->txtPassWord()->setText("anything");
        // Started after the name is picked, so that filling the list does not count towards the
        // limit of one second.
        timer.start();
        d->cmdLogin_Click(0);
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_FALSE(d->IsValid());
    });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("该用户保存的口令不能核对：口令散列的迭代次数为 4294967295，超出本程序允许的 1 至 4。"
                                                           "该用户不能登录，请用备份恢复帐套。")});
    EXPECT_FALSE(modMain::gLoggedIn);
}

// A stored hash libsodium cannot read (here the program's own with a line feed after it) is named
// as one that cannot be checked, never answered as a wrong password; the same value is then
// refused by the check of the books, which asks the same question.
TEST_F(LoginTest, AStoredHashLibsodiumCannotReadIsNamedNotTakenForAWrongPassword) {
    // The right password is typed below, so the added line feed is the only reason for the login
    // to fail.
    exec("update User set PassWord = ? where PersonName = '许慧敏'", {HashPassWord("secret") + u'\n'});
    run([](frmLogin* d) {
        logIn(d, "许慧敏", "secret");
        EXPECT_FALSE(d->IsValid());
    });
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("该用户保存的口令不能核对：口令散列的格式不是本程序写入的格式。"
                                                           "该用户不能登录，请用备份恢复帐套。")});
    EXPECT_FALSE(modMain::gLoggedIn);
}

TEST_F(LoginTest, SuccessSetsTheOperatorStateWithTheStoredValueNeverTheTypedText) {
    exec("update User set PassWord = ? where PersonName = '许慧敏'", {HashPassWord("Secret")});
    // The year is stored with a blank in front, " 2000", and is expected as "2000" in gYear.
    // IniInfo = 1 marks the set as enabled.
    exec("update Status set Year = ' 2000', Month = '5', StartMonth = '3', Company = '东城站', IniInfo = 1");
    // Read before the login, so that gUserPassWord can be compared with the very value in the
    // books.
    const QString stored = passwordOf("许慧敏");
    // A QPointer turns null when its widget is destroyed, which is how the end of the test sees
    // that the splash window is gone.
    QPointer<QWidget> splash = WindowRegistry::Get("frmSplash");
    splash->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Arranged by hand because run() calls exec(), and this test goes through Display(). The wait
    // cursor set above must give way to the arrow while the dialog is open and be back afterwards.
    whenModal([this](QWidget*) {
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        logIn(login.get(), "许慧敏", "Secret");
    });
    login->Display();
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();

    using namespace modMain;
    EXPECT_TRUE(login->IsValid());
    EXPECT_TRUE(gLoggedIn);
    EXPECT_EQ(gUserName, "许慧敏");
    EXPECT_EQ(gUserLevel, Rights::kVoucherMaker);
    EXPECT_EQ(gUserPassWord, stored);
    EXPECT_NE(gUserPassWord, "Secret");
    EXPECT_FALSE(gUserID.isEmpty());
    EXPECT_TRUE(gIniInfo);
    EXPECT_EQ(gYear, "2000");  // from the typed record, whatever blanks were stored around it
    EXPECT_EQ(gMonth, "5");
    EXPECT_EQ(gStartMonth, "3");
    EXPECT_EQ(gCompany, "东城站");
    EXPECT_EQ(main->PanelText("user"), "许慧敏");
    EXPECT_EQ(gDatabase(), nullptr);  // the connection is released
    // Deferred deletions wait for an event loop, and none runs here any more, so they are
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());  // closed and discarded
    EXPECT_TRUE(messages.messages.isEmpty());
}

// Status values out of range never reach a command: the login itself refuses them, before anyone
// picks a name.
TEST_F(LoginTest, AnEnabledSetWhoseStatusIsOutOfRangeIsRefused) {
    // Two values below the months and one above. No callback is arranged, so exec() has to return
    // Rejected by itself, without waiting for a user.
    for (const char* month : {"-1", "0", "13"}) {
        SCOPED_TRACE(month);
        exec("update Status set Year = '2024', Month = ?, StartMonth = '1', IniInfo = 1", {QString::fromLatin1(month)});
        messages.messages.clear();
        EXPECT_EQ(login->exec(), QDialog::Rejected);
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_TRUE(messages.last().contains(QStringLiteral("当前期间 Month 为 “%1”").arg(QString::fromLatin1(month))))
            << messages.last().toStdString();
        EXPECT_FALSE(modMain::gLoggedIn);
        EXPECT_FALSE(modMain::gIniInfo);
        EXPECT_EQ(modMain::gAccountSet.period, 0);
        EXPECT_EQ(modMain::gDatabase(), nullptr);
    }
    // The supplied set, not yet enabled, with nothing stored: the wizard follows the login.
    exec("update Status set Year = '', Month = '', StartMonth = '', IniInfo = 0");
    messages.messages.clear();
    run([this](frmLogin* d) { logIn(d, "何文涛", ""); });
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_TRUE(modMain::gLoggedIn);
    EXPECT_FALSE(modMain::gAccountSet.enabled);
    EXPECT_EQ(modMain::gAccountSet.period, 0);
}

TEST_F(LoginTest, PasswordKeptAsTextMatchesItsProperCaseAndEmptyMatchesEmpty) {
    // The password is kept as plain text, with blanks around it and in lower case. It is matched
    // as "North Desk", so typing "north desk" is refused and gives the single message expected
    // below.
    exec("update User set PassWord = '  north desk ' where PersonName = '邓立新'");
    run([this](frmLogin* d) {
        logIn(d, "邓立新", "north desk");
        EXPECT_TRUE(d->isVisible());
        logIn(d, "邓立新", "North Desk");
    });
    EXPECT_EQ(messages.texts(), QStringList{kWrongPassword});
    EXPECT_EQ(modMain::gUserName, "邓立新");

    messages.messages.clear();
    run([](frmLogin* d) { logIn(d, "何文涛", ""); });  // empty stored value, empty box
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_EQ(modMain::gUserName, "何文涛");
    EXPECT_EQ(modMain::gUserLevel, Rights::kAdministrator);
}

TEST_F(LoginTest, ChangeOfOperatorReplacesTheOperatorButNotTheMonthAndCancelKeepsIt) {
    run([](frmLogin* d) { logIn(d, "何文涛", ""); });
    // Set by hand after the first login, so that a second login writing to this panel would be
    // noticed.
    main->SetPanelText("month", "2000年5期");

    run([](frmLogin* d) { logIn(d, "许慧敏", ""); });
    EXPECT_EQ(modMain::gUserName, "许慧敏");
    EXPECT_EQ(modMain::gUserLevel, Rights::kVoucherMaker);
    EXPECT_EQ(main->PanelText("user"), "许慧敏");
    EXPECT_EQ(main->PanelText("month"), "2000年5期");

    const QString id = modMain::gUserID;
    run([](frmLogin* d) {
        pick(d, "邓立新");
        // Cancel sets gLoggedIn to false but leaves the former operator's name, id and panel text,
        // although another name had been picked.
        d->cmdLogin_Click(1);
    });
    EXPECT_FALSE(modMain::gLoggedIn);
    EXPECT_EQ(modMain::gUserName, "许慧敏");
    EXPECT_EQ(modMain::gUserID, id);
    EXPECT_EQ(main->PanelText("user"), "许慧敏");

    // The close box changes no variable at all.
    modMain::gLoggedIn = true;
    // gLoggedIn was put back to true because the Cancel above cleared it. Only so can the test
    // tell closing the window from pressing Cancel.
    run([](frmLogin* d) {
        pick(d, "邓立新");
        d->close();
    });
    EXPECT_TRUE(modMain::gLoggedIn);
    EXPECT_EQ(modMain::gUserName, "许慧敏");
    EXPECT_EQ(modMain::gDatabase(), nullptr);
}

namespace {

// A window left open across a change of operator, counting what it is told.
class OperatorWatcher : public QWidget {
    Q_OBJECT
public:
    // Q_INVOKABLE lets the method be called by name without knowing this class. It notes gUserName
    // at the moment of the call, so the test also shows that the new name was set before the
    // windows were told.
    Q_INVOKABLE void OperatorChanged() { seen << modMain::gUserName; }
    QStringList seen;
};

}  // namespace

TEST_F(LoginTest, OpenWindowsAreToldOfANewOperatorAndOfNoCancelledOne) {
    auto* watcher = new OperatorWatcher;
    WindowRegistry::Adopt("frmEntry", watcher);
    run([](frmLogin* d) { logIn(d, "许慧敏", ""); });
    run([](frmLogin* d) { logIn(d, "邓立新", ""); });
    run([](frmLogin* d) {
        pick(d, "何文涛");
        d->cmdLogin_Click(1);
    });
    // Three dialogs but two entries: the cancelled one tells the window nothing.
    EXPECT_EQ(watcher->seen, (QStringList{"许慧敏", "邓立新"}));
    delete watcher;
}

TEST_F(LoginTest, BooksThatCannotBeOpenedAreReportedWithTheirCauseAndLoggedOnce) {
    struct Case {
        const char* what;
        std::function<void(const QString& path)> spoil;
        const char* cause;
    };
    // Declared outside the cases because the last one opens it and it must keep hold of the file
    // until the login has been tried.
    engine::Database holder;
    // ReadWrite does not shorten the file, so only the given bytes change and the rest stays as it
    // was.
    const auto overwrite = [](const QString& path, qint64 offset, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(offset));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    // The damaged case leaves the first 100 bytes alone, while the foreign one replaces the very
    // beginning. That is why the first is reported as damaged and the second as no database at
    // all.
    const Case cases[] = {
        {"missing", [](const QString& path) { QFile::remove(path); }, "找不到文件“%1”。"},
        {"damaged", [&](const QString& path) { overwrite(path, 100, QByteArray(8, '\xff')); },
         "文件“%1”不能打开：文件已损坏"},
        {"foreign", [&](const QString& path) { overwrite(path, 0, "%PDF-1.4 not books"); },
         "文件“%1”不能打开：文件不是数据库"},
        {"held by another connection", [&](const QString& path) {
             holder = engine::DBEngine::defaultWorkspace().openDatabase(
                 path, true, false, ";PWD=" + InstallationSettings::load(modMain::ProgramFolder()).databasePassword);
         }, "文件“%1”不能打开：文件正被其他程序使用"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so that the damage done in one does not reach the next.
        TempProgramFolder books;
        messages.messages.clear();
        c.spoil(books.dbPath());
        QStringList entries;
        // The handler writes to the local `entries`, so the previous one is put back before that
        // list goes out of scope.
        const auto previous = forms::setEventLogHandler([&entries](const QString& entry, forms::EventType type) {
            EXPECT_EQ(type, forms::EventType::Error);
            entries << entry;
        });
        bool shown = false;
        // No window may open here. Should one appear, it is noted and closed, so that the test
        // fails instead of hanging in exec().
        whenModal([&shown](QWidget* w) {
            shown = true;
            w->close();
        }, 100);
        EXPECT_EQ(login->exec(), QDialog::Rejected);
        QTest::qWait(150);
        forms::setEventLogHandler(previous);
        holder.close();

        EXPECT_FALSE(shown);
        // One description serves both the message and the log entry, so the user and the log must
        // name the same cause and the same path.
        const QString description = "打开数据库出错。" + QString::fromUtf8(c.cause).replace("%1", books.dbPath());
        EXPECT_EQ(messages.texts(), QStringList{"Error in application:" + description});
        EXPECT_EQ(entries, QStringList{"Application Error\r\n  错误: [-2147219992]: " + description +
                                       "  错误发生在: CDatabase::dbOpen"});
        EXPECT_FALSE(modMain::gLoggedIn);
        EXPECT_TRUE(modMain::gUserName.isEmpty());
        EXPECT_EQ(modMain::gDatabase(), nullptr);
    }
}

#include "LoginTest.moc"
