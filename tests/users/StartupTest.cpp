// The start-up road from the single-instance check to the shown main window.
#include "Version.h"
#include "app/AppWindows.h"
#include "app/CDatabase.h"
#include "app/InstallationSettings.h"
#include "app/WindowRegistry.h"
#include "app/frmMain.h"
#include "app/frmTip.h"
#include "app/modMain.h"
#include "platform/forms/EventLog.h"
#include "platform/forms/SingleInstance.h"
#include "tests/app/BooksFiles.h"
#include "tests/support/TestSupport.h"
#include "users/UserWindows.h"
#include "users/frmLogin.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <unistd.h>

using namespace testing_support;

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Stands in for the wizard of a later folder.
class DummyWizard : public QWidget {
    Q_OBJECT
public:
    // Static, because the tests get at the window only through the registry; the count also
    // outlives the window. SetUp sets it back to 0.
    static inline int displayed = 0;
    // Q_INVOKABLE lets the method be called by name through the meta-object, without the caller
    // knowing the class. The Q_OBJECT it relies on, placed in a .cpp file, is why the .moc is
    // included at the end. The main form must exist by then, as the window adds itself to it.
    Q_INVOKABLE void Display() {
        ++displayed;
        qobject_cast<frmMain*>(modMain::gMainForm)->AddChild(this);
    }
};

// Each test process keeps its own per-user settings, so that tests running side by side never
// meet in the same settings file.
void isolateUserSettings() {
    // Static, so the first call makes the folder and it stays until the process ends; later calls
    // name the same path.
    static QTemporaryDir dir;
    // QSettings::setPath affects only objects created afterwards, so this must run before settings
    // are opened.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
}

// These globals outlive a test in the same process. Without the reset, a login or period from one
// test would still be there when the next one starts.
void resetState() {
    using namespace modMain;
    SetAccountSet({});
    gLoggedIn = false;
    for (QString* s :
         {&gDbName, &gYear, &gMonth, &gStartMonth, &gUserID, &gUserName, &gUserLevel, &gUserPassWord, &gCompany})
        s->clear();
}

void clearUserSettings() {
    // Each temporary QSettings writes its change out when it is destroyed at the end of the
    // statement. Two stores are involved, and from each only the named group is removed.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(QV_APP_TITLE)).remove("Settings");
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "quorvex").remove("Options");
}

