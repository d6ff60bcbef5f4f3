// Checking a ledger file without writing it, and the consistent copy of an open database.
#include "platform/engine/Files.h"

#include "platform/engine/EngineInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace engine {

bool canWriteFolder(const QString& folder) {
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

QString folderNotWritableText(const QString& folder) {
    return QStringLiteral("帐套文件所在的文件夹 %1 不能写入，请检查该文件夹的权限！").arg(QDir::toNativeSeparators(folder));
}

// The connection behind a Database, for the engine's own files.
struct DatabaseAccess {
    static const std::shared_ptr<DatabaseImpl>& impl(const Database& db) { return db.impl_; }
};

namespace {

constexpr int kHeaderSize = 100;
constexpr int kPagesPerStep = 256;

FileCheck verdict(FileVerdict v, const QString& detail) { return {v, detail}; }

QString systemCause(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The file header alone tells a database of the books' kind from anything else, before SQLite
// is let near the file (it would take an empty file for a new database).
QString headerProblem(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The file cannot be read: %1").arg(file.errorString());
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize || std::memcmp(header.constData(), "SQLite format 3", 16) != 0)
        return QStringLiteral("The file is not a database.");
    const auto byte = [&header](int at) { return static_cast<unsigned char>(header[at]); };
    qint64 pageSize = (byte(16) << 8) | byte(17);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return QStringLiteral("The file is not a database.");
    // The books never use a write-ahead log, whose reading would make files beside this one.
    if (byte(18) != 1 || byte(19) != 1)
        return QStringLiteral("The file is not a database of this program.");
    if (file.size() % pageSize != 0)
        return QStringLiteral("The file is cut short.");
    return QString();
}

struct OwnConnection {
    sqlite3* db = nullptr;
    OwnConnection() = default;
    OwnConnection(const OwnConnection&) = delete;
    ~OwnConnection() { reset(); }
    void reset() {
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }
};

int openReadOnly(OwnConnection& c, const QString& path, bool immutable) {
    c.reset();
    // A URI, so that the file can be opened without any lock when its media take none.
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFile::encodeName(QFileInfo(path).absoluteFilePath()), "/") +
                           (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
    const int rc = sqlite3_open_v2(uri.constData(), &c.db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc == SQLITE_OK)
        sqlite3_extended_result_codes(c.db, 1);
    return rc;
}

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepared(sqlite3* db, const QByteArray& sql, int* rc) {
    sqlite3_stmt* raw = nullptr;
    *rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr);
    return Statement(raw, sqlite3_finalize);
}

QString message(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

bool isLockFailure(int rc) {
    return rc == SQLITE_IOERR_LOCK || rc == SQLITE_IOERR_RDLOCK || rc == SQLITE_IOERR_CHECKRESERVEDLOCK;
}

// The verdict for a failure while reading.
FileCheck readFailure(sqlite3* db, int rc) {
    switch (rc & 0xff) {
    case SQLITE_CORRUPT: return verdict(FileVerdict::Damaged, message(db));
    case SQLITE_NOTADB: return verdict(FileVerdict::NotADatabase, message(db));
    default: return verdict(FileVerdict::Unreadable, message(db));
    }
}

// Reads the first column of each row of `sql` into `rows`; SQLITE_DONE when all went well.
int readRows(sqlite3* db, const QByteArray& sql, const QString& bound, QStringList* rows) {
    int rc = SQLITE_OK;
    Statement st = prepared(db, sql, &rc);
    if (rc != SQLITE_OK)
        return rc;
    if (!bound.isNull()) {
        const QByteArray value = bound.toUtf8();
        sqlite3_bind_text(st.get(), 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        rows->append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)),
                                       sqlite3_column_bytes(st.get(), 0)));
    return rc;
}

// ---- the shape of a ledger ---------------------------------------------------------------

struct ExpectedColumn {
    QString name;
    Kind kind;
};
struct ExpectedTable {
    QString name;
    std::vector<ExpectedColumn> columns;
};
struct Expected {
    std::vector<ExpectedTable> tables;  // in the order created
    QString error;                      // why the schema could not be made
};

