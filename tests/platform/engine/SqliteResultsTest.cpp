// What the engine makes of each result SQLite can give: a Chinese cause after the caller's own
// words, under the number callers tell the kinds of failure by.
#include "platform/engine/EngineInternal.h"
#include "tests/platform/engine/EngineTestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(SqliteResults, EachIsToldInChineseAndKeepsItsNumber) {
    const struct {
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
    };
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    for (const auto& c : cases) {
        try {
            engine::impl::failSql(nullptr, c.rc, "Database::execute", QStringLiteral("语句不能执行"));
        } catch (const NumberedError& e) {
            EXPECT_EQ(e.number(), c.number) << c.rc;
            EXPECT_EQ(e.source(), QStringLiteral("Database::execute"));
            EXPECT_EQ(e.description(), QStringLiteral("语句不能执行：") + QString::fromUtf8(c.cause)) << c.rc;
            EXPECT_FALSE(e.description().contains(latin)) << c.rc;
        }
    }
    // A result without words of ours keeps SQLite's own, after its code.
    try {
        engine::impl::failSql(nullptr, SQLITE_PROTOCOL, "Database::execute", QStringLiteral("语句不能执行"));
    } catch (const NumberedError& e) {
        EXPECT_EQ(e.number(), engine_error::SqlError);
        EXPECT_EQ(e.description(), QStringLiteral("语句不能执行：数据库引擎错误 15（%1）")
                                       .arg(QString::fromUtf8(sqlite3_errstr(SQLITE_PROTOCOL))));
    }
}
