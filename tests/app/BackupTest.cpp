// Backing up the books into a folder the user chooses.
#include "app/BackupRestore.h"
#include "app/CDatabase.h"
#include "app/InstallationSettings.h"
#include "app/frmBackUp.h"
#include "app/modMain.h"
#include "tests/app/BooksFiles.h"
#include "tests/app/PlantedSchema.h"
#include "tests/platform/forms/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// Exercises the backup of the books, through the form frmBackUp and by direct calls to
// BackupRestore::Backup. The fixture holds a temporary program folder with the books, a separate
// target folder and a recorder for the message boxes. Tests prepare the books as sound, damaged,
// planted or caught in the middle of a change, run a backup, and then compare messages, file bytes
// and the listing of the target folder. Many run the same case with the books closed and then
// open, so each pass must start from released books. A refused or cancelled copy must leave an
// earlier backup unchanged and no temporary file beside it.
QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Truncates first, so content shorter than the old file leaves no tail of it behind.
bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// Leaves the books as a crash in the middle of a change leaves them: part of the change already
// in the file, and beside it the journal that undoes it.
void crashMidChange(const QString& books) {
    sqlite3* db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so a wrong path fails here instead of making an empty
    // database.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(books).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // So small a page cache spills the change into the file long before any commit.
    ASSERT_TRUE(execute(db, "PRAGMA cache_size=10; BEGIN; UPDATE kmmx SET km_name = km_name || '#';"
                            "CREATE TABLE junk(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 200) INSERT INTO junk SELECT randomblob(3000) FROM n;"));
    // Both files are read while the transaction is still open. The 200 blobs of 3000 bytes, some
    // 600,000 bytes, cannot fit in a cache of ten pages, so the file already holds uncommitted
    // pages and the journal the old ones.
    const QByteArray file = fileBytes(books);
    const QByteArray journal = fileBytes(books + "-journal");
    // The rollback puts the file back and ends the journal, which is why both were saved
    // beforehand.
    execute(db, "ROLLBACK");
    sqlite3_close(db);
    // Written after the close, so no connection holds the file or its locks. The next one to open
    // the books finds a journal that must be played back.
    ASSERT_TRUE(writeFile(books, file));
    ASSERT_TRUE(writeFile(books + "-journal", journal));
}

// The copy being made in `folder`, through a descriptor of this process open on it (it may have no
// name yet).
QString copyBeingMadeIn(const QString& folder) {
    // An unnamed or deleted file has a link whose target does not exist, and QDir lists such
    // broken links only when System is given.
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
        const QString link = QStringLiteral("/proc/self/fd/") + fd;
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
        // readlink() adds no terminating null, so n sets the length; a failure gives -1 and is
        // passed over. The slash keeps a folder whose name merely begins with this one from
        // matching. The link is returned, not its target, because opening the link reaches the
        // file even without a name.
        if (n > 0 && QFile::decodeName(QByteArray(target, int(n))).startsWith(folder + QStringLiteral("/")))
            return link;
    }
    return QString();
}

