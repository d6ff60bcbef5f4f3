// Restoring the books from a backup: only a ledger database of this program is taken, whatever
// holds the books open is closed first, and a new login follows.
#include "app/BackupRestore.h"
#include "app/CDatabase.h"
#include "app/Cinformation.h"
#include "app/InstallationSettings.h"
#include "app/WindowRegistry.h"
#include "app/frmBackUp.h"
#include "app/frmMain.h"
#include "app/frmRestore.h"
#include "app/modMain.h"
#include "platform/engine/Engine.h"
#include "platform/forms/SingleInstance.h"
#include "tests/app/BooksFiles.h"
#include "tests/app/PlantedSchema.h"
#include "tests/support/TestSupport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

using namespace testing_support;

namespace {

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A copy of `books` at `path`, changed by `sql` as another program might have left it.
void copyChanged(const QString& books, const QString& path, const char* sql) {
    ASSERT_TRUE(QFile::copy(books, path));
    EXPECT_TRUE(changeFile(path, sql)) << sql;
}

// The login the restore asks for; each test says how it is answered.
std::function<QWidget*()> loginFactory;

class StubbornWindow : public QWidget {
public:
    bool refuse = false;

protected:
    void closeEvent(QCloseEvent* e) override {
        if (refuse)
            e->ignore();
        else
            e->accept();
    }
};

class RestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowRegistry::Register("frmLogin", [] { return loginFactory ? loginFactory() : nullptr; });
        password = InstallationSettings::load(folder.path()).databasePassword;
        original = company();
    }
    void TearDown() override {
        loginFactory = nullptr;
        modMain::SetAccountSet({});
        modMain::gYear.clear();
        modMain::gMonth.clear();
    }

    QString backupFile() const { return QDir(backup.path()).filePath("samples.mdb"); }
    QString company() {
        modMain::NewDatabase().setDbName(modMain::gDbName);
        QString value;
        {
            Cinformation info(modMain::SharedDb());
            value = info.Company();
        }
        modMain::ReleaseDatabase();
        return value;
    }
    void changeStatus(const std::function<void(Cinformation&)>& change) {
        modMain::NewDatabase().setDbName(modMain::gDbName);
        {
            Cinformation info(modMain::SharedDb());
            change(info);
            info.Save();
        }
        modMain::ReleaseDatabase();
    }
    void setCompany(const QString& value) {
        changeStatus([&](Cinformation& info) { info.setCompany(value); });
    }
    // A login that succeeds (or is cancelled) as soon as it shows; one that succeeds reads the
    // state of the books as the real one does.
    void answerLogin(bool succeed) {
        loginFactory = [succeed]() -> QWidget* {
            auto* login = new QDialog;
            login->setAttribute(Qt::WA_DeleteOnClose);
            whenModal([succeed](QWidget* w) {
                modMain::gLoggedIn = succeed;
                if (succeed) {
                    modMain::NewDatabase().setDbName(modMain::gDbName);
                    modMain::SetAccountSet(ReadAccountSet(modMain::SharedDb()).set);
                    modMain::ReleaseDatabase();
                }
                static_cast<QDialog*>(w)->done(succeed ? QDialog::Accepted : QDialog::Rejected);
            });
            return login;
        };
    }
    void restoreFrom(const QString& typed) {
        frmRestore w;
        w.txtPath()->setText(typed);
        w.startButton()->click();
    }

    TempProgramFolder folder;
    QTemporaryDir backup;
    MessageRecorder recorder;
    QString password;
    QString original;
};

}  // namespace