// A program folder with its event log redirected to a file in it.
struct Installation {
    // Loads the settings and changes one value before saving, so the others stay as they were.
    // This must be done before modMain::Main() for the start to log into this folder.
    Installation() {
        InstallationSettings s = InstallationSettings::load(folder.path());
        s.eventLogFile = folder.file("events.log");
        s.save(folder.path());
    }
    // The entries, one a line.
    QStringList entries() const {
        // A log that was never written gives an empty list, which the tests read as "nothing was
        // logged". Since the text is split at line breaks, an entry that ran over two lines would
        // show up as one entry too many.
        QFile f(folder.file("events.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    TempProgramFolder folder;
};

// Runs the real modMain::Main() in the test process. A test prepares an Installation, queues an
// answer for the modal login if one is expected, calls Main() and then looks at the windows, the
// recorded messages and the log. TearDown takes everything down again, because the windows and
// globals are shared by the whole process.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first: clearUserSettings() below would otherwise remove the settings of the user
        // who runs the tests.
        isolateUserSettings();
        resetState();
        clearUserSettings();
        RegisterAppWindows();
        // Done again for each test, which also puts back the real frmLogin after a test that
        // registered another maker under that name.
        RegisterUserWindows();
        DummyWizard::displayed = 0;
        WindowRegistry::Register("frmWizard", []() -> QWidget* { return new DummyWizard; });
    }
    void TearDown() override {
        // No test has to leave a main window behind; deleting a null pointer does nothing. The
        // same holds for the windows looked up by name below.
        delete modMain::gMainForm;
        for (const char* name : {"frmSplash", "frmTip", "frmLogin"})
            delete WindowRegistry::Existing(name);
        // Override cursors form a stack, so a failed start may leave several; they are taken off
        // until none is left.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        // The log lay in the folder of the test's Installation, a local that is already gone when
        // TearDown runs.
        forms::setEventLogFile(QString());
        // Cleared after the windows are deleted, so that whatever they store on the way out is
        // removed as well.
        clearUserSettings();
        resetState();
    }

    // Answers the login of the start with a user and his password (or Cancel with no user).
    static void answerLogin(const QString& name, const QString& password = QString()) {
        // Must be queued before the call that opens the login, since a modal window does not
        // return until it is answered. Name and password are captured by value because the handler
        // runs after this function has returned.
        whenModal([name, password](QWidget* w) {
            auto* login = qobject_cast<frmLogin*>(w);
            ASSERT_TRUE(login);
            if (name.isEmpty()) {
                // The index picks the button: 1 cancels, 0 logs in.
                login->cmdLogin_Click(1);
                return;
            }
            // The list is dropped down first, as a user would do it, and the name is then looked
            // up among its entries.
            login->cboPerson_DropDown();
            const int index = login->cboPerson()->findText(name);
            login->cboPerson_Click(index);
            typeText(login->txtPassWord(), password);
            login->cmdLogin_Click(0);
            // Still visible means that the login was not accepted. Cancelling closes it, so that a
            // wrong answer fails the test instead of leaving it waiting in the modal window.
            if (login->isVisible())
                login->cmdLogin_Click(1);
        });
    }
    frmMain* mainForm() const { return qobject_cast<frmMain*>(modMain::gMainForm); }
    // Keeps the order of the menu bar, so a comparison checks the order of the menus as well as
    // their presence.
    QStringList visibleMenus() const {
        QStringList out;
        for (QAction* a : mainForm()->menuBar()->actions())
            if (a->isVisible())
                out << a->text();
        return out;
    }
    // Takes exactly four values, in the order left, top, width, height; placement() returns them
    // in the same order.
    void setPlacement(const QStringList& values) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(QV_APP_TITLE));
        const char* keys[] = {"MainLeft", "MainTop", "MainWidth", "MainHeight"};
        for (int i = 0; i < 4; ++i)
            settings.setValue(QStringLiteral("Settings/") + keys[i], values[i]);
    }
    QStringList placement() const {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral(QV_APP_TITLE));
        QStringList out;
        for (const char* key : {"MainLeft", "MainTop", "MainWidth", "MainHeight"})
            out << settings.value(QStringLiteral("Settings/") + key).toString();
        return out;
    }

    MessageRecorder messages;
};

}  // namespace

TEST_F(StartupTest, AccountSetNotEnabledStartsWithReducedMenusAndTheWizard) {
    Installation install;
    answerLogin("许慧敏");
    modMain::Main();

    frmMain* main = mainForm();
    ASSERT_TRUE(main);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(main->isMaximized());
    EXPECT_EQ(modMain::gDbName, install.folder.dbPath());
    // The menus for accounts, tools and maintenance are missing until the account set is enabled;
    // the next test shows all seven.
    EXPECT_EQ(visibleMenus(), QStringList({"文件(&F)", "编辑(&E)", "视图(&V)", "帮助(&H)"}));
    EXPECT_EQ(DummyWizard::displayed, 1);
    EXPECT_EQ(main->ActiveChild(), WindowRegistry::Existing("frmWizard"));
    EXPECT_EQ(main->PanelText("month"), "");
    EXPECT_EQ(main->PanelText("user"), "许慧敏");
    // Carries out the deletions that Qt has put off. Until then a closed window that is waiting to
    // be deleted would still be found in the registry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WindowRegistry::Existing("frmSplash"), nullptr);  // closed by the login
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // With no setting stored the tip of the day appears.
    ASSERT_TRUE(WindowRegistry::Existing("frmTip"));
    EXPECT_TRUE(WindowRegistry::Existing("frmTip")->isVisible());
    EXPECT_TRUE(messages.messages.isEmpty());

    // Exactly the two information entries.
    const QStringList entries = install.entries();
    // An assertion, because the lines below index into the list.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].endsWith("     Quorvex2000 Application Started"));
    EXPECT_TRUE(entries[1].endsWith("     User : 许慧敏 has logged in"));

    // A later change of operator writes none.
    answerLogin("邓立新");
    // The same login window opened from the menu: the operator changes, but the log keeps its two
    // entries.
    main->findChild<QAction*>("mnuFileLogin")->trigger();
    EXPECT_EQ(modMain::gUserName, "邓立新");
    EXPECT_EQ(install.entries().size(), 2);
}