// Gives each test its own books and target folder, and the steps that tests share. The helpers
// read the recorder by position, so messages of an earlier backup must be cleared before they
// count again.
class BackupTest : public ::testing::Test {
protected:
    QString backupFile() const { return QDir(target.path()).filePath("samples.mdb"); }
    // Builds a new form each time, so no path or state carries over from an earlier backup in the
    // same test.
    void backUp() {
        frmBackUp w;
        w.txtPath()->setText(target.path());
        w.startButton()->click();
    }
    // An earlier backup that a failed one must leave as it was.
    void keepAnOldBackup() { ASSERT_TRUE(writeFile(backupFile(), "the old backup")); }
    void expectTheOldBackupAlone() {
        EXPECT_EQ(bytes(backupFile()), QByteArray("the old backup"));
        // Hidden files are listed too, because the temporary copies have names that begin with a
        // dot.
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"samples.mdb"});
    }
    // A backup of the books, closed and then open, is refused with an error ending in `fault`
    // (after the question whether to replace), and the old backup stays.
    void expectRefusedClosedAndOpen(const QString& fault = QString()) {
        // The closed pass comes first and opens nothing itself; the caller must have released the
        // books, or both passes would test open ones.
        for (bool open : {false, true}) {
            keepAnOldBackup();
            if (open)
                modMain::OpenDatabase();
            recorder.messages.clear();
            backUp();
            // Two messages mean that the question was asked and answered so that the backup went
            // on. The assertion also guards the index below.
            ASSERT_EQ(recorder.messages.size(), 2) << open;
            const QString text = recorder.messages[1].text;
            EXPECT_TRUE(text.startsWith("Error in application:") && text.endsWith(fault))
                << open << ": " << text.toStdString();
            expectTheOldBackupAlone();
        }
    }
    bool isLedger(const QString& path) const { return BackupRestore::IsLedgerFile(path, password); }
    // The books `supplied`, closed, changed by `sql` as another program may leave them; their bytes.
    QByteArray plantedBooks(const QByteArray& supplied, const char* sql) {
        // Released before the file is overwritten, so no open connection goes on with pages of the
        // books that were there before.
        modMain::ReleaseDatabase();
        EXPECT_TRUE(writeFile(folder.dbPath(), supplied));
        EXPECT_TRUE(changeFile(folder.dbPath(), sql));
        return bytes(folder.dbPath());
    }

    TempProgramFolder folder;
    QTemporaryDir target;
    MessageRecorder recorder;
    // Initialised from folder, so it must stay declared after it: members are built in the order
    // of their declaration.
    const QString password = InstallationSettings::load(folder.path()).databasePassword;
};

}  // namespace

TEST_F(BackupTest, CopiesTheBooksIntoTheTypedFolder) {
    frmBackUp w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("数据备份"));
    // It starts at the program folder, whose files it lists.
    EXPECT_EQ(QDir(w.txtPath()->text()), QDir(folder.path()));
    EXPECT_FALSE(w.fileList()->findItems("samples.mdb", Qt::MatchExactly).isEmpty());

    // Browsing moves the path; typed text after browsing is what the copy uses.
    w.showFolder(QDir::tempPath());
    EXPECT_EQ(QDir(w.txtPath()->text()), QDir(QDir::tempPath()));
    w.txtPath()->setText(target.path());
    w.startButton()->click();

    // Closed books are copied byte for byte.
    EXPECT_EQ(bytes(backupFile()), bytes(folder.dbPath()));
    // The target folder was empty, so no question about replacing comes before the completion.
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_EQ(recorder.messages[0].text, QStringLiteral("备份完成，请妥善保存备份数据！"));
    EXPECT_EQ(recorder.messages[0].icon, forms::Icon::None);
}

TEST_F(BackupTest, AnExistingBackupIsReplacedOnlyAfterYes) {
    {
        QFile old(backupFile());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old backup");
    }
    frmBackUp w;
    // The trailing slash must lead to the same backup file as the path without it.
    w.txtPath()->setText(target.path() + "/");

    recorder.answers = {forms::Answer::No};
    w.startButton()->click();
    EXPECT_EQ(bytes(backupFile()), QByteArray("the old backup"));
    ASSERT_EQ(recorder.messages.size(), 1);  // the question, and no completion
    EXPECT_EQ(recorder.messages[0].text, QStringLiteral("文件已存在，是否替换？"));
    EXPECT_EQ(recorder.messages[0].buttons, forms::Buttons::YesNo);
    // Declining leaves no temporary copy behind either.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"samples.mdb"});

    recorder.answers = {forms::Answer::Yes};
    w.startButton()->click();
    EXPECT_EQ(bytes(backupFile()), bytes(folder.dbPath()));
    // The recorder still holds the question from the first click, so the last message is the one
    // to compare.
    EXPECT_EQ(recorder.last(), QStringLiteral("备份完成，请妥善保存备份数据！"));
}