TEST_F(RestoreTest, BackupThenRestoreBringsTheBooksBack) {
    {
        frmBackUp w;
        w.txtPath()->setText(backup.path());
        w.startButton()->click();
    }
    setCompany(QStringLiteral("Changed After Backup"));
    ASSERT_NE(company(), original);

    // A ledger window, the journal and the wizard are open beside the books' connection; only
    // the ledger window holds the books open.
    QMdiArea area;
    auto* ledger = new StubbornWindow;
    auto* journal = new QWidget;
    auto* wizard = new QWidget;
    area.addSubWindow(ledger);
    area.addSubWindow(journal);
    area.addSubWindow(wizard);
    WindowRegistry::Adopt("frmAll", ledger);
    WindowRegistry::Adopt("frmView", journal);
    WindowRegistry::Adopt("frmWizard", wizard);
    area.show();
    QPointer<QWidget> ledgerAlive(ledger);
    modMain::NewDatabase().setDbName(modMain::gDbName);

    answerLogin(true);
    recorder.messages.clear();
    restoreFrom(backup.path() + "/");  // a trailing separator is not doubled

    EXPECT_EQ(recorder.texts(), (QStringList{QStringLiteral("文件已存在，是否替换？"),
                                             QStringLiteral("恢复完成，请核对有关份数据！")}));
    EXPECT_EQ(modMain::gDatabase(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ledgerAlive.isNull());
    EXPECT_TRUE(journal->isVisible());
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_TRUE(modMain::gLoggedIn);
    EXPECT_EQ(bytes(folder.dbPath()), bytes(backupFile()));
    EXPECT_EQ(company(), original);
}

TEST_F(RestoreTest, ForeignOrDamagedFilesAreRefused) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
    };
    const QString books = folder.dbPath();
    const QString pass = password;
    const Case cases[] = {
        {"text file", [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write("not a database at all");
         }},
        {"other password", [](const QString& p) { engine::createDatabase(p, "another password").close(); }},
        {"no tables", [pass](const QString& p) { engine::createDatabase(p, pass).close(); }},
        {"one table missing", [books, pass](const QString& p) {
             QFile::copy(books, p);
             auto db = engine::DBEngine::defaultWorkspace().openDatabase(p, true, false, ";PWD=" + pass);
             db.execute("DROP TABLE mxzcx");
             db.close();
         }},
        {"cut short", [books](const QString& p) {
             QFile::copy(books, p);
             QFile f(p);
             f.resize(f.size() / 3);
         }},
        {"empty", [](const QString& p) { QFile(p).open(QIODevice::WriteOnly); }},
        // Damage that only reading the rows finds: the list of tables is intact.
        {"chart of accounts damaged", [books](const QString& p) {
             QFile::copy(books, p);
             damageRootPageOf(p, "kmmx");
         }},
        {"users damaged", [books](const QString& p) {
             QFile::copy(books, p);
             damageRootPageOf(p, "User");
         }},
        // Books the program could not work with.
        {"a period column missing", [books](const QString& p) { copyChanged(books, p, "alter table kmmx drop column M05_Jflj"); }},
        {"no status row", [books](const QString& p) { copyChanged(books, p, "delete from Status"); }},
        {"enabled in period 13", [books](const QString& p) {
             copyChanged(books, p, "update Status set Year = '2024', Month = '13', StartMonth = '1', IniInfo = 1");
         }},
        {"money as text", [books](const QString& p) {
             copyChanged(books, p, "update kmmx set M01_Dfye = 'abc' where km_id = '101'");
         }},
    };
    const QByteArray before = bytes(books);
    for (const Case& c : cases) {
        QFile::remove(backupFile());
        c.make(backupFile());
        ASSERT_TRUE(QFile::exists(backupFile())) << c.name;
        const QByteArray made = bytes(backupFile());
        EXPECT_FALSE(BackupRestore::IsLedgerFile(backupFile(), password)) << c.name;

        // A holder of the books keeps its connection.
        modMain::NewDatabase().setDbName(modMain::gDbName);
        answerLogin(true);
        recorder.messages.clear();
        restoreFrom(backup.path());
        EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("所选文件不是有效的帐套数据文件！")}) << c.name;
        EXPECT_NE(modMain::gDatabase(), nullptr) << c.name;
        modMain::ReleaseDatabase();
        EXPECT_EQ(bytes(books), before) << c.name;
        // A check never changes what it checks, nor leaves anything beside it.
        EXPECT_EQ(bytes(backupFile()), made) << c.name;
        EXPECT_EQ(QDir(backup.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"samples.mdb"}) << c.name;
    }
    QFile::remove(backupFile());
    QFile::copy(books, backupFile());
    EXPECT_TRUE(BackupRestore::IsLedgerFile(backupFile(), password));
}

// A backup edited with the sqlite3 tool would let the program's own operations damage the books.
TEST_F(RestoreTest, ABackupEditedOutsideTheProgramIsRefusedBeforeAnythingIsReplaced) {
    const QByteArray before = bytes(folder.dbPath());
    for (const PlantedSchema& c : plantedSchemas()) {
        SCOPED_TRACE(c.name);
        QFile::remove(backupFile());
        ASSERT_TRUE(QFile::copy(folder.dbPath(), backupFile()));
        ASSERT_TRUE(c.plant(backupFile()));
        const QByteArray made = bytes(backupFile());
        EXPECT_FALSE(BackupRestore::IsLedgerFile(backupFile(), password));

        modMain::NewDatabase().setDbName(modMain::gDbName);
        answerLogin(true);
        recorder.messages.clear();
        restoreFrom(backup.path());
        EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("所选文件不是有效的帐套数据文件！")});
        EXPECT_NE(modMain::gDatabase(), nullptr);
        modMain::ReleaseDatabase();
        EXPECT_EQ(bytes(folder.dbPath()), before);
        EXPECT_EQ(bytes(backupFile()), made);
    }
}

