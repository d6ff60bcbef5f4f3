// Checking a ledger file without writing it, and the consistent copy of an open database.
#include "platform/engine/Files.h"

#include "platform/engine/EngineInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>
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

FileCheck checkOpen(sqlite3* db, const QString& password, const QStringList& tables) {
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

    for (const QString& table : tables) {
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        Statement st = prepared(db, "SELECT * FROM \"" + quoted.toUtf8() + "\" WHERE 0", &rc);
        if (rc != SQLITE_OK)
            return verdict(FileVerdict::MissingTable, QStringLiteral("The table %1 is missing.").arg(table));
    }
    return verdict(FileVerdict::Ledger, QString());
}

}  // namespace

FileCheck checkLedgerFile(const QString& path, const QString& password, const QStringList& tables) {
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
    return checkOpen(c.db, password, tables);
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