TEST_F(BackupTest, AFolderThatCannotTakeTheCopyIsReported) {
    const QByteArray books = bytes(folder.dbPath());
    // An empty path, a relative one and a missing folder each give one error and no question.
    for (const QString& typed : {QString(), QStringLiteral("relative/folder"),
                                 QStringLiteral("/nonexistent/folder")}) {
        recorder.messages.clear();
        frmBackUp w;
        w.txtPath()->setText(typed);
        w.startButton()->click();
        ASSERT_EQ(recorder.messages.size(), 1) << typed.toStdString();
        EXPECT_TRUE(recorder.messages[0].text.startsWith("Error in application:")) << typed.toStdString();
    }
    EXPECT_EQ(bytes(folder.dbPath()), books);
}

TEST_F(BackupTest, TheBooksThemselvesAreRefusedBeforeCopyingWhicheverPathLeadsToThem) {
    const QByteArray books = bytes(folder.dbPath());
    // Listed before any attempt, to show at the end that the refused backups left nothing in the
    // program folder.
    const QStringList before = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    modMain::OpenDatabase();
    // Three spellings of one folder: a comparison of the typed text alone would miss the last two.
    for (const QString& typed : {folder.path(), folder.path() + "/", folder.path() + "/."}) {
        recorder.messages.clear();
        frmBackUp w;  // offers the program folder first
        // For the first spelling the field stays untouched, so the path the form offers by itself
        // is tested as well.
        if (typed != folder.path())
            w.txtPath()->setText(typed);
        w.startButton()->click();
        // The refusal is the sole message, so it comes before the question whether to replace the
        // file.
        EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("备份文件不能覆盖正在使用的帐套文件，请选择其他文件夹！")})
            << typed.toStdString();
    }
    // Another folder whose file of that name is the books themselves, by a link.
    const struct {
        const char* name;
        std::function<bool(const QString& from, const QString& to)> link;
    } links[] = {
        {"symbolic link", [](const QString& from, const QString& to) { return QFile::link(from, to); }},
        {"hard link", [](const QString& from, const QString& to) {
             return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
         }},
    };
    for (const auto& l : links) {
        // Neither kind of link can be made over an existing name, so the link of the previous
        // round has to go first.
        QFile::remove(backupFile());
        ASSERT_TRUE(l.link(folder.dbPath(), backupFile())) << l.name;
        recorder.messages.clear();
        backUp();
        EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("备份文件不能覆盖正在使用的帐套文件，请选择其他文件夹！")})
            << l.name;
        // Still the same file: the link was not replaced by a copy.
        EXPECT_TRUE(forms::sameFile(backupFile(), folder.dbPath())) << l.name;
    }
    modMain::ReleaseDatabase();
    EXPECT_EQ(bytes(folder.dbPath()), books);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), before);
}

TEST_F(BackupTest, TheNextBackupRemovesTheTemporaryCopiesOfKilledOnesOnly) {
    // Left by copies that were killed: made as the copy makes them, written an hour ago.
    const auto leftover = [this] {
        // QTemporaryFile replaces the six X with characters of its own, which gives names of the
        // form .samples.mdb.abcdef.
        QTemporaryFile file(QDir(target.path()).filePath(".samples.mdb.XXXXXX"));
        // Without this the file would vanish when the lambda returns.
        file.setAutoRemove(false);
        EXPECT_TRUE(file.open());
        file.write(QByteArray(4096, 'x'));
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        return QFileInfo(file.fileName()).fileName();
    };
    const QString killed = leftover(), killedToo = leftover();
    // One a copy in another process is still writing holds its lock.
    const QString live = leftover();
    QFile liveFile(QDir(target.path()).filePath(live));
    ASSERT_TRUE(liveFile.open(QIODevice::ReadWrite));
    // A flock belongs to the open file description, not to the process. Another descriptor opened
    // on this file in the same process therefore meets the lock just as one in another process
    // would.
    ASSERT_EQ(::flock(liveFile.handle(), LOCK_EX | LOCK_NB), 0);
    // Files of other names are no temporaries of this copy.
    for (const char* other : {".other.mdb.abcdef", ".samples.mdb.abc", "samples.mdb.bak", ".samples.mdb.abcdefg"})
        ASSERT_TRUE(writeFile(QDir(target.path()).filePath(other), "keep"));
    // Three leftovers and four files of other names.
    ASSERT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden).size(), 7);

    backUp();
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("备份完成，请妥善保存备份数据！")});
    // Only the two unlocked leftovers go. The suffixes of three and seven characters stay, since a
    // temporary name has exactly six.
    QStringList expected = {live, ".other.mdb.abcdef", ".samples.mdb.abc", "samples.mdb.bak", ".samples.mdb.abcdefg",
                            "samples.mdb"};
    expected.sort();
    QStringList remaining = QDir(target.path()).entryList(QDir::Files | QDir::Hidden);
    // The random suffix of the locked file makes its place in the listing unpredictable, so both
    // lists are sorted alike before they are compared.
    remaining.sort();
    EXPECT_EQ(remaining, expected);
    EXPECT_FALSE(remaining.contains(killed) || remaining.contains(killedToo));
    EXPECT_TRUE(isLedger(backupFile()));
}