QString columnText(sqlite3_stmt* st, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

// The tables and columns of `schema` as SQLite itself reads them: the schema is made in a
// database in memory, so no second list of columns is kept anywhere.
Expected makeExpected(const QString& schema) {
    Expected e;
    OwnConnection c;
    if (sqlite3_open_v2(":memory:", &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK ||
        sqlite3_exec(c.db, schema.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        e.error = c.db ? message(c.db) : QStringLiteral("out of memory");
        return e;
    }
    int rc = SQLITE_OK;
    Statement tables = prepared(c.db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' "
                                      "ESCAPE '!' ORDER BY rowid", &rc);
    Statement columns = prepared(c.db, "SELECT name, type FROM pragma_table_info(?) ORDER BY cid", &rc);
    while (sqlite3_step(tables.get()) == SQLITE_ROW) {
        ExpectedTable table{columnText(tables.get(), 0), {}};
        const QByteArray name = table.name.toUtf8();
        sqlite3_reset(columns.get());
        sqlite3_bind_text(columns.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(columns.get()) == SQLITE_ROW)
            table.columns.push_back({columnText(columns.get(), 0),
                                     kindOf(reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1)))});
        e.tables.push_back(std::move(table));
    }
    return e;
}

// Made once per schema text for the life of the process.
std::shared_ptr<const Expected> expectedOf(const QString& schema) {
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<const Expected>> made;
    const std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<const Expected>& e = made[schema];
    if (!e)
        e = std::make_shared<const Expected>(makeExpected(schema));
    return e;
}

QByteArray quotedName(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return "\"" + quoted.toUtf8() + "\"";
}

// Thrown inside the checks when the file cannot be read; caught where the verdict is made.
struct ReadFailure {
    int rc;
};

void check(int rc, int wanted) {
    if (rc != wanted && rc != SQLITE_OK)
        throw ReadFailure{rc};
}

QString shownValue(sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_TEXT: {
        QString text = columnText(st, i);
        if (text.size() > 20)
            text = text.left(20) + QStringLiteral("…");
        return QStringLiteral("文字“%1”").arg(text);
    }
    case SQLITE_FLOAT: return QStringLiteral("小数 %1").arg(sqlite3_column_double(st, i), 0, 'g', 17);
    default: return QStringLiteral("二进制数据");
    }
}

// The first fault of the tables and columns, then of the record row; empty when none.
QString shapeFault(sqlite3* db, const LedgerShape& shape, const Expected& expected) {
    int rc = SQLITE_OK;
    QSet<QString> present;
    {
        Statement st = prepared(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", &rc);
        check(rc, SQLITE_OK);
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
            present.insert(fold(columnText(st.get(), 0)));
        check(rc, SQLITE_DONE);
    }
    Statement columns = prepared(db, "SELECT name, type FROM pragma_table_info(?)", &rc);
    check(rc, SQLITE_OK);
    for (const ExpectedTable& table : expected.tables) {
        if (!present.contains(fold(table.name)))
            return QStringLiteral("缺少数据表 %1").arg(table.name);
        QHash<QString, Kind> has;
        const QByteArray name = table.name.toUtf8();
        sqlite3_reset(columns.get());
        sqlite3_bind_text(columns.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW)
            has.insert(fold(columnText(columns.get(), 0)),
                       kindOf(reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1))));
        check(rc, SQLITE_DONE);
        for (const ExpectedColumn& column : table.columns) {
            const auto found = has.constFind(fold(column.name));
            if (found == has.cend())
                return QStringLiteral("数据表 %1 缺少列 %2").arg(table.name, column.name);
            // The declared type decides how every value of the column is read and written.
            if (*found != column.kind)
                return QStringLiteral("数据表 %1 的列 %2 类型不对").arg(table.name, column.name);
        }
    }

    if (shape.recordTable.isEmpty())
        return QString();
    Statement rows = prepared(db, "SELECT * FROM " + quotedName(shape.recordTable) + " LIMIT 2", &rc);
    check(rc, SQLITE_OK);
    QVariantMap row;
    int count = 0;
    QHash<QString, QString> named;  // folded -> as the schema writes it
    for (const ExpectedTable& table : expected.tables)
        if (fold(table.name) == fold(shape.recordTable))
            for (const ExpectedColumn& column : table.columns)
                named.insert(fold(column.name), column.name);
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        if (++count > 1)
            continue;
        for (int i = 0; i < sqlite3_column_count(rows.get()); ++i) {
            const QString name = QString::fromUtf8(sqlite3_column_name(rows.get(), i));
            row.insert(named.value(fold(name), name), columnValue(rows.get(), i));
        }
    }
    check(rc, SQLITE_DONE);
    if (count == 0)
        return QStringLiteral("数据表 %1 没有记录").arg(shape.recordTable);
    if (count > 1)
        return QStringLiteral("数据表 %1 应只有一条记录，却有多条").arg(shape.recordTable);
    return shape.recordFault ? shape.recordFault(row) : QString();
}