TEST_F(StartupTest, EnabledAccountSetShowsPeriodAndAllMenus) {
    Installation install;
    modMain::NewDatabase().setDbName(install.folder.dbPath());
    // The year and month are stored with a blank on purpose; the panel must still show them
    // trimmed, as "2000年5期".
    modMain::gDatabase()->db().execute("update Status set Year = ' 2000', Month = '5 ', StartMonth = '1', IniInfo = 1");
    // Lets go of the test's own connection, so that Main() starts with none open.
    modMain::ReleaseDatabase();
    // Turns the tip off; with nothing stored it would appear.
    frmTip::SetStartupSetting("0");

    answerLogin("何文涛");
    modMain::Main();

    frmMain* main = mainForm();
    ASSERT_TRUE(main);
    EXPECT_EQ(visibleMenus(),
              QStringList({"文件(&F)", "帐务(&P)", "工具(&T)", "维护(&W)", "编辑(&E)", "视图(&V)", "帮助(&H)"}));
    EXPECT_EQ(main->PanelText("month"), "2000年5期");
    EXPECT_EQ(main->PanelText("user"), "何文涛");
    EXPECT_EQ(DummyWizard::displayed, 0);
    EXPECT_EQ(WindowRegistry::Existing("frmTip"), nullptr);
}

TEST_F(StartupTest, CancelledLoginEndsTheProgramWithThePlacementUnchanged) {
    Installation install;
    // Unusual numbers, all different, so that a placement written back from a real window or in
    // the wrong order would be noticed.
    const QStringList odd = {"1001", "1013", "7007", "5003"};
    setPlacement(odd);
    // An empty name stands for Cancel.
    answerLogin(QString());
    // The end of the program arrives here as an exception, so the test can go on and look at what
    // is left.
    EXPECT_THROW(modMain::Main(), ProgramEnded);
    EXPECT_FALSE(modMain::gLoggedIn);
    EXPECT_EQ(placement(), odd);
    // The main form has been created by this time but is not shown before a login succeeds.
    EXPECT_FALSE(mainForm()->isVisible());
    EXPECT_EQ(install.entries().size(), 1);  // started, never logged in
}

TEST_F(StartupTest, SecondInstanceIsRefusedAndCreatesNothing) {
    Installation install;
    // The test holds the lock for the same books itself and so plays the part of the first
    // program.
    forms::SingleInstance running(install.folder.dbPath());
    ASSERT_TRUE(running.tryAcquire());

    modMain::Main();
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_EQ(messages.messages[0].text, QStringLiteral(QV_APP_TITLE) + "已经运行或未正常退出。");
    EXPECT_EQ(messages.messages[0].icon, forms::Icon::Critical);
    EXPECT_EQ(modMain::gMainForm, nullptr);
    EXPECT_EQ(WindowRegistry::Existing("frmSplash"), nullptr);
    // The refusal comes before the start is logged, so the running program's log gets no entry
    // from the second one.
    EXPECT_TRUE(install.entries().isEmpty());
    // The refused start must not release a lock that it does not own.
    EXPECT_TRUE(running.isHeld());
}