TEST_F(BackupTest, OpenBooksAreCopiedAsTheirLastCommitAndNeverMidChange) {
    keepAnOldBackup();
    // This handle works on the open books the form will copy, so the transaction begun on it is
    // the one the backup runs into.
    engine::Database books = modMain::OpenDatabase().db();
    books.beginTrans();
    books.execute("UPDATE Status SET Company = ?", {QStringLiteral("Committed Unit")});

    backUp();
    // An old backup exists, yet there is a single message: the unfinished transaction is reported
    // without asking whether to replace.
    ASSERT_EQ(recorder.messages.size(), 1);
    EXPECT_TRUE(recorder.messages[0].text.startsWith("Error in application:"));
    expectTheOldBackupAlone();

    books.commitTrans();
    recorder.messages.clear();
    backUp();
    EXPECT_EQ(recorder.texts(), (QStringList{QStringLiteral("文件已存在，是否替换？"),
                                             QStringLiteral("备份完成，请妥善保存备份数据！")}));
    EXPECT_TRUE(isLedger(backupFile()));
    // The value written before the refused attempt arrives once it is committed.
    EXPECT_EQ(firstValue(backupFile(), "SELECT Company FROM Status"), "Committed Unit");
    // The books stay open and in use.
    ASSERT_NE(modMain::gDatabase(), nullptr);
    // Read through the handle taken before the backups, which shows that copying neither closed
    // nor replaced the connection.
    EXPECT_EQ(books.openRecordset("select Company from Status").text("Company"), "Committed Unit");
}

TEST_F(BackupTest, AChangeLeftUnfinishedByACrashIsNotCopied) {
    const QByteArray committed = bytes(folder.dbPath());
    const QString company = firstValue(folder.dbPath(), "SELECT Company FROM Status");
    crashMidChange(folder.dbPath());
    // Makes sure that uncommitted pages did reach the file; otherwise the test would pass without
    // testing anything.
    ASSERT_NE(bytes(folder.dbPath()), committed);
    ASSERT_TRUE(QFile::exists(folder.dbPath() + "-journal"));

    backUp();
    EXPECT_EQ(recorder.texts(), QStringList{QStringLiteral("备份完成，请妥善保存备份数据！")});
    EXPECT_TRUE(isLedger(backupFile()));
    // The interrupted update appended '#' to the account names, so one name ending in it would
    // betray a page from the unfinished change.
    EXPECT_EQ(firstValue(backupFile(), "SELECT count(*) FROM kmmx WHERE km_name LIKE '%#'"), "0");
    EXPECT_EQ(firstValue(backupFile(), "SELECT count(*) FROM sqlite_schema WHERE name = 'junk'"), "0");
    EXPECT_EQ(firstValue(backupFile(), "SELECT Company FROM Status"), company);
}

// The copy is not to blame: the user is sent to a restore from an earlier backup.
TEST_F(BackupTest, DamagedBooksNeverReplaceABackupAndAreToldAsTheBooksInUse) {
    const QByteArray supplied = bytes(folder.dbPath());
    for (const char* table : {"kmmx", "pzmx"}) {
        SCOPED_TRACE(table);
        modMain::ReleaseDatabase();
        // Starts again from the supplied bytes, so the second round has damage in its own table
        // only.
        ASSERT_TRUE(writeFile(folder.dbPath(), supplied));
        damageRootPageOf(folder.dbPath(), table);
        expectRefusedClosedAndOpen(BackupRestore::BooksDamagedText());
    }
    modMain::ReleaseDatabase();
    EXPECT_TRUE(BackupRestore::BooksDamagedText().contains(QStringLiteral("数据恢复")));
}