// The first value of a money column that is not a whole number of ten-thousandths; every row
// of every table is read.
QString moneyFault(sqlite3* db, const Expected& expected) {
    for (const ExpectedTable& table : expected.tables) {
        QList<QByteArray> money;
        for (const ExpectedColumn& column : table.columns)
            if (column.kind == Kind::Currency)
                money.append(quotedName(column.name));
        if (money.isEmpty())
            continue;
        QByteArray sql = "SELECT " + money.join(", ") + " FROM " + quotedName(table.name) + " WHERE ";
        for (int i = 0; i < money.size(); ++i)
            sql += (i ? " OR typeof(" : "typeof(") + money[i] + ") NOT IN ('integer', 'null')";
        sql += " LIMIT 1";
        int rc = SQLITE_OK;
        Statement st = prepared(db, sql, &rc);
        check(rc, SQLITE_OK);
        rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW) {
            check(rc, SQLITE_DONE);
            continue;
        }
        for (int i = 0; i < money.size(); ++i) {
            const int type = sqlite3_column_type(st.get(), i);
            if (type != SQLITE_INTEGER && type != SQLITE_NULL)
                return QStringLiteral("数据表 %1 的金额列 %2 存有%3，金额只能是整数的万分之一元")
                    .arg(table.name, QString::fromUtf8(sqlite3_column_name(st.get(), i)), shownValue(st.get(), i));
        }
    }
    return QString();
}

// The verdict on the shape of the open file `db`; with `wholeFile`, its money columns too.
FileCheck shapeCheck(sqlite3* db, const LedgerShape& shape, bool wholeFile) {
    const std::shared_ptr<const Expected> expected = expectedOf(shape.schema);
    if (!expected->error.isEmpty())
        return verdict(FileVerdict::Unreadable, QStringLiteral("The schema cannot be made: %1").arg(expected->error));
    try {
        QString fault = shapeFault(db, shape, *expected);
        if (fault.isEmpty() && wholeFile)
            fault = moneyFault(db, *expected);
        if (!fault.isEmpty())
            return verdict(FileVerdict::WrongShape, fault);
    } catch (const ReadFailure& failure) {
        return readFailure(db, failure.rc);
    }
    return verdict(FileVerdict::Ledger, QString());
}

FileCheck checkOpen(sqlite3* db, const QString& password, const LedgerShape& shape) {
    QStringList problems;
    int rc = readRows(db, "PRAGMA integrity_check(20)", QString(), &problems);
    if (rc != SQLITE_DONE)
        return readFailure(db, rc);
    if (problems != QStringList{QStringLiteral("ok")})
        return verdict(FileVerdict::Damaged, problems.join(QLatin1Char('\n')));

    QStringList format, stored;
    if (readRows(db, "SELECT value FROM qv_meta WHERE key = ?", QStringLiteral("format"), &format) != SQLITE_DONE ||
        format != QStringList{kLedgerFormat})
        return verdict(FileVerdict::Foreign, QStringLiteral("The file is not a database of this program."));
    rc = readRows(db, "SELECT value FROM qv_meta WHERE key = ?", QStringLiteral("password"), &stored);
    if (rc != SQLITE_DONE)
        return readFailure(db, rc);
    if (stored.size() != 1 || !verifySecret(password, stored.first()))
        return verdict(FileVerdict::BadPassword, QStringLiteral("Not a valid password."));
    return shapeCheck(db, shape, true);
}

}  // namespace

