// What the user is shown when the disk, the file or the books themselves fail: every fault is
// really made (a locked, damaged, foreign or unwritable file, a full disk, a bad amount, a broken
// constraint, a print file that cannot be made), and the message says it in Chinese. Only the
// prefixes every such message begins with, and the names it quotes (paths, fields, stored
// values), may be in Latin letters.
#include "app/AppErrors.h"
#include "app/CDatabase.h"
#include "app/InstallationSettings.h"
#include "app/frmBackUp.h"
#include "app/frmRestore.h"
#include "app/modMain.h"
#include "platform/engine/Engine.h"
#include "platform/preview/SystemPrinter.h"
#include "tests/app/BooksFiles.h"
#include "tests/platform/engine/DiskFull.h"
#include "tests/support/TestSupport.h"
#include "users/Rights.h"
#include "vouchers/frmKeep.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// The names of the books' tables and fields (as the fixture holds them), which messages may
// name as they stand.
QSet<QString> bookNames() {
    // The query gives one row per column, so a table's name comes back once for each of its
    // columns and the set keeps it once. Names are case-folded because latinWords looks them up
    // that way.
    QSet<QString> names;
    sqlite3* db = nullptr;
    const QString path = QDir(fixtureFolder()).filePath(QStringLiteral("samples.mdb"));
    // Read-only, so the fixture shared by the tests is not changed, and a missing file is not
    // created as an empty database.
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT m.name, p.name FROM sqlite_schema m, pragma_table_info(m.name) p "
                           "WHERE m.type = 'table'", -1, &st, nullptr);
    // If the open or the prepare fails, st stays null, the loop is skipped and the set is empty;
    // latinWords would then report the books' own names as Latin words.
    while (st && sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 2; ++i)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))).toCaseFolded();
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return names;
}

// The words in Latin letters of a shown text, outside what it may hold as it stands: the
// prefixes the program's messages begin with, names in “”, paths, and the names of the books'
// tables and fields.
QStringList latinWords(QString text) {
    // Read once, on the first call, from the fixture and not from a test's copy, so tables that a
    // case adds or drops do not alter the list.
    static const QSet<QString> names = bookNames();
    // A prefix counts at the very start of the text. In “Error in application:Error opening…” the
    // second “Error” is still reported.
    for (const QString& prefix : {QStringLiteral("Error in application:"),
                                  QStringLiteral("This application has generated an error: ")})
        if (text.startsWith(prefix))
            text.remove(0, prefix.size());
    // The match ends at the first closing quote, so the text between two quoted names is still
    // examined.
    static const QRegularExpression quoted(QStringLiteral("“[^”]*”"));
    // A path ends at white space, a Chinese quote or full-width punctuation. One with a space in
    // it is removed whole when it stands in quotes.
    static const QRegularExpression path(QStringLiteral("/[^\\s“”，。：；！（）]*"));
    // Two adjacent Latin letters make a word, so a lone letter passes. Without the Unicode option
    // \w is ASCII, so Chinese text touching a name is not drawn into it: “缺少列 M13_Jffs” gives
    // M13_Jffs.
    static const QRegularExpression word(QStringLiteral("\\w*[A-Za-z]{2,}\\w*"));
    text.remove(quoted).remove(path);
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured();
        if (!names.contains(found.toCaseFolded()))
            words << found;
    }
    return words;
}

// One ideograph of the basic CJK block is enough; Chinese punctuation lies outside that range and
// does not count.
bool hasChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
}

// The immutable attribute of a file: it cannot be opened for writing, even by root, whom a
// mode of 0444 does not stop.
class ImmutableFile {
public:
    explicit ImmutableFile(const QString& path) : path_(path) { setImmutable(path_, true); }
    // The attribute has to be cleared before the temporary folder goes, since an immutable file
    // cannot be deleted.
    ~ImmutableFile() { setImmutable(path_, false); }

private:
    QString path_;
};