TEST_F(StartupTest, OneProgramPerBooksWhicheverFolderLeadsToThemAndNoFileBesideThemCounts) {
    Installation first;
    // The lock file of an earlier version: nothing uses it now.
    const QString oldLockFile = first.folder.file(".quorvex.lock");
    // Opening for writing creates the empty file; the temporary closes it at once.
    ASSERT_TRUE(QFile(oldLockFile).open(QIODevice::WriteOnly));
    answerLogin("许慧敏");
    modMain::Main();
    ASSERT_TRUE(mainForm() && mainForm()->isVisible());
    // Kept for comparison: a refused start must leave this very window in place, not replace it.
    QWidget* const running = modMain::gMainForm;
    ASSERT_TRUE(QFile::remove(oldLockFile));

    const QString books = first.folder.dbPath();
    const struct {
        const char* name;
        std::function<bool(const QString& link)> link;  // nothing: the first program's own folder
    } ways[] = {
        {"the same folder, the old lock file removed", nullptr},
        {"another folder, its books a symbolic link", [&](const QString& link) { return QFile::link(books, link); }},
        {"another folder, its books a hard link", [&](const QString& link) {
             // The leading :: is needed because the parameter named link hides the POSIX function,
             // which returns 0 on success. A hard link has no path leading back to the first file,
             // so comparing resolved paths would not reveal that the books are the same.
             return ::link(QFile::encodeName(books).constData(), QFile::encodeName(link).constData()) == 0;
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        messages.messages.clear();
        // Holds the second folder until the end of the round, so that it is still there while
        // Main() runs.
        std::optional<Installation> other;
        if (way.link) {
            other.emplace();
            // The new folder comes with books of its own. They must go first, since a link cannot
            // be made under a name that is taken.
            ASSERT_TRUE(QFile::remove(other->folder.dbPath()));
            ASSERT_TRUE(way.link(other->folder.dbPath()));
        } else {
            modMain::SetProgramFolder(first.folder.path());
        }
        modMain::Main();
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(QV_APP_TITLE) + "已经运行或未正常退出。"});
        EXPECT_EQ(modMain::gMainForm, running);
    }
}

TEST_F(StartupTest, BooksThatCannotBeLockedAreRefusedInChineseBeforeAnythingIsCreated) {
    const struct {
        const char* name;
        // Gets the path of fresh books and puts something there that cannot be locked.
        std::function<void(const QString& books)> spoil;
        const char* text;  // after the books' path
    } cases[] = {
        {"missing", [](const QString& books) { QFile::remove(books); },
         " 不存在（如果它是符号链接，则是它所指向的文件不存在）！"},
        {"a folder", [](const QString& books) {
             QFile::remove(books);
             QDir().mkdir(books);
         },
         " 是一个文件夹，不是帐套数据文件！"},
        {"a symbolic link to itself", [](const QString& books) {
             QFile::remove(books);
             // The link names its own path as its target, so following it never reaches a file.
             QFile::link(books, books);
         },
         " 的符号链接层数过多或互相循环，找不到真正的帐套文件！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.messages.clear();
        Installation install;
        c.spoil(install.folder.dbPath());
        modMain::Main();
        ASSERT_EQ(messages.messages.size(), 1);
        // The message is built from three parts: a fixed beginning, the full path and the reason.
        // A change to the wording must be made here too.
        EXPECT_EQ(messages.messages[0].text, "帐套文件 " + install.folder.dbPath() + c.text);
        EXPECT_EQ(messages.messages[0].icon, forms::Icon::Critical);
        EXPECT_EQ(modMain::gMainForm, nullptr);
        EXPECT_EQ(WindowRegistry::Existing("frmSplash"), nullptr);
        EXPECT_TRUE(install.entries().isEmpty());
    }
}

TEST_F(StartupTest, AProgramFolderThatCannotBeWrittenIsSaidSoAndNotTakenForARunningProgram) {
    Installation install;
    // Declared after the installation and therefore destroyed before it.
    UnwritableFolder readOnly(install.folder.path());
    if (!readOnly.held())
        GTEST_SKIP() << "no folder can be made unwritable here";
    // The lock needs nothing in the folder; the books' journal does.
    EXPECT_THROW(modMain::Main(), ProgramEnded);
    // Comparing the whole list also shows that no message about a program already running came up.
    EXPECT_EQ(messages.texts(), QStringList{"Error in application:打开数据库出错。帐套文件所在的文件夹 " +
                                            install.folder.path() + " 不能写入，请检查该文件夹的权限！"});
    EXPECT_FALSE(modMain::gLoggedIn);
}

TEST_F(StartupTest, TipSettingDecidesTheTipAndABadValueIsAnErrorAfterTheWindowIsShown) {
    const struct {
        const char* value;
        // The stored text is read as a number after trimming: " 1 " shows the tip like "1", while
        // "2" is a valid number but shows none.
        bool tip;
    } cases[] = {{"1", true}, {"0", false}, {"2", false}, {" 1 ", true}};
    for (const auto& c : cases) {
        Installation install;
        frmTip::SetStartupSetting(c.value);
        answerLogin("许慧敏");
        modMain::Main();
        EXPECT_EQ(WindowRegistry::Existing("frmTip") != nullptr, c.tip) << c.value;
        // The next round calls Main() again and must not find this window.
        delete modMain::gMainForm;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed splash
    }
    EXPECT_TRUE(messages.messages.isEmpty());

    Installation install;
    // Not a number, so reading it raises error 13, a type mismatch. The tip comes after the main
    // window is shown, and an error at that point is reported without ending the program.
    frmTip::SetStartupSetting("yes");
    answerLogin("许慧敏");
    modMain::Main();  // the program keeps running with its main window
    EXPECT_EQ(messages.texts(), QStringList{"This application has generated an error: 类型不匹配。"});
    EXPECT_EQ(messages.messages[0].icon, forms::Icon::None);
    ASSERT_TRUE(mainForm());
    EXPECT_TRUE(mainForm()->isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const QStringList entries = install.entries();
    // Start, login and error: the login had already succeeded when the setting was read.
    ASSERT_EQ(entries.size(), 3);
    // The doubled backslashes stand for real backslash characters in the log: a line break in the
    // text is written as \r\n in letters, which keeps the entry on one line.
    EXPECT_EQ(entries[2], "Application Error\\r\\n  错误: [13]: 类型不匹配。  错误发生在: modMain::Main");
}

TEST_F(StartupTest, ErrorBeforeTheMainWindowIsShownEndsTheProgram) {
    Installation install;
    // A maker that returns no window makes the start fail at the login, before the main window is
    // shown. Such an error ends the program with code 1, unlike the bad tip setting above.
    WindowRegistry::Register("frmLogin", []() -> QWidget* { return nullptr; });
    try {
        modMain::Main();
        FAIL() << "the program went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.code, 1);
    }
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.last().startsWith("This application has generated an error: "));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WindowRegistry::Existing("frmSplash"), nullptr);
    const QStringList entries = install.entries();
    // Start and error, with no login between them.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[1].startsWith("Application Error\\r\\n  错误: ["));
}