// One byte of a line's amount changes in the copy after the last page went in: the checks of pages
// and schema pass, and only the books themselves tell that the fault came on the way.
TEST_F(BackupTest, ACopyWhoseValuesChangedOnTheWayIsRefusedAndRemoved) {
    // 0x12345600 ten-thousandths on either side of voucher 1, which a copy spoils in its first byte but one.
    const char* balanced = "update Status set Year = '2024', Month = '1', StartMonth = '1', IniInfo = 1;"
                           "insert into jzpz values (1, '2024-01-05', '许慧敏', ' ', ' ', 0);"
                           "insert into pzmx values (1, '101', '现金', ' ', 305419776, 0), "
                           "(1, '10201', '工商银行', ' ', 0, 305419776);";
    // Voucher 2 has 200000 ten-thousandths on the debit side and 100000 on the credit side, which
    // is the 20.00 against 10.00 of booksFault. It is a fault of the books themselves, while the
    // spoiled byte hits voucher 1.
    const std::string unbalancedToo = std::string(balanced) +
                                      "insert into jzpz values (2, '2024-01-06', '许慧敏', ' ', ' ', 0);"
                                      "insert into pzmx values (2, '101', '现金', ' ', 200000, 0), "
                                      "(2, '10201', '工商银行', ' ', 0, 100000)";
    const QString booksFault = QStringLiteral("凭证 2 借贷不平衡：借方合计 20.00，贷方合计 10.00");
    const struct {
        const char* name;
        std::string plant;
        // Whether the test alters the copy on its way; if not, a fault found in the copy is the
        // books' own.
        bool spoil;
        QString warning;  // empty: refused
    } cases[] = {
        {"sound books, copy spoiled", balanced, true, {}},
        {"books with a fault, copy spoiled elsewhere", unbalancedToo, true, {}},
        {"books with a fault, copy whole", unbalancedToo, false, booksFault},
    };
    const QByteArray supplied = bytes(folder.dbPath());
    const auto yes = [] { return true; };
    for (const auto& c : cases) {
        for (bool open : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (open ? ", open" : ", closed"));
            const QByteArray books = plantedBooks(supplied, c.plant.c_str());
            keepAnOldBackup();
            // A default-constructed handle stands for closed books; with open ones the copy is
            // made through their connection.
            const engine::Database db = open ? modMain::OpenDatabase().db() : engine::Database();
            bool spoiled = false;
            const auto spoilAtTheEnd = [&](qint64 done, qint64 total) {
                // Equal counts mark the last report, when the pages are in but the copy has not
                // been checked yet. Spoiling it earlier could be undone by a page written later.
                if (!c.spoil || done != total)
                    return true;
                // Reached through the descriptor, since the copy may have no name to open it by.
                QFile copy(copyBeingMadeIn(target.path()));
                EXPECT_TRUE(copy.open(QIODevice::ReadWrite)) << copy.fileName().toStdString();
                // SQLite stores integers with the high byte first, so the amount stands in the
                // file as these four bytes.
                const qsizetype at = copy.readAll().indexOf(QByteArray::fromHex("12345600"));
                EXPECT_GT(at, 0);
                // Changes the second byte from 34 to 35, so 0x12345600 becomes 0x12355600. The
                // amount grows by 65536 ten-thousandths, or 6.5536, on one side of voucher 1 while
                // the other side keeps the old figure.
                spoiled = at > 0 && copy.seek(at + 1) && copy.write("\x35", 1) == 1;
                return true;
            };
            const BackupRestore::Result result =
                BackupRestore::Backup(folder.dbPath(), backupFile(), password, db, yes, spoilAtTheEnd);
            EXPECT_EQ(spoiled, c.spoil);
            if (c.warning.isEmpty()) {
                EXPECT_EQ(result.status, BackupRestore::Status::Failed);
                // The error names voucher 1 even where the books have their own fault in voucher
                // 2, and says that the books do not share it. A copy with a fault the books lack
                // is thus refused, although books with a fault may be copied.
                EXPECT_TRUE(result.error.startsWith(QStringLiteral("复制出的“%1”没有通过检查：副本在复制中已损坏（凭证 1 借贷不平衡")
                                                        .arg(backupFile())) &&
                            result.error.contains(QStringLiteral("帐套本身没有这个问题")))
                    << result.error.toStdString();
                EXPECT_TRUE(result.warning.isEmpty());
                expectTheOldBackupAlone();
            } else {
                EXPECT_EQ(result.status, BackupRestore::Status::Copied) << result.error.toStdString();
                // Here books and copy have the same fault, so the copy is kept and the fault comes
                // back as a warning.
                EXPECT_EQ(result.warning, c.warning);
                EXPECT_EQ(BackupRestore::CheckLedgerFile(backupFile(), password).detail, c.warning);
            }
            modMain::ReleaseDatabase();
            // Compared after the release: neither the copying nor the look back at the books for
            // the fault may write to them.
            EXPECT_EQ(bytes(folder.dbPath()), books);
        }
    }
}