FileCheck checkLedgerShape(Database db, const LedgerShape& shape) {
    const std::shared_ptr<DatabaseImpl>& d = DatabaseAccess::impl(db);
    if (!d || d->closed)
        return verdict(FileVerdict::Unreadable, QStringLiteral("The database is closed."));
    return shapeCheck(d->db, shape, false);
}

FileCheck checkLedgerFile(const QString& path, const QString& password, const LedgerShape& shape) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return verdict(FileVerdict::Missing, QStringLiteral("Could not find file '%1'.").arg(path));
    if (!info.isFile())
        return verdict(FileVerdict::NotADatabase, QStringLiteral("'%1' is not a database file.").arg(path));
    if (const QString problem = headerProblem(path); !problem.isEmpty())
        return verdict(FileVerdict::NotADatabase, problem);

    OwnConnection c;
    int rc = openReadOnly(c, path, false);
    QStringList probe;
    if (rc == SQLITE_OK)
        rc = readRows(c.db, "SELECT count(*) FROM sqlite_schema", QString(), &probe);
    if (isLockFailure(rc)) {
        probe.clear();
        rc = openReadOnly(c, path, true);
        if (rc == SQLITE_OK)
            rc = readRows(c.db, "SELECT count(*) FROM sqlite_schema", QString(), &probe);
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        return c.db ? readFailure(c.db, rc) : verdict(FileVerdict::Unreadable, QString::fromUtf8(sqlite3_errstr(rc)));
    return checkOpen(c.db, password, shape);
}

bool backupDatabase(Database db, const QString& target, const CopyProgressFunction& progress) {
    static const char* const src = "engine::backupDatabase";
    DatabaseImpl& d = liveDatabase(DatabaseAccess::impl(db), src);
    // Half a change is no image of the books.
    if (d.inTrans || !sqlite3_get_autocommit(d.db))
        fail(engine_error::TransactionError, src,
             QStringLiteral("The database is being changed; it can be copied once the change is over."));

    const QString what = QStringLiteral("Cannot write \"%1\"").arg(target);
    OwnConnection out;
    int rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &out.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    if (rc != SQLITE_OK)
        failSql(out.db, rc, src, what);
    // The target is a new file that nobody reads until it is whole; the caller syncs it.
    exec(out.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", src, what);

    const auto pragma = [&d](const char* sql) -> qint64 {
        int rc = SQLITE_OK;
        Statement st = prepared(d.db, sql, &rc);
        return rc == SQLITE_OK && sqlite3_step(st.get()) == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
    };
    const qint64 pageSize = pragma("PRAGMA page_size");
    if (progress && !progress(0, pragma("PRAGMA page_count") * pageSize))
        return false;

    sqlite3_backup* backup = sqlite3_backup_init(out.db, "main", d.db, "main");
    if (!backup)
        failSql(out.db, sqlite3_errcode(out.db), src, what);
    for (;;) {
        errno = 0;
        rc = sqlite3_backup_step(backup, kPagesPerStep);
        const int cause = errno;
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            sqlite3_backup_finish(backup);
            QString text = what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(rc));
            if (cause != 0)
                text += QStringLiteral(" (%1)").arg(systemCause(cause));
            const int primary = rc & 0xff;
            fail(primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? engine_error::NotADatabase
                                                                       : engine_error::IoError,
                 src, text);
        }
        const qint64 total = sqlite3_backup_pagecount(backup);
        const qint64 done = total - sqlite3_backup_remaining(backup);
        if (progress && !progress(done * pageSize, total * pageSize)) {
            sqlite3_backup_finish(backup);
            return false;
        }
        if (rc == SQLITE_DONE)
            break;
    }
    rc = sqlite3_backup_finish(backup);
    if (rc != SQLITE_OK)
        failSql(out.db, rc, src, what);
    if (sqlite3_close(out.db) != SQLITE_OK)
        failSql(out.db, sqlite3_errcode(out.db), src, what);
    out.db = nullptr;
    return true;
}

}  // namespace engine