TEST_F(StartupTest, AnyFailureOnTheWayIsLoggedAndShownLikeOurOwn) {
    struct Case {
        const char* what;
        // Throws in place of making the window. The lambdas need their written return type: with
        // nothing but a throw in them it would be deduced as void and would not fit here.
        std::function<QWidget*()> loginWindow;
        // The user sees a general text, and only the log keeps the exception's own words and type.
        // Lack of memory has its own message; a thrown int has neither words nor a type to log, so
        // the entry says that the error is unknown and its source stays empty.
        const char* shown;
        const char* logged;  // after "Application Error\r\n  错误: ["
    };
    const Case cases[] = {
        {"std::runtime_error", []() -> QWidget* { throw std::runtime_error("disk gone"); }, "程序内部出错，原因已记入事件日志。",
         "0]: disk gone  错误发生在: std::runtime_error"},
        {"std::bad_alloc", []() -> QWidget* { throw std::bad_alloc(); }, "内存不足。",
         "0]: std::bad_alloc  错误发生在: std::bad_alloc"},
        {"anything else", []() -> QWidget* { throw 42; }, "程序内部出错，原因已记入事件日志。", "0]: 未知错误  错误发生在: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Installation install;
        messages.messages.clear();
        // Replaces the maker of the round before; the next SetUp registers the real one again.
        WindowRegistry::Register("frmLogin", c.loginWindow);
        try {
            modMain::Main();
            ADD_FAILURE() << "the program went on";
        } catch (const ProgramEnded& ended) {
            EXPECT_EQ(ended.code, 1);
        }
        EXPECT_EQ(messages.texts(), QStringList{QString("This application has generated an error: ") + c.shown});
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        const QStringList entries = install.entries();
        ASSERT_EQ(entries.size(), 2);
        EXPECT_EQ(entries[1], QString("Application Error\\r\\n  错误: [") + c.logged);
        delete modMain::gMainForm;
        // Clears the closed splash too, before the next round starts a program of its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(StartupTest, ANameWithALineBreakStaysOnTheOneLineOfItsEntry) {
    Installation install;
    modMain::NewDatabase().setDbName(install.folder.dbPath());
    // Written with SQL because CPerson::setPersonName drops control characters, so the break could
    // not get in that way.
    modMain::gDatabase()->db().execute("update User set PersonName = ? where PersonName = ?",
                                       {QStringLiteral("许慧敏\nApplication Error\\x"), QStringLiteral("许慧敏")});
    modMain::ReleaseDatabase();
    // The login list must offer the name as it is stored, or findText would not find it.
    answerLogin(QStringLiteral("许慧敏\nApplication Error\\x"));
    modMain::Main();
    ASSERT_TRUE(mainForm() && mainForm()->isVisible());
    const QStringList entries = install.entries();
    ASSERT_EQ(entries.size(), 2);
    // The break is logged as \n in letters and the name's own backslash is doubled. Without the
    // doubling, a name holding a backslash and an n would look the same as one with a real line
    // break.
    EXPECT_TRUE(entries[1].endsWith("     User : 许慧敏\\nApplication Error\\\\x has logged in")) << entries[1].toStdString();
}

TEST_F(StartupTest, BooksThatCannotBeOpenedEndTheProgramAfterTheLoginSaysSo) {
    Installation install;
    {
        // The block closes the file, so the text is on disk before Main() opens it.
        QFile books(install.folder.dbPath());
        ASSERT_TRUE(books.open(QIODevice::WriteOnly | QIODevice::Truncate));
        books.write("not a database at all");
    }
    EXPECT_THROW(modMain::Main(), ProgramEnded);
    ASSERT_EQ(messages.messages.size(), 1);
    EXPECT_TRUE(messages.last().startsWith("Error in application:"));
    EXPECT_FALSE(mainForm()->isVisible());
}

TEST_F(StartupTest, BooksOfAnotherShapeEndTheProgramNamingTheFileAndTheFault) {
    struct Case {
        // SQL run on fresh books before the start; the fault beside it is the end of the message
        // expected for it.
        const char* change;
        const char* fault;
    };
    const Case cases[] = {
        {"alter table kmmx drop column M05_Jflj", "数据表 kmmx 缺少列 M05_Jflj"},
        {"create trigger wipe_opening after update on kmmx begin update kmmx set M00_Jfye = 0; end",
         "多出触发器 wipe_opening"},
        {"delete from Status", "数据表 Status 没有记录"},
        {"update Status set Year = '2024', Month = '-1', StartMonth = '1', IniInfo = 1",
         "帐套已启用，但当前期间 Month 为 “-1”，不在 1 至 12 之间"},
        // Read past by the program's trimming once, never by SQL's: the login refuses them too.
        {"update Status set Year = '2024', Month = '　3', StartMonth = '1', IniInfo = 1",
         "帐套已启用，但当前期间 Month 为 “　3”，其中有程序不写的空白字符 U+3000"},
        {"update Status set Year = '9999', Month = '12', StartMonth = '1', IniInfo = 1",
         "帐套已启用，但会计年度 Year 为 “9999”，不在 1980 至 2100 之间"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Installation install;
        messages.messages.clear();
        // An assertion, because with unchanged books Main() would go on to a login that nobody
        // answers here.
        ASSERT_TRUE(changeFile(install.folder.dbPath(), c.change));

        EXPECT_THROW(modMain::Main(), ProgramEnded);
        ASSERT_EQ(messages.messages.size(), 1);
        EXPECT_EQ(messages.last(), "帐套文件 " + install.folder.dbPath() + " 不能使用：" + QString::fromUtf8(c.fault));
        EXPECT_EQ(messages.messages[0].icon, forms::Icon::Critical);
        EXPECT_FALSE(modMain::gLoggedIn);
        EXPECT_FALSE(mainForm()->isVisible());
        // Refused books must not stay open: the connection has to be gone once the program has
        // ended.
        EXPECT_EQ(modMain::gDatabase(), nullptr);
        const QStringList entries = install.entries();
        ASSERT_EQ(entries.size(), 2);
        // Only the beginning is compared, since the path of the temporary folder follows.
        EXPECT_TRUE(entries[1].startsWith("Application Error\\r\\n  错误: [-2147219991]: 帐套文件 ")) << entries[1].toStdString();
        delete modMain::gMainForm;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

#include "StartupTest.moc"