// A trigger planted into the books would travel into every later backup.
TEST_F(BackupTest, BooksEditedOutsideTheProgramNeverReplaceABackup) {
    const QByteArray supplied = bytes(folder.dbPath());
    for (const PlantedSchema& c : plantedSchemas()) {
        SCOPED_TRACE(c.name);
        modMain::ReleaseDatabase();
        // Each planted schema starts from the supplied books, so the fault expected is that of
        // this case alone.
        ASSERT_TRUE(writeFile(folder.dbPath(), supplied));
        ASSERT_TRUE(c.plant(folder.dbPath()));
        expectRefusedClosedAndOpen(QString::fromUtf8(c.fault));
    }
    modMain::ReleaseDatabase();
}

TEST_F(BackupTest, AFullDiskIsReportedWithTheSystemsCause) {
    for (bool open : {false, true}) {
        // Either copy names the cause in the users' words.
        const QString cause = QStringLiteral("文件太大");
        keepAnOldBackup();
        if (open)
            modMain::OpenDatabase();
        recorder.messages.clear();
        {
            // Writing past 8192 bytes fails while this object lives. The block ends it before the
            // checks, so that later steps, such as writing the old backup again, are not limited.
            FileSizeLimit full(8192);
            backUp();
        }
        ASSERT_EQ(recorder.messages.size(), 2) << open;
        EXPECT_TRUE(recorder.messages[1].text.startsWith("Error in application:")) << open;
        const QString text = recorder.messages[1].text;
        EXPECT_TRUE(text.contains(cause)) << open << ": " << text.toStdString();
        // The user is told the name of the backup file, not that of a temporary copy.
        EXPECT_TRUE(text.contains(backupFile())) << open << ": " << text.toStdString();
        expectTheOldBackupAlone();
    }
}

TEST_F(BackupTest, ACopyThroughTheOpenBooksReportsProgressAndCanBeCancelled) {
    keepAnOldBackup();
    const engine::Database books = modMain::OpenDatabase().db();
    const auto yes = [] { return true; };
    // A progress callback that returns false cancels the copy. The replacement had been agreed to
    // by then, yet the old backup must survive.
    const auto cancelled = BackupRestore::Backup(folder.dbPath(), backupFile(), password, books, yes,
                                                 [](qint64, qint64) { return false; });
    EXPECT_EQ(cancelled.status, BackupRestore::Status::Cancelled);
    expectTheOldBackupAlone();

    QList<std::pair<qint64, qint64>> seen;
    const auto copied = BackupRestore::Backup(folder.dbPath(), backupFile(), password, books, yes,
                                              [&](qint64 done, qint64 total) {
                                                  seen.append({done, total});
                                                  return true;
                                              });
    ASSERT_EQ(copied.status, BackupRestore::Status::Copied) << copied.error.toStdString();
    const qint64 size = QFileInfo(folder.dbPath()).size();
    // At least a report at the start and one at the end; how many come between is left open.
    ASSERT_GE(seen.size(), 2);
    // Progress is counted in bytes of the books, so the first report is 0 of the file size and the
    // last is the full size of it.
    EXPECT_EQ(seen.first(), std::make_pair(qint64(0), size));
    EXPECT_EQ(seen.last(), std::make_pair(size, size));
    EXPECT_TRUE(isLedger(backupFile()));
}