// Writes in place: ReadWrite does not truncate, so the bytes around the patch stay as they were. A
// failed ASSERT returns from this function alone; the calling case carries on.
void overwrite(const QString& path, qint64 offset, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// An SQLite file of some other program in place of the books.
void foreignDatabase(const QString& path) {
    // Without the removal sqlite3_open would open the books themselves and merely add a table to
    // them.
    QFile::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "create table orders (id integer primary key, customer text)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

QString databasePassword() { return InstallationSettings::load(modMain::ProgramFolder()).databasePassword; }

// What the windows show of an engine failure in `step` (ShowAppError, as every window does).
void showFailureOf(const std::function<void()>& step) {
    // Other exception types pass through and fail the test. A step that throws nothing is recorded
    // as a failure, and the books are released in that case too.
    try {
        step();
        ADD_FAILURE() << "no failure";
    } catch (const NumberedError& e) {
        ShowAppError(e.description());
    }
    modMain::ReleaseDatabase();
}

// The books are opened here if need be, so a failure to open them surfaces from this call as well
// as one of the statement.
void execute(const char* sql) { modMain::OpenDatabase().db().execute(QString::fromUtf8(sql)); }

}  // namespace

// Checks the checker itself, since the test below relies on it. M01_Jffs passes as a field of the
// books, while M13_Jffs, which they lack, is reported.
TEST(MessagesInChinese, LatinWordsAreFoundOutsidePathsAndQuotedNames) {
    const struct {
        const char* text;
        QStringList words;
    } cases[] = {
        {"Error in application:打开数据库出错。文件“/tmp/a b/samples.mdb”不能打开：文件已损坏", {}},
        {"This application has generated an error: 类型不匹配。", {}},
        {"Error in application:字段“M01_Jffs”中的值“abc”不是金额。", {}},
        {"帐套文件所在的文件夹 /tmp/x-1/books 不能写入，请检查该文件夹的权限！", {}},
        {"数据表 kmmx 的列 M01_Jffs 类型不对", {}},
        {"数据表 kmmx 缺少列 M13_Jffs", {"M13_Jffs"}},
        {"Error in application:Error opening the database. 帐套文件所在的文件夹 /tmp/x 不能写入", {"Error", "opening", "the", "database"}},
        {"Error in application:语句不能执行：database or disk is full", {"database", "or", "disk", "is", "full"}},
        {"The file '/tmp/a' cannot be written.", {"The", "file", "cannot", "be", "written"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(latinWords(QString::fromUtf8(c.text)), c.words) << c.text;
}

// Each case gets a fresh program folder and recorder, makes its fault and lets the program show
// it. Cases either pass a failing step to showFailureOf or press a window's button, where the
// window reports for itself.
TEST(MessagesInChinese, FaultsOfDiskFileAndBooksAreToldInChinese) {
    struct Case {
        const char* fault;
        // Makes the fault and what shows it; false where the fault cannot be made on this machine.
        std::function<bool(TempProgramFolder&)> make;
        const char* says;                               // the part of the message that names the cause
    };
    // Lives outside the cases so that the connection outlasts hold() and is still open when the
    // program meets the file; the loop closes it after each case.
    engine::Database holder;
    const auto hold = [&holder](const QString& path) {
        holder = engine::DBEngine::defaultWorkspace().openDatabase(path, true, false, ";PWD=" + databasePassword());
    };
    const Case cases[] = {
        {"books held by another connection", [&](TempProgramFolder& f) {
             hold(f.dbPath());
             showFailureOf([] { modMain::OpenDatabase(); });
             return true;
         }, "正被其他程序使用"},
        {"a damaged file", [](TempProgramFolder& f) {
             // The SQLite header takes the first 100 bytes and stays intact, so the file still
             // passes for a database. The damage hits the start of the first page's b-tree, where
             // 0xff is no valid page type.
             overwrite(f.dbPath(), 100, QByteArray(8, '\xff'));
             showFailureOf([] { modMain::OpenDatabase(); });
             return true;
         }, "文件已损坏"},
        {"a file that is no database", [](TempProgramFolder& f) {
             // These 18 bytes cover the 16-byte signature with which an SQLite file begins.
             overwrite(f.dbPath(), 0, "%PDF-1.4 not books");
             showFailureOf([] { modMain::OpenDatabase(); });
             return true;
         }, "文件不是数据库"},
        {"a database of another program", [](TempProgramFolder& f) {
             foreignDatabase(f.dbPath());
             showFailureOf([] { modMain::OpenDatabase(); });
             return true;
         }, "不是本程序的数据库"},
        {"a books file of mode 0444", [](TempProgramFolder& f) {
             QFile::setPermissions(f.dbPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
             // Set after the permissions, because the mode of an immutable file can no longer be
             // changed.
             ImmutableFile unwritable(f.dbPath());
             // Asks the system whether the file is still writable, as it is for root where the
             // attribute could not be set; the case is then skipped.
             if (::access(QFile::encodeName(f.dbPath()).constData(), W_OK) == 0)
                 return false;
             showFailureOf([] { modMain::OpenDatabase(); });
             return true;
         }, "不能写入"},
        {"a program folder that cannot be written", [](TempProgramFolder& f) {
             UnwritableFolder readOnly(f.path());
             if (!readOnly.held())
                 return false;
             showFailureOf([] { modMain::OpenDatabase(); });
             return true;
         }, "不能写入"},
        {"a full disk", [](TempProgramFolder&) {
             engine_test::DiskFull disk;
             showFailureOf([&disk] {
                 // Runs before the disk is filled, so the books are opened while there is still
                 // room.
                 execute("pragma cache_size = 2");  // pages reach the file at once
                 disk.fill();
                 // 100 rows of 3000 characters come to 300,000, far more than two cached pages
                 // hold, so the inserts have to write to the full disk.
                 for (int i = 0; i < 100; ++i)
                     modMain::SharedDb().execute(QStringLiteral("insert into zyb (zy_name) values (?)"),
                                                 {QString(3000, u'y')});
             });
             return true;
         }, "磁盘空间已满"},
        {"an amount field holding text, at posting", [](TempProgramFolder& f) {
             execute("update Status set Year = '2024', Month = '3', StartMonth = '1', IniInfo = 1");
             // Auditor filled in and poster blank: a voucher ready for posting. Its two lines
             // below balance at 1000000 each.
             execute("insert into jzpz (pz_id, pz_date, pz_zd, pz_sh, pz_jz, pz_fjzs) "
                     "values (1, '2024-03-05', '许慧敏', '邓立新', ' ', 1)");
             execute("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) "
                     "values (1, '101', '现金', '提取现金', 1000000, 0)");
             execute("insert into pzmx (pz_id, km_id, km_name, pz_zy, jf_je, df_je) "
                     "values (1, '10201', '工商银行', '提取现金', 0, 1000000)");
             // The program lets go of the file before changeFile alters it from outside.
             modMain::ReleaseDatabase();
             EXPECT_TRUE(changeFile(f.dbPath(), "update kmmx set M03_Jffs = 'abc' where km_id = '101'"));
             // No login runs here, so the session is set by hand, to the same year and period as
             // the Status row above.
             modMain::SetAccountSet({2024, 3, 1, true, QStringLiteral("学校")});
             modMain::gUserName = QStringLiteral("何文涛");
             modMain::gUserLevel = Rights::kAdministrator;
             {
                 frmKeep posting;
                 posting.show();
                 QApplication::processEvents();
                 posting.button(0)->click();
             }
             // These are globals; left set, they would carry over into the cases that follow.
             modMain::SetAccountSet({});
             modMain::gUserName.clear();
             modMain::gUserLevel.clear();
             return true;
         }, "不是金额"},
        {"a key that is there already", [](TempProgramFolder&) {
             showFailureOf([] { execute("insert into kmmx (km_id, km_name) values ('101', '现金')"); });
             return true;
         }, "数据重复"},
        {"a field that must not be empty", [](TempProgramFolder&) {
             showFailureOf([] { execute("insert into kmmx (km_id, km_name) values ('999', NULL)"); });
             return true;
         }, "不能为空"},
        {"a check of a table made by another program", [](TempProgramFolder& f) {
             EXPECT_TRUE(changeFile(f.dbPath(), "create table extra (n INTEGER CHECK (n > 0))"));
             showFailureOf([] { execute("insert into extra (n) values (0)"); });
             return true;
         }, "不符合检查条件"},
        {"a table the books lack", [](TempProgramFolder& f) {
             EXPECT_TRUE(changeFile(f.dbPath(), "drop table zyb"));
             showFailureOf([] { modMain::OpenDatabase().db().openRecordset(QStringLiteral("select zy_name from zyb")); });
             return true;
         }, "不存在"},
        {"a restore while the books are held open", [&](TempProgramFolder& f) {
             QTemporaryDir backup;
             // Copied before hold() takes the file, so the backup itself is sound and the open
             // books are what stops the restore.
             EXPECT_TRUE(QFile::copy(f.dbPath(), QDir(backup.path()).filePath(QStringLiteral("samples.mdb"))));
             hold(f.dbPath());
             frmRestore restore;
             restore.txtPath()->setText(backup.path());
             restore.startButton()->click();
             return true;
         }, "仍在使用中"},
        {"a backup of books that fail the check", [](TempProgramFolder& f) {
             QTemporaryDir target;
             EXPECT_TRUE(changeFile(f.dbPath(), "drop table zyb"));
             frmBackUp backup;
             backup.txtPath()->setText(target.path());
             backup.startButton()->click();
             return true;
         }, "没有通过检查"},
        {"a print file that cannot be made", [](TempProgramFolder& f) {
             // An ordinary file stands where a folder is needed, so “sub” cannot be created
             // beneath it, not even by root.
             const QString blocker = f.file(QStringLiteral("not-a-folder"));
             QFile(blocker).open(QIODevice::WriteOnly);
             preview::SystemPrinter::SetPrintToFile(true);
             preview::SystemPrinter::SetPrintFolder(blocker + QStringLiteral("/sub"));
             preview::SystemPrinter printer;
             printer.BeginRun(QStringLiteral("总分类帐"), false);
             printer.PrintA(QStringLiteral("总分类帐"));
             showFailureOf([&printer] { printer.EndDoc(); });
             // The print folder is shared by every printer, so it is reset for later tests.
             preview::SystemPrinter::SetPrintFolder(QString());
             return true;
         }, "不能写入"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        MessageRecorder recorder;
        bool made = true;
        {
            TempProgramFolder folder;
            made = c.make(folder);
            // Connections are closed while the folder still exists; it is removed at the end of
            // this block, whereas the recorder outside keeps its messages.
            holder.close();
            modMain::ReleaseDatabase();
        }
        if (!made) {
            std::cout << "skipped here: " << c.fault << '\n';
            continue;
        }
        // The questions on the way (replace the file?) answered, one message tells the fault.
        QStringList told;
        for (const forms::Message& m : recorder.messages)
            if (m.buttons == forms::Buttons::Ok)
                told << m.text;
        // Guards first() below against an empty list. Being an ASSERT, it ends the whole test, so
        // the remaining cases do not run; the checks after it let the loop go on.
        ASSERT_EQ(told.size(), 1) << recorder.texts().join(u'\n').toStdString();
        const QString shown = told.first();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.says))) << shown.toStdString();
        EXPECT_TRUE(hasChinese(shown)) << shown.toStdString();
        EXPECT_EQ(latinWords(shown), QStringList()) << shown.toStdString();
    }
}