TEST_F(RestoreTest, DecliningOrARefusingWindowLeavesEverythingAsItWas) {
    QFile::copy(folder.dbPath(), backupFile());
    setCompany(QStringLiteral("Kept Unit"));
    const QByteArray before = bytes(folder.dbPath());

    QMdiArea area;
    auto* ledger = new StubbornWindow;
    area.addSubWindow(ledger);
    WindowRegistry::Adopt("frmPart", ledger);
    area.show();
    QPointer<QWidget> ledgerAlive(ledger);
    answerLogin(true);

    recorder.answers = {forms::Answer::No};
    restoreFrom(backup.path());
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("文件已存在，是否替换？")});
    EXPECT_TRUE(ledger->isVisible());

    // A window that will not close (it asks its own question, say) stops the restore.
    ledger->refuse = true;
    recorder.messages.clear();
    restoreFrom(backup.path());
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("文件已存在，是否替换？")});
    EXPECT_FALSE(ledgerAlive.isNull());
    EXPECT_EQ(bytes(folder.dbPath()), before);
    ledger->refuse = false;
}

TEST_F(RestoreTest, CancellingTheLoginAfterwardsEndsTheProgram) {
    QFile::copy(folder.dbPath(), backupFile());
    answerLogin(false);
    frmRestore w;
    w.txtPath()->setText(backup.path());
    EXPECT_THROW(w.Start(), ProgramEnded);
    EXPECT_EQ(recorder.texts().value(1), QStringLiteral("恢复完成，请核对有关份数据！"));
}

TEST_F(RestoreTest, MissingBackupIsReported) {
    const QByteArray before = bytes(folder.dbPath());
    restoreFrom(backup.path());
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.messages[0].text.startsWith("Error in application:"));
    EXPECT_EQ(bytes(folder.dbPath()), before);
}

TEST_F(RestoreTest, ABackupThatCannotBeWrittenIsTakenAndLeftUntouched) {
    QFile::copy(folder.dbPath(), backupFile());
    setCompany(QStringLiteral("Changed After Backup"));
    const QByteArray saved = bytes(backupFile());
    // Read-only media, or a folder of another user: neither the file nor its folder takes writing.
    QFile::setPermissions(backupFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const auto folderPermissions = QFile::permissions(backup.path());
    QFile::setPermissions(backup.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::ExeOther);
    const QDateTime modified = QFileInfo(backupFile()).lastModified();
    answerLogin(true);
    {
        FilePermissionsObeyed obeyed;
        EXPECT_TRUE(obeyed.obeyed());
        restoreFrom(backup.path());
    }
    QFile::setPermissions(backup.path(), folderPermissions);

    EXPECT_EQ(recorder.texts(), (QStringList{QStringLiteral("文件已存在，是否替换？"),
                                             QStringLiteral("恢复完成，请核对有关份数据！")}));
    EXPECT_EQ(bytes(folder.dbPath()), saved);
    EXPECT_TRUE(QFile::permissions(folder.dbPath()) & QFile::WriteOwner);  // the books stay the books
    EXPECT_EQ(company(), original);
    EXPECT_EQ(bytes(backupFile()), saved);
    EXPECT_EQ(QFileInfo(backupFile()).lastModified(), modified);
    EXPECT_EQ(QDir(backup.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"samples.mdb"});
}

TEST_F(RestoreTest, TheMainWindowShowsThePeriodAndMenusOfTheRestoredBooks) {
    frmMain main;
    modMain::gMainForm = &main;
    // Books still being set up go on in the wizard, as at a start; enabled ones close it.
    std::unique_ptr<QWidget> wizard;
    WindowRegistry::Register("frmWizard", [&wizard] {
        wizard = std::make_unique<QWidget>();
        return wizard.get();
    });
    const auto accountMenusShown = [&main] {
        for (QAction* a : main.menuBar()->actions())
            if (a->text() == QStringLiteral("帐务(&P)"))
                return a->isVisible();
        return false;
    };

    // Books in use: enabled, in period 5 of 2000. A backup of a set not yet enabled lies beside.
    QTemporaryDir notEnabled, enabled;
    QFile::copy(folder.dbPath(), QDir(notEnabled.path()).filePath("samples.mdb"));
    changeStatus([](Cinformation& info) {
        info.setIniInfo(true);
        info.setYear("2000");
        info.setMonth("5");
        info.setStartMonth("1");
    });
    QFile::copy(folder.dbPath(), QDir(enabled.path()).filePath("samples.mdb"));
    modMain::SetAccountSet({2000, 5, 1, true, QString()});
    main.SetPanelText("month", "2000年5期");
    answerLogin(true);

    restoreFrom(notEnabled.path());
    ASSERT_EQ(recorder.last(), QStringLiteral("恢复完成，请核对有关份数据！"));
    EXPECT_FALSE(modMain::gIniInfo);
    EXPECT_EQ(main.PanelText("month"), "");
    EXPECT_FALSE(accountMenusShown());
    ASSERT_TRUE(wizard);
    EXPECT_TRUE(wizard->isVisible());

    restoreFrom(enabled.path());
    ASSERT_EQ(recorder.last(), QStringLiteral("恢复完成，请核对有关份数据！"));
    EXPECT_EQ(main.PanelText("month"), "2000年5期");
    EXPECT_TRUE(accountMenusShown());
    EXPECT_FALSE(wizard->isVisible());
    WindowRegistry::Register("frmWizard", []() -> QWidget* { return nullptr; });
}

TEST_F(RestoreTest, TheBooksThemselvesAreRefusedBeforeAnythingIsClosed) {
    const QString books = folder.dbPath();
    const struct {
        const char* name;
        std::function<QString()> folderOf;  // the folder chosen
    } cases[] = {
        {"the program folder", [&] { return folder.path(); }},
        {"a symbolic link to the books", [&] {
             EXPECT_TRUE(QFile::link(books, backupFile()));
             return backup.path();
         }},
        {"a hard link to the books", [&] {
             EXPECT_EQ(::link(QFile::encodeName(books).constData(), QFile::encodeName(backupFile()).constData()), 0);
             return backup.path();
         }},
    };
    const QByteArray before = bytes(books);
    const QStringList beside = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(backupFile());
        const QString chosen = c.folderOf();
        modMain::NewDatabase().setDbName(modMain::gDbName);
        answerLogin(true);
        recorder.messages.clear();
        restoreFrom(chosen);
        ASSERT_EQ(recorder.messages.size(), 1);
        EXPECT_EQ(recorder.messages[0].text, QStringLiteral("所选文件就是正在使用的帐套文件，请选择备份文件所在的文件夹！"));
        EXPECT_EQ(recorder.messages[0].icon, forms::Icon::Warning);
        EXPECT_NE(modMain::gDatabase(), nullptr);  // nothing was closed
        modMain::ReleaseDatabase();
        EXPECT_EQ(bytes(books), before);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), beside);
    }
}

