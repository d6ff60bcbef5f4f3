// What the engine makes of each result SQLite can give: a Chinese cause after the caller's own
// words, under the number callers tell the kinds of failure by.
#include "platform/engine/EngineInternal.h"
#include "tests/platform/engine/EngineTestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A Latin word outside the quoted paths and names a cause may carry: SQLite's own English.
bool hasLatinWord(QString text) {
    // Matches a pair of Chinese quotes with what stands between. Stopping at the first closing
    // quote keeps the words between two quoted names in the check.
    static const QRegularExpression quoted(QStringLiteral("“[^”]*”"));
    // Two letters in a row are needed, so a single letter or a number such as the 1 in an engine
    // error passes.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    // The text is taken by value, so removing the quoted parts leaves the caller's string as it
    // was.
    return text.remove(quoted).contains(latin);
}

// Writes `bytes` into the header of the SQLite file at `path`, from `offset` on.
bool patchHeader(const QString& path, qint64 offset, const QByteArray& bytes) {
    // ReadWrite keeps the existing content, where WriteOnly alone would empty the file. The bytes
    // are flushed when f goes out of scope, before the caller opens the books again.
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

}  // namespace

TEST(SqliteResults, EachIsToldInChineseAndKeepsItsNumber) {
    const struct {
        // Primary and extended codes are mixed. The constraint rows need the extended ones:
        // PRIMARYKEY and UNIQUE count as a duplicate key, while the bare SQLITE_CONSTRAINT gives
        // only a general SQL error.
        int rc;
        qint64 number;
        const char* cause;
    } cases[] = {
        {SQLITE_BUSY, engine_error::FileInUse, "文件正被其他程序使用"},
        {SQLITE_LOCKED, engine_error::FileInUse, "文件正被其他程序使用"},
        {SQLITE_FULL, engine_error::IoError, "磁盘空间已满"},
        {SQLITE_CORRUPT, engine_error::NotADatabase, "文件已损坏"},
        {SQLITE_NOTADB, engine_error::NotADatabase, "文件不是数据库"},
        {SQLITE_READONLY, engine_error::IoError, "文件只能读取，不能写入"},
        {SQLITE_CANTOPEN, engine_error::IoError, "文件不能打开"},
        {SQLITE_IOERR_WRITE, engine_error::IoError, "磁盘读写错误"},
        {SQLITE_PERM, engine_error::IoError, "没有访问权限"},
        {SQLITE_NOMEM, engine_error::SqlError, "内存不足"},
        {SQLITE_MISMATCH, engine_error::TypeMismatch, "数据类型不符"},
        {SQLITE_CONSTRAINT_PRIMARYKEY, engine_error::DuplicateKey, "数据重复"},
        {SQLITE_CONSTRAINT_UNIQUE, engine_error::DuplicateKey, "数据重复"},
        {SQLITE_CONSTRAINT_NOTNULL, engine_error::SqlError, "必填的数据为空"},
        {SQLITE_CONSTRAINT_CHECK, engine_error::SqlError, "数据不符合检查条件"},
        {SQLITE_CONSTRAINT, engine_error::SqlError, "数据不符合约束条件"},
        {SQLITE_PROTOCOL, engine_error::SqlError, "文件锁定出错"},
        {SQLITE_SCHEMA, engine_error::SqlError, "数据库结构已改变"},
    };
    for (const auto& c : cases) {
        try {
            // Only rc changes from row to row, so any difference in number or cause must come from
            // the code itself.
            engine::impl::failSql(nullptr, c.rc, "Database::execute", QStringLiteral("语句不能执行"));
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), c.number) << c.rc;
            EXPECT_EQ(e.source(), QStringLiteral("Database::execute"));
            // The whole text is compared: the caller's words, a full-width colon, then the cause,
            // with nothing of SQLite's own added.
            EXPECT_EQ(e.description(), QStringLiteral("语句不能执行：") + QString::fromUtf8(c.cause)) << c.rc;
        }
    }
}