// Another program may leave a value the program never writes in the books in use: they are copied
// all the same, the fault told, and a restore from that copy refuses it.
TEST_F(BackupTest, BooksHoldingAValueTheProgramNeverWritesAreCopiedTellingTheFault) {
    const char* enabled = "update Status set Year = '2024', Month = '1', StartMonth = '1', IniInfo = 1;";
    // The numbers follow from amounts in ten-thousandths: 200000 and 100000 give 20.00 and 10.00
    // in the first case. In the last, 10000 gives a stored total of 1.00, while no voucher was
    // planted to account for it, so 0.00 is derived.
    const struct {
        std::string plant;
        const char* fault;
    } cases[] = {
        {std::string(enabled) + "insert into jzpz values (1, '2024-01-05', '许慧敏', ' ', ' ', 0);"
                                "insert into pzmx values (1, '101', '现金', ' ', 200000, 0), (1, '10201', '工商银行', ' ', 0, 100000)",
         "凭证 1 借贷不平衡：借方合计 20.00，贷方合计 10.00"},
        {"update kmmx set M01_Dfye = 'abc' where km_id = '101'",
         "数据表 kmmx 的金额列 M01_Dfye 存有文字“abc”，金额只能是整数的万分之一元"},
        {std::string(enabled) + "update kmmx set M01_Jffs = 10000 where km_id = '104'",
         "科目 104 第 01 期的 M01_Jffs（借方发生额）为 1.00，由期初余额和已记帐凭证得出的应为 0.00"},
    };
    const QByteArray supplied = bytes(folder.dbPath());
    for (const auto& c : cases) {
        const QString fault = QString::fromUtf8(c.fault);
        for (bool open : {false, true}) {
            SCOPED_TRACE(std::string(c.fault) + (open ? ", open" : ", closed"));
            const QByteArray planted = plantedBooks(supplied, c.plant.c_str());
            // Removes the copy of the previous round, so no question about replacing adds a second
            // message.
            QFile::remove(backupFile());
            if (open)
                modMain::OpenDatabase();
            recorder.messages.clear();
            backUp();

            ASSERT_EQ(recorder.messages.size(), 1);
            EXPECT_EQ(recorder.messages[0].text, BackupRestore::BackupWarningText(fault));
            EXPECT_EQ(recorder.messages[0].icon, forms::Icon::Warning);
            EXPECT_TRUE(recorder.messages[0].text.contains(fault));
            EXPECT_TRUE(recorder.messages[0].text.contains(QStringLiteral("程序会拒绝它")));
            const engine::FileCheck copied = BackupRestore::CheckLedgerFile(backupFile(), password);
            // A value fault is a verdict of its own: the copy is kept with a warning, whereas
            // damaged pages or a planted schema stop the backup.
            EXPECT_EQ(copied.verdict, engine::FileVerdict::ValueFault);
            EXPECT_EQ(copied.detail, fault);
            // The copy of closed books keeps the faulty value byte for byte; the copy of open ones
            // is judged by its verdict and detail alone.
            if (!open)
                EXPECT_EQ(bytes(backupFile()), planted);
            EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"samples.mdb"});

            // The restore is meant to replace the books file, so the connection of the open pass
            // is given up first.
            modMain::ReleaseDatabase();
            const BackupRestore::Result restored = BackupRestore::Restore(
                backupFile(), folder.dbPath(), [] { return true; }, {}, password);
            EXPECT_EQ(restored.status, BackupRestore::Status::Failed);
            EXPECT_TRUE(restored.error.endsWith(fault)) << restored.error.toStdString();
            // The refused restore leaves the books as they were planted, even though its question
            // was answered with yes.
            EXPECT_EQ(bytes(folder.dbPath()), planted);
        }
    }
}