TEST_F(RestoreTest, RestoredBooksAreTheOwnersToReadAndWriteWhateverTheModeOfTheOldOnes) {
    QFile::copy(folder.dbPath(), backupFile());
    QFile::setPermissions(backupFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QFile::Permissions modes[] = {
        QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther,
        QFile::ReadOwner | QFile::WriteOwner,
    };
    for (const QFile::Permissions mode : modes) {
        SCOPED_TRACE(int(mode));
        ASSERT_TRUE(QFile::setPermissions(folder.dbPath(), mode));
        answerLogin(true);
        recorder.messages.clear();
        restoreFrom(backup.path());
        ASSERT_EQ(recorder.last(), QStringLiteral("恢复完成，请核对有关份数据！"));
        // As the owner-only mode of new books.
        EXPECT_EQ(QFile::permissions(folder.dbPath()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);  // owner, group, others
    }
}

TEST_F(RestoreTest, TheProgramKeepsTheLockOfTheBooksOnTheRestoredFile) {
    QFile::copy(folder.dbPath(), backupFile());
    forms::SingleInstance running(folder.dbPath());
    ASSERT_TRUE(running.tryAcquire());
    const int replaced = ::open(QFile::encodeName(folder.dbPath()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(replaced, 0);

    answerLogin(true);
    restoreFrom(backup.path());
    ASSERT_EQ(recorder.last(), QStringLiteral("恢复完成，请核对有关份数据！"));

    EXPECT_TRUE(running.isHeld());
    forms::SingleInstance second(folder.dbPath());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_EQ(second.refusal(), forms::SingleInstance::Refusal::Running);
    EXPECT_EQ(::flock(replaced, LOCK_EX | LOCK_NB), 0) << "the lock of the replaced file is given up";
    ::close(replaced);
}

// Books reached through a link are restored where they are: the link stays, and the file every
// other path leads to is the restored one, locked by this program.
TEST_F(RestoreTest, BooksReachedThroughALinkAreRestoredWhereTheyAre) {
    QFile::copy(folder.dbPath(), backupFile());
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const QString real = shared.filePath(QStringLiteral("books.mdb"));
    ASSERT_TRUE(QFile::rename(folder.dbPath(), real));
    ASSERT_TRUE(QFile::link(real, folder.dbPath()));
    forms::SingleInstance running(folder.dbPath());
    ASSERT_TRUE(running.tryAcquire());
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &before), 0);

    answerLogin(true);
    restoreFrom(backup.path());
    ASSERT_EQ(recorder.last(), QStringLiteral("恢复完成，请核对有关份数据！"));

    EXPECT_TRUE(QFileInfo(folder.dbPath()).isSymLink());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file the link leads to was not restored";
    forms::SingleInstance other(real);
    EXPECT_FALSE(other.tryAcquire());
}