TEST(SqliteResults, EveryResultAndEveryMessageThatReachesUsersIsChinese) {
    // Every primary result, and extended ones, with SQLite's own words for it.
    QList<int> codes;
    // The primary error codes run without a gap from SQLITE_ERROR to SQLITE_WARNING, so counting
    // up reaches each of them.
    for (int code = SQLITE_ERROR; code <= SQLITE_WARNING; ++code)
        codes << code;
    // ROW and DONE lie outside that run. SQLite keeps the primary code in the low byte of an
    // extended one; 9999 is no code it defines, so it tries the path for unknown results.
    codes << SQLITE_ROW << SQLITE_DONE << SQLITE_IOERR_SHORT_READ << SQLITE_CANTOPEN_ISDIR
          << SQLITE_READONLY_DBMOVED << SQLITE_BUSY_TIMEOUT << SQLITE_CORRUPT_INDEX << 9999;
    for (int code : codes) {
        const QString cause = engine::impl::sqliteCause(code, QString::fromUtf8(sqlite3_errstr(code)));
        // An empty cause would pass the check for Latin words, so it is ruled out first.
        EXPECT_FALSE(cause.isEmpty()) << code;
        EXPECT_FALSE(hasLatinWord(cause)) << code << ": " << cause.toStdString();
    }

    // SQLITE_ERROR's messages: names stay as the file spells them, in quotes.
    const struct {
        const char* message;
        // Names are carried over from the message, without the parentheses of val() but with the
        // stray apostrophe of 'abc. A message that is not recognised gives the general text with
        // the result code, here 1 for SQLITE_ERROR, and so does SQLite's own "SQL logic error".
        const char* cause;
    } errors[] = {
        {"unsupported file format", "文件格式较新，本程序不能读取"},
        {"file is not a database", "文件不是数据库"},
        {"no such table: kmmx", "数据表“kmmx”不存在"},
        {"no such column: km_id", "字段“km_id”不存在"},
        {"table pzmx has no column named jf_je", "数据表“pzmx”中没有字段“jf_je”"},
        {"no such function: left", "函数“left”不存在"},
        {"no such index: kmmx_id", "索引“kmmx_id”不存在"},
        {"no such savepoint: a", "“a”不存在"},
        {"near \"form\": syntax error", "语句在“form”附近有语法错误"},
        {"incomplete input", "语句不完整"},
        {"unrecognized token: \"'abc\"", "语句中有不能识别的记号“'abc”"},
        {"table kmmx already exists", "数据表“kmmx”已存在"},
        {"index i1 already exists", "索引“i1”已存在"},
        {"ambiguous column name: km_id", "字段名“km_id”不明确"},
        {"wrong number of arguments to function val()", "函数“val”的参数个数不对"},
        {"3 values for 2 columns", "给出的值与字段的个数不符"},
        {"cannot start a transaction within a transaction", "事务中不能再开始事务"},
        {"cannot commit - no transaction is active", "没有进行中的事务"},
        {"cannot rollback - no transaction is active", "没有进行中的事务"},
        {"too many SQL variables", "语句的参数太多"},
        {"SQL logic error", "数据库引擎错误 1"},
        {"something SQLite may say one day", "数据库引擎错误 1"},
    };
    for (const auto& e : errors) {
        const QString cause = engine::impl::sqliteCause(SQLITE_ERROR, QString::fromUtf8(e.message));
        EXPECT_EQ(cause, QString::fromUtf8(e.cause)) << e.message;
        // As the cause was just compared with the table, this also holds the expected texts
        // themselves to the rule.
        EXPECT_FALSE(hasLatinWord(cause)) << e.message;
    }
}

TEST(SqliteResults, BooksOfANewerFileFormatAreToldInChinese) {
    const struct {
        const char* what;
        // Counted in bytes from the start of the file. SQLite reads the schema format at 44 as a
        // big-endian number and knows formats up to 4, so 5 is too new; a byte above 2 at 19 makes
        // it answer that the file is not a database.
        qint64 offset;
        // The length is given because the first value starts with zero bytes, at which a plain C
        // string would end.
        QByteArray bytes;
        const char* cause;
    } cases[] = {
        {"schema format 5", 44, QByteArray("\0\0\0\5", 4), "文件格式较新，本程序不能读取"},
        {"write version 3", 19, QByteArray("\3", 1), "文件不是数据库"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh books for each case, so one patch never adds to another. They are closed before
        // the header is changed, so that no open connection works on the file meanwhile.
        engine_test::Books books;
        books.db.close();
        // Without this stop, a patch that failed would show up as books that opened when they
        // should not.
        ASSERT_TRUE(patchHeader(books.folder.dbPath(), c.offset, c.bytes));
        try {
            books.open();
            ADD_FAILURE() << "the file opened";
        } catch (const NumberedError& e) {
            // Searched for rather than compared whole, since other words may stand around the
            // cause.
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.cause))) << e.description().toStdString();
            EXPECT_FALSE(hasLatinWord(e.description())) << e.description().toStdString();
        }
    }
}
