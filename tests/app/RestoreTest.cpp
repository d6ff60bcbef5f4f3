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
#include "platform/engine/FailureInjection.h"
#include "platform/engine/Files.h"
#include "platform/forms/SingleInstance.h"
#include "tests/app/BooksFiles.h"
#include "tests/app/PlantedSchema.h"
#include "tests/platform/engine/DiskFull.h"
#include "tests/platform/forms/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QMap>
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
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <sys/resource.h>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testing_support;

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeBytes(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A copy of `books` at `path`, changed by `sql` as another program might have left it.
void copyChanged(const QString& books, const QString& path, const char* sql) {
    ASSERT_TRUE(QFile::copy(books, path));
    EXPECT_TRUE(changeFile(path, sql)) << sql;
}

// Whether the database `written` holds the pages of `source`: written page by page into books
// whose header counts their own changes, the two differ in the first hundred bytes only.
bool samePages(const QString& written, const QString& source) {
    const QByteArray a = bytes(written), b = bytes(source);
    return a.size() == b.size() && a.mid(100) == b.mid(100);
}

ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The file `source` mounted over the file `target` while it lives, in a mount namespace of this
// process's own so that no mount outlives the test; why not, when it cannot be.
class BindMount {
public:
    BindMount(const QString& source, const QString& target) : target_(QFile::encodeName(target)) {
        if (::geteuid() != 0) {
            why_ = "mounting needs root";
            return;
        }
        static const int unshared =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : errno;
        if (unshared != 0) {
            why_ = std::string("no mount namespace of its own: ") + std::strerror(unshared);
            return;
        }
        if (::mount(QFile::encodeName(source).constData(), target_.constData(), nullptr, MS_BIND, nullptr) != 0) {
            why_ = std::string("mount --bind refused: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~BindMount() {
        if (mounted_)
            ::umount2(target_.constData(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    const std::string& why() const { return why_; }

private:
    QByteArray target_;
    bool mounted_ = false;
    std::string why_;
};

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
    static constexpr qint64 kMegabyte = 1 << 20;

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
    // The restore itself, without the dialog's questions and windows.
    BackupRestore::Result restore(const QString& books, const forms::CopyProgress& progress = {}) {
        return BackupRestore::Restore(backupFile(), books, [] { return true; }, progress, password);
    }
    // A backup of several megabytes, so that its copy into the books takes many steps and more
    // pages than SQLite keeps in memory.
    void makeLargeBackup() {
        QFile::remove(backupFile());
        ASSERT_TRUE(QFile::copy(folder.dbPath(), backupFile()));
        ASSERT_TRUE(changeFile(backupFile(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                             "WHERE i < 4000) INSERT INTO zyb SELECT hex(randomblob(500)) FROM n"));
        ASSERT_GT(QFileInfo(backupFile()).size(), 4 * QFileInfo(folder.dbPath()).size());
    }
    // Books of more than kMegabyte, beside a backup of the supplied ones.
    void makeLargeBooks() {
        ASSERT_TRUE(QFile::copy(folder.dbPath(), backupFile()));
        ASSERT_TRUE(changeFile(folder.dbPath(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                                "WHERE i < 2000) INSERT INTO zyb SELECT hex(randomblob(500)) FROM n"));
        ASSERT_GT(QFileInfo(folder.dbPath()).size(), kMegabyte);
    }
    // Puts the books `sound` back and damages them by `damage`; their bytes then.
    QByteArray damagedBooks(const QByteArray& sound, void (*damage)(const QString&)) {
        EXPECT_TRUE(QFile::remove(folder.dbPath()) && writeBytes(folder.dbPath(), sound));
        damage(folder.dbPath());
        return bytes(folder.dbPath());
    }
    QStringList beside() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }
    // The copies of damaged books kept beside them.
    QStringList keptCopies() const {
        return QDir(folder.path()).entryList({QStringLiteral("samples.mdb.damaged-*")}, QDir::Files | QDir::Hidden);
    }
    QString kept(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // Restores the books, held by this program, from a backup taken before they were changed, and
    // expects `other`, a second path to them, to lead to the restored books and their lock.
    void expectRestoredThrough(const QString& other) {
        const QString books = folder.dbPath();
        ASSERT_TRUE(forms::sameFile(books, other));
        QFile::remove(backupFile());
        ASSERT_TRUE(QFile::copy(books, backupFile()));
        setCompany(QStringLiteral("Changed After Backup"));
        ASSERT_EQ(firstValue(other, "SELECT Company FROM Status"), "Changed After Backup");
        forms::SingleInstance running(books);
        ASSERT_TRUE(running.tryAcquire());

        answerLogin(true);
        recorder.messages.clear();
        restoreFrom(backup.path());
        ASSERT_EQ(recorder.last(), QStringLiteral("恢复完成，请核对有关份数据！"));

        EXPECT_TRUE(forms::sameFile(books, other));
        EXPECT_EQ(firstValue(other, "SELECT Company FROM Status"), original);
        EXPECT_TRUE(samePages(other, backupFile()));
        EXPECT_TRUE(running.isHeld());
        forms::SingleInstance second(other);
        EXPECT_FALSE(second.tryAcquire()) << "a second program starts on the other path";
        EXPECT_EQ(second.refusal(), forms::SingleInstance::Refusal::Running);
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
    EXPECT_TRUE(samePages(folder.dbPath(), backupFile()));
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
        ASSERT_EQ(recorder.texts().size(), 1) << c.name;
        EXPECT_EQ(recorder.texts().first(),
                  BackupRestore::NotALedgerText(BackupRestore::CheckLedgerFile(backupFile(), password).detail))
            << c.name;
        EXPECT_TRUE(recorder.texts().first().startsWith(QStringLiteral("所选文件不是有效的帐套数据文件！\n"))) << c.name;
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

// A backup whose values the program could never have written: refused, naming the first fault.
TEST_F(RestoreTest, ABackupHoldingValuesTheProgramNeverWritesIsRefusedNamingTheFault) {
    const char* enabled = "update Status set Year = '2024', Month = '1', StartMonth = '1', IniInfo = 1;";
    const struct {
        std::string change;
        const char* fault;
    } cases[] = {
        {std::string(enabled) + "insert into pzmx values (7, '101', '现金', ' ', 70000, 0)", "有凭证 7 的分录，却没有凭证 7"},
        {std::string(enabled) + "insert into jzpz values (1, '2024-01-05', '许慧敏', ' ', ' ', 0);"
                                "insert into pzmx values (1, '101', '现金', ' ', 1070000, 0), (1, '10201', '工商银行', ' ', 0, 1000000)",
         "凭证 1 借贷不平衡：借方合计 107.00，贷方合计 100.00"},
        {"update sqlite_sequence set seq = 9223372036854775807 where name = 'User'",
         "用户编号的计数 9223372036854775807 超出长整数的范围（0 至 2147483647）"},
    };
    const QByteArray before = bytes(folder.dbPath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        QFile::remove(backupFile());
        copyChanged(folder.dbPath(), backupFile(), c.change.c_str());
        modMain::NewDatabase().setDbName(modMain::gDbName);
        answerLogin(true);
        recorder.messages.clear();
        restoreFrom(backup.path());
        EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("所选文件不是有效的帐套数据文件！\n") + QString::fromUtf8(c.fault)});
        modMain::ReleaseDatabase();
        EXPECT_EQ(bytes(folder.dbPath()), before);
    }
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
        EXPECT_EQ(recorder.texts(),
                  QStringList{QStringLiteral("所选文件不是有效的帐套数据文件！\n") + QString::fromUtf8(c.fault)});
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
    EXPECT_TRUE(samePages(folder.dbPath(), backupFile()));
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

// Books shared by a group stay shared; the owner, who must write them, always may.
TEST_F(RestoreTest, RestoredBooksKeepTheirModeWithTheOwnersReadingAndWritingAdded) {
    QFile::copy(folder.dbPath(), backupFile());
    QFile::setPermissions(backupFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const struct {
        mode_t before, after;
    } cases[] = {
        {0600, 0600}, {0640, 0640}, {0664, 0664}, {0444, 0644}, {0400, 0600}, {0060, 0660},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::number(c.before, 8).toStdString());
        ASSERT_EQ(::chmod(QFile::encodeName(folder.dbPath()).constData(), c.before), 0);
        answerLogin(true);
        recorder.messages.clear();
        restoreFrom(backup.path());
        ASSERT_EQ(recorder.last(), QStringLiteral("恢复完成，请核对有关份数据！"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder.dbPath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
    }
    // Books made anew by the restore are the owner's alone, as new books are, whatever the
    // backup's mode.
    QTemporaryDir elsewhere;
    const QString made = QDir(elsewhere.path()).filePath("samples.mdb");
    const BackupRestore::Result result = restore(made);
    ASSERT_EQ(result.status, BackupRestore::Status::Copied) << result.error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(BackupRestore::IsLedgerFile(made, password));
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
    // The books were written where they are: the file opened before is the restored one, and
    // still locked.
    struct stat opened {};
    ASSERT_EQ(::fstat(replaced, &opened), 0);
    EXPECT_EQ(opened.st_ino, inodeOf(folder.dbPath()));
    EXPECT_NE(::flock(replaced, LOCK_EX | LOCK_NB), 0);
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
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(samePages(real, backupFile())) << "the file the link leads to was not restored";
    forms::SingleInstance other(real);
    EXPECT_FALSE(other.tryAcquire());
}

// Two program folders sharing one books file, by a link or a mount: after a restore through
// either, the other meets the restored books too, and still the lock of the running program.
TEST_F(RestoreTest, EveryLinkToTheBooksLeadsToTheRestoredBooks) {
    const QString books = folder.dbPath();
    const struct {
        const char* name;
        std::function<bool(const QString& other)> link;
    } cases[] = {
        {"a hard link", [&](const QString& other) {
             return ::link(QFile::encodeName(books).constData(), QFile::encodeName(other).constData()) == 0;
         }},
        {"a symbolic link", [&](const QString& other) { return QFile::link(books, other); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir otherFolder;
        const QString other = QDir(otherFolder.path()).filePath("samples.mdb");
        ASSERT_TRUE(c.link(other));
        expectRestoredThrough(other);
    }
}

// The books are a file mounted into the program folder from where it is kept: a rename onto them
// is refused, and a second program sees the file kept.
TEST_F(RestoreTest, BooksMountedIntoTheProgramFolderAreRestoredWhereTheyAreKept) {
    QTemporaryDir kept;
    const QString other = QDir(kept.path()).filePath("samples.mdb");
    ASSERT_TRUE(QFile::copy(folder.dbPath(), other));
    const BindMount mount(other, folder.dbPath());
    if (!mount.why().empty())
        GTEST_SKIP() << mount.why();
    expectRestoredThrough(other);
}

// SQLite changes the page size of books in a rollback journal as it writes them.
TEST_F(RestoreTest, ABackupWithAnotherPageSizeIsRestoredWhole) {
    ASSERT_EQ(firstValue(folder.dbPath(), "PRAGMA page_size"), "4096");
    for (const char* pageSize : {"1024", "8192", "65536"}) {
        SCOPED_TRACE(pageSize);
        QFile::remove(backupFile());
        ASSERT_TRUE(QFile::copy(folder.dbPath(), backupFile()));
        ASSERT_TRUE(changeFile(backupFile(), (QByteArray("PRAGMA page_size = ") + pageSize + "; VACUUM").constData()));
        ASSERT_EQ(firstValue(backupFile(), "PRAGMA page_size"), pageSize);
        setCompany(QStringLiteral("Changed After Backup"));

        const BackupRestore::Result result = restore(folder.dbPath());
        ASSERT_EQ(result.status, BackupRestore::Status::Copied) << result.error.toStdString();
        EXPECT_EQ(firstValue(folder.dbPath(), "PRAGMA page_size"), pageSize);
        EXPECT_EQ(firstValue(folder.dbPath(), "PRAGMA page_count"), firstValue(backupFile(), "PRAGMA page_count"));
        EXPECT_EQ(firstValue(folder.dbPath(), "PRAGMA quick_check"), "ok");
        EXPECT_TRUE(samePages(folder.dbPath(), backupFile()));
        EXPECT_TRUE(BackupRestore::IsLedgerFile(folder.dbPath(), password));
        EXPECT_EQ(company(), original);
    }
}

// Books that are no database at all (what a failing disk leaves) are mended by a restore as well.
TEST_F(RestoreTest, BooksThatAreNoDatabaseAreRestoredInPlace) {
    ASSERT_TRUE(QFile::copy(folder.dbPath(), backupFile()));
    const ino_t inode = inodeOf(folder.dbPath());
    const struct {
        const char* name;
        std::function<void(QFile&)> spoil;
    } cases[] = {
        {"noise", [](QFile& f) { f.write(QByteArray(8192, '\x5a')); }},
        {"cut short", [this](QFile& f) { f.write(bytes(backupFile()).left(3 * 4096)); }},
        {"empty", [](QFile&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(folder.dbPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));  // in place
            c.spoil(f);
        }
        const BackupRestore::Result result = restore(folder.dbPath());
        ASSERT_EQ(result.status, BackupRestore::Status::Copied) << result.error.toStdString();
        EXPECT_EQ(inodeOf(folder.dbPath()), inode);
        EXPECT_TRUE(samePages(folder.dbPath(), backupFile()));
        EXPECT_EQ(company(), original);
    }
}

// Writing into the books is one transaction: a failure or a cancel part-way leaves them exactly as
// they were, and nothing beside them.
TEST_F(RestoreTest, AFailureOrCancelPartWayLeavesTheBooksAsTheyWere) {
    makeLargeBackup();
    const QByteArray before = bytes(folder.dbPath());
    const QStringList files = beside();
    const auto expectBooksAsBefore = [&] {
        EXPECT_TRUE(bytes(folder.dbPath()) == before) << "the books changed";
        EXPECT_EQ(beside(), files);
    };
    // A scratch copy of the books shows how the whole restore goes.
    QTemporaryDir scratchFolder;
    const QString scratch = QDir(scratchFolder.path()).filePath("samples.mdb");
    const auto restoreScratch = [&](const forms::CopyProgress& progress = {}) {
        QFile::remove(scratch);
        EXPECT_TRUE(QFile::copy(folder.dbPath(), scratch));
        return BackupRestore::Restore(backupFile(), scratch, [] { return true; }, progress, password);
    };

    // The disk fills up while the books grow.
    {
        engine_test::DiskFull disk;
        disk.fill();
        const BackupRestore::Result result = restore(folder.dbPath());
        EXPECT_EQ(result.status, BackupRestore::Status::Failed);
        EXPECT_TRUE(result.error.contains(QStringLiteral("磁盘空间已满")) && result.error.contains(folder.dbPath()))
            << result.error.toStdString();
    }
    expectBooksAsBefore();

    // Killed part-way, after pages went into the books: their next opening rolls the copy back.
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int steps = 0;
            engine::copyDatabaseInto(backupFile(), folder.dbPath(), [&](qint64, qint64) {
                if (++steps == 4)
                    ::_exit(0);
                return true;
            });
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(QFile::exists(folder.dbPath() + "-journal"));
        EXPECT_FALSE(bytes(folder.dbPath()) == before) << "nothing was written before the end";
        EXPECT_EQ(company(), original);
    }
    expectBooksAsBefore();

    // Each step of the copy into the books fails in turn.
    {
        engine::FailurePlan plan;
        const BackupRestore::Result whole = restoreScratch();
        ASSERT_EQ(whole.status, BackupRestore::Status::Copied) << whole.error.toStdString();
        const int writes = plan.writesSeen();
        EXPECT_GE(writes, 3);
        for (int n = 1; n <= writes; ++n) {
            SCOPED_TRACE(n);
            plan.failWrite(n);
            const BackupRestore::Result result = restore(folder.dbPath());
            EXPECT_TRUE(plan.fired());
            EXPECT_EQ(result.status, BackupRestore::Status::Failed);
            expectBooksAsBefore();
        }
    }

    // Cancelled at each report of progress: until the books are whole, they stay as they were.
    QList<std::pair<qint64, qint64>> seen;
    const BackupRestore::Result whole = restoreScratch([&](qint64 done, qint64 total) {
        seen.append({done, total});
        return true;
    });
    ASSERT_EQ(whole.status, BackupRestore::Status::Copied) << whole.error.toStdString();
    EXPECT_EQ(firstValue(scratch, "PRAGMA page_count"), firstValue(backupFile(), "PRAGMA page_count"));
    EXPECT_EQ(firstValue(scratch, "PRAGMA quick_check"), "ok");
    ASSERT_GE(seen.size(), 4);
    EXPECT_EQ(seen.first().first, 0);
    EXPECT_EQ(seen.last().first, seen.last().second);
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_TRUE(seen[i].first >= seen[i - 1].first && seen[i].second == seen.first().second) << i;
    for (int cancelAt = 0; cancelAt < seen.size() - 1; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        int calls = 0;
        const BackupRestore::Result result = restore(folder.dbPath(), [&](qint64, qint64) { return calls++ < cancelAt; });
        EXPECT_EQ(result.status, BackupRestore::Status::Cancelled);
        expectBooksAsBefore();
    }
}

// Lines written while the account index was declared to take none: SQLite's quick check finds
// nothing wrong, its integrity check the lines missing from the index.
void loseIndexEntries(const QString& books) {
    const QString index = firstValue(books, "SELECT sql FROM sqlite_schema WHERE name = 'pzmx_account'");
    const auto declare = [&](QString sql) {
        sql.replace(QLatin1Char('\''), QStringLiteral("''"));
        return changeFile(books, ("PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = '" + sql +
                                  "' WHERE name = 'pzmx_account'").toUtf8().constData());
    };
    if (!index.startsWith("CREATE INDEX") || !declare(index + " WHERE 0") ||
        !changeFile(books, "insert into pzmx values (1, '101', '现金', ' ', 200000, 0), (1, '10201', '工商银行', ' ', 0, 200000)") ||
        !declare(index) || firstValue(books, "PRAGMA quick_check") != "ok")
        throw std::runtime_error("cannot spoil the index");
}

// Damaged books may still give a recovery tool the whole year back.
const struct {
    const char* name;
    void (*damage)(const QString& books);
} kDamages[] = {
    {"header overwritten", [](const QString& books) { damageHeaderOf(books); }},
    {"a page of the chart damaged", [](const QString& books) { damageRootPageOf(books, "kmmx"); }},
    {"lines missing from the account index", loseIndexEntries},
};

// Run by DamagedBooksStayLockedWhileTheyAreKept in a second process of this program: another
// program that tries to take the books for writing, and writes when it gets them.
TEST(RestoreChild, WritesIntoTheBooksNamedInTheEnvironment) {
    const QByteArray path = qgetenv("QV_RESTORE_CHILD_WRITE");
    if (path.isEmpty())
        GTEST_SKIP() << "only run as the child of another test";
    sqlite3* db = nullptr;
    const bool taken = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                       sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (taken)
        sqlite3_exec(db, "PRAGMA user_version = 7; COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::printf(taken ? "[taken]\n" : "[refused]\n");
}

// Whether another program gets the books `books` for writing now.
bool anotherProgramTakes(const QString& books) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_RESTORE_CHILD_WRITE"), books);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RestoreChild.WritesIntoTheBooksNamedInTheEnvironment")});
    EXPECT_TRUE(child.waitForFinished(30000));
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_TRUE(out.contains("[taken]") || out.contains("[refused]")) << out.toStdString();
    return out.contains("[taken]");
}

// A restore keeps their bytes beside them before writing into them, never over an earlier kept
// copy, and names the copy.
TEST_F(RestoreTest, DamagedBooksAreKeptBesideThemAndNamedAfterTheRestore) {
    ASSERT_TRUE(QFile::copy(folder.dbPath(), backupFile()));
    for (const auto& d : kDamages) {
        SCOPED_TRACE(d.name);
        setCompany(QStringLiteral("Changed After Backup"));
        d.damage(folder.dbPath());
        const QByteArray damaged = bytes(folder.dbPath());
        // Copies kept by earlier restores, some under the names this one would take first.
        const QDateTime now = QDateTime::currentDateTime();
        for (int second = 0; second < 3; ++second)
            ASSERT_TRUE(writeBytes(kept("samples.mdb.damaged-" + now.addSecs(second).toString("yyyyMMdd-HHmmss")),
                                   "an earlier copy"));
        QMap<QString, QByteArray> earlier;
        for (const QString& name : keptCopies())
            earlier.insert(name, bytes(kept(name)));
        answerLogin(true);
        recorder.messages.clear();
        restoreFrom(backup.path());

        QStringList made = keptCopies();
        for (auto e = earlier.cbegin(); e != earlier.cend(); ++e) {
            EXPECT_TRUE(bytes(kept(e.key())) == e.value()) << "an earlier copy changed: " << e.key().toStdString();
            made.removeOne(e.key());
        }
        ASSERT_EQ(made.size(), 1);
        const QString copy = kept(made.first());
        EXPECT_TRUE(bytes(copy) == damaged) << "the kept copy differs";
        ASSERT_EQ(recorder.texts(), (QStringList{QStringLiteral("文件已存在，是否替换？"),
                                                 QStringLiteral("恢复完成，请核对有关份数据！"),
                                                 BackupRestore::KeptDamagedText(copy, true)}));
        EXPECT_TRUE(recorder.last().contains(copy));
        EXPECT_EQ(recorder.messages.last().icon, forms::Icon::Information);
        EXPECT_TRUE(samePages(folder.dbPath(), backupFile()));
        EXPECT_EQ(company(), original);
    }
}

// Until a restore has finished, damaged books stay as they were, and the copy kept of them holds
// them even when the program is killed part-way; the dialog names the copy.
TEST_F(RestoreTest, ACancelFailureOrKillPartWayLeavesDamagedBooksAsTheyWere) {
    makeLargeBackup();
    const QByteArray sound = bytes(folder.dbPath());
    const QStringList files = beside();
    for (const auto& d : kDamages) {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(QFile::remove(folder.dbPath()) && writeBytes(folder.dbPath(), sound));
        d.damage(folder.dbPath());
        const QByteArray damaged = bytes(folder.dbPath());
        int keptSeen = 0;
        const auto expectKeptAndAsBefore = [&](const BackupRestore::Result& result) {
            EXPECT_TRUE(bytes(folder.dbPath()) == damaged) << "the damaged books changed";
            if (!result.kept.isEmpty()) {
                ++keptSeen;
                EXPECT_EQ(keptCopies(), QStringList{QFileInfo(result.kept).fileName()});
                EXPECT_TRUE(bytes(result.kept) == damaged) << "the kept copy differs";
                QFile::remove(result.kept);
            }
            EXPECT_EQ(beside(), files);
        };
        // A scratch copy of the damaged books shows how the whole restore goes.
        QTemporaryDir scratchFolder;
        const QString scratch = QDir(scratchFolder.path()).filePath("samples.mdb");
        const auto restoreScratch = [&](const forms::CopyProgress& progress = {}) {
            QFile::remove(scratch);
            EXPECT_TRUE(writeBytes(scratch, damaged));
            return BackupRestore::Restore(backupFile(), scratch, [] { return true; }, progress, password);
        };

        // Cancelled at each report of progress.
        QList<std::pair<qint64, qint64>> seen;
        const BackupRestore::Result whole = restoreScratch([&](qint64 done, qint64 total) {
            seen.append({done, total});
            return true;
        });
        ASSERT_EQ(whole.status, BackupRestore::Status::Copied) << whole.error.toStdString();
        EXPECT_TRUE(bytes(whole.kept) == damaged);
        ASSERT_GE(seen.size(), 4);
        for (int cancelAt = 0; cancelAt < seen.size() - 1; ++cancelAt) {
            SCOPED_TRACE(cancelAt);
            int calls = 0;
            const BackupRestore::Result result = restore(folder.dbPath(), [&](qint64, qint64) { return calls++ < cancelAt; });
            EXPECT_EQ(result.status, BackupRestore::Status::Cancelled);
            expectKeptAndAsBefore(result);
        }

        // Each step of the copy into the books fails in turn.
        {
            engine::FailurePlan plan;
            ASSERT_EQ(restoreScratch().status, BackupRestore::Status::Copied);
            const int writes = plan.writesSeen();
            EXPECT_GE(writes, 3);
            for (int n = 1; n <= writes; ++n) {
                SCOPED_TRACE(n);
                plan.failWrite(n);
                const BackupRestore::Result result = restore(folder.dbPath());
                EXPECT_TRUE(plan.fired());
                EXPECT_EQ(result.status, BackupRestore::Status::Failed);
                expectKeptAndAsBefore(result);
            }
        }
        // Only a cancel before the copy into the books reaches them keeps nothing.
        EXPECT_GE(keptSeen, 4);

        // Killed part-way, after pages went into the books.
        {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int steps = 0;
                QString keptThere;
                engine::copyDatabaseInto(backupFile(), folder.dbPath(), [&](qint64, qint64) {
                    if (++steps == 4)
                        ::_exit(0);
                    return true;
                }, &keptThere);
                ::_exit(1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            ASSERT_EQ(keptCopies().size(), 1);
            const QString copy = kept(keptCopies().first());
            EXPECT_TRUE(bytes(copy) == damaged) << "the kept copy differs";
            // The next start finds books of no use (emptied to take the copy) and names the copy.
            bool opened = true;
            try {
                modMain::NewDatabase().setDbName(modMain::gDbName);
            } catch (const NumberedError& e) {
                opened = false;
                EXPECT_TRUE(e.description().contains(copy)) << e.description().toStdString();
            }
            modMain::ReleaseDatabase();
            EXPECT_EQ(opened, std::string(d.name) != "header overwritten");
            QFile::remove(copy);
            QFile::remove(folder.dbPath() + "-journal");
            ASSERT_TRUE(QFile::remove(folder.dbPath()) && writeBytes(folder.dbPath(), damaged));
        }

        // Through the dialog.
        {
            engine::FailurePlan plan;
            plan.failWrite(2);
            answerLogin(true);
            recorder.messages.clear();
            restoreFrom(backup.path());
            EXPECT_TRUE(plan.fired());
        }
        ASSERT_EQ(keptCopies().size(), 1);
        const QString copy = kept(keptCopies().first());
        ASSERT_EQ(recorder.messages.size(), 3);
        EXPECT_TRUE(recorder.messages[1].text.startsWith("Error in application:"));
        EXPECT_EQ(recorder.messages[2].text, BackupRestore::KeptDamagedText(copy, false));
        EXPECT_EQ(recorder.messages[2].icon, forms::Icon::Warning);
        EXPECT_TRUE(recorder.messages[2].text.contains(copy));
        EXPECT_TRUE(bytes(folder.dbPath()) == damaged);
        EXPECT_TRUE(bytes(copy) == damaged);
        QFile::remove(copy);
    }
}

// Damaged books that cannot be kept (here the disk takes no file as large as they are) are not
// restored, and stay untouched.
TEST_F(RestoreTest, DamagedBooksThatCannotBeKeptAreNotRestored) {
    makeLargeBooks();
    const qint64 limit = kMegabyte;
    ASSERT_LT(4 * QFileInfo(backupFile()).size(), limit);
    const QByteArray sound = bytes(folder.dbPath());
    const QStringList files = beside();
    for (const auto& d : kDamages) {
        SCOPED_TRACE(d.name);
        const QByteArray damaged = damagedBooks(sound, d.damage);
        answerLogin(true);
        recorder.messages.clear();
        {
            FileSizeLimit full(limit);
            restoreFrom(backup.path());
        }
        ASSERT_EQ(recorder.messages.size(), 2);
        const QString error = recorder.messages[1].text;
        EXPECT_TRUE(error.startsWith("Error in application:")) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("帐套文件“%1”已损坏").arg(folder.dbPath())) &&
                    error.contains(QStringLiteral("文件太大")) && error.contains(QStringLiteral("帐套文件也没有改动")))
            << error.toStdString();
        EXPECT_TRUE(bytes(folder.dbPath()) == damaged) << "the damaged books changed";
        EXPECT_EQ(beside(), files);
    }
}

// Another program never gets damaged books for writing while a restore keeps them and writes into
// them, so that a cancel leaves them exactly as they were, and as the copy kept of them.
TEST_F(RestoreTest, DamagedBooksStayLockedWhileTheyAreKept) {
    makeLargeBackup();
    const QByteArray sound = bytes(folder.dbPath());
    for (const auto& d : kDamages) {
        SCOPED_TRACE(d.name);
        const QByteArray damaged = damagedBooks(sound, d.damage);
        for (int cancelAt : {0, 2}) {
            SCOPED_TRACE(cancelAt);
            int reports = 0, taken = 0;
            QString keptThere;
            const bool copied = engine::copyDatabaseInto(backupFile(), folder.dbPath(), [&](qint64, qint64) {
                if (anotherProgramTakes(folder.dbPath()))
                    ++taken;
                return reports++ < cancelAt;
            }, &keptThere);
            EXPECT_FALSE(copied);
            EXPECT_EQ(reports, cancelAt + 1);
            EXPECT_EQ(taken, 0);
            EXPECT_TRUE(bytes(folder.dbPath()) == damaged) << "the damaged books changed";
            EXPECT_TRUE(bytes(keptThere) == damaged) << "the kept copy differs";
            QFile::remove(keptThere);
        }
    }
}

// Killed while the damaged books are being kept (here by the signal of a file grown too large): no
// file is left under a name of kept books, and the next restore keeps them whole and removes what
// the killed one left.
TEST_F(RestoreTest, AKillWhileDamagedBooksAreKeptLeavesNoKeptCopy) {
    makeLargeBooks();
    const QByteArray sound = bytes(folder.dbPath());
    const QStringList files = beside();
    for (const auto& d : kDamages) {
        SCOPED_TRACE(d.name);
        const QByteArray damaged = damagedBooks(sound, d.damage);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit size {};
            ::getrlimit(RLIMIT_FSIZE, &size);
            size.rlim_cur = kMegabyte;
            ::setrlimit(RLIMIT_FSIZE, &size);
            engine::copyDatabaseInto(backupFile(), folder.dbPath());
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        EXPECT_EQ(keptCopies(), QStringList());
        EXPECT_TRUE(bytes(folder.dbPath()) == damaged) << "the damaged books changed";

        const BackupRestore::Result result = restore(folder.dbPath());
        ASSERT_EQ(result.status, BackupRestore::Status::Copied) << result.error.toStdString();
        EXPECT_EQ(keptCopies(), QStringList{QFileInfo(result.kept).fileName()});
        EXPECT_TRUE(bytes(result.kept) == damaged) << "the kept copy differs";
        QFile::remove(result.kept);
        EXPECT_EQ(beside(), files);
    }
}

// A restore that fails again and again over the same damaged books (on a nearly full disk, say)
// keeps them once; a kept file of the same size with other bytes is no copy of them.
TEST_F(RestoreTest, DamagedBooksKeptAlreadyAreNotKeptAgain) {
    ASSERT_TRUE(QFile::copy(folder.dbPath(), backupFile()));
    const QByteArray sound = bytes(folder.dbPath());
    for (const auto& d : kDamages) {
        SCOPED_TRACE(d.name);
        const QByteArray damaged = damagedBooks(sound, d.damage);
        QByteArray other = damaged;
        other[other.size() / 2] = char(other[other.size() / 2] ^ 1);
        const QString decoy = kept(QStringLiteral("samples.mdb.damaged-20200101-000000"));
        ASSERT_TRUE(writeBytes(decoy, other));
        QStringList keptBy;
        for (int n = 0; n < 3; ++n) {
            engine::FailurePlan plan;
            plan.failWrite(1);
            const BackupRestore::Result result = restore(folder.dbPath());
            EXPECT_TRUE(plan.fired());
            EXPECT_EQ(result.status, BackupRestore::Status::Failed);
            keptBy.append(result.kept);
        }
        ASSERT_EQ(keptCopies().size(), 2);
        ASSERT_FALSE(keptBy.first().isEmpty());
        EXPECT_NE(keptBy.first(), decoy);
        EXPECT_EQ(keptBy, QStringList(3, keptBy.first()));
        EXPECT_TRUE(bytes(keptBy.first()) == damaged) << "the kept copy differs";
        EXPECT_TRUE(bytes(decoy) == other) << "the other copy changed";
        EXPECT_TRUE(bytes(folder.dbPath()) == damaged) << "the damaged books changed";
        QFile::remove(keptBy.first());
        QFile::remove(decoy);
    }
}
