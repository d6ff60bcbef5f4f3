// Restoring the books from a backup: only a ledger database of this program is taken, whatever
// holds the books open is closed first, and a new login follows.
#include "app/BackupRestore.h"
#include "app/CDatabase.h"
#include "app/Cinformation.h"
#include "app/InstallationSettings.h"
#include "app/WindowRegistry.h"
#include "app/frmBackUp.h"
#include "app/frmRestore.h"
#include "app/modMain.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testing_support;

namespace {

QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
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
    void TearDown() override { loginFactory = nullptr; }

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
    void setCompany(const QString& value) {
        modMain::NewDatabase().setDbName(modMain::gDbName);
        {
            Cinformation info(modMain::SharedDb());
            info.setCompany(value);
            info.Save();
        }
        modMain::ReleaseDatabase();
    }
    // A login that succeeds (or is cancelled) as soon as it shows.
    void answerLogin(bool succeed) {
        loginFactory = [succeed]() -> QWidget* {
            auto* login = new QDialog;
            login->setAttribute(Qt::WA_DeleteOnClose);
            whenModal([succeed](QWidget* w) {
                modMain::gLoggedIn = succeed;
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
    };
    const QByteArray before = bytes(books);
    for (const Case& c : cases) {
        QFile::remove(backupFile());
        c.make(backupFile());
        ASSERT_TRUE(QFile::exists(backupFile())) << c.name;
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
    }
    QFile::remove(backupFile());
    QFile::copy(books, backupFile());
    EXPECT_TRUE(BackupRestore::IsLedgerFile(backupFile(), password));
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
