// Opening and creating files: the format marker, the lock, and the password or account check
// come before any connection is handed to a Database.
#include "platform/engine/EngineInternal.h"
#include "platform/engine/Files.h"
#include "platform/engine/Secrets.h"
#include "platform/engine/SystemErrors.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace engine {

namespace impl {

namespace {

// The marker that tells a workgroup file of ours from any other SQLite file.
const QString kWorkgroupFormat = QStringLiteral("quorvex-workgroup 1");

QString gSystemDB;

// A connection that closes itself unless handed on.
struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    ~Connection() {
        if (db)
            sqlite3_close_v2(db);
    }
    sqlite3* release() { return std::exchange(db, nullptr); }
};

// Opens an existing file and, when exclusive, takes its lock at once so that no other
// connection of this or another process can open it meanwhile.
void openConnection(Connection& c, const QString& path, bool exclusive, bool readOnly, const char* source) {
    // A connection is used by one thread at a time, so SQLite's own locking per call is not needed.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_PRIVATECACHE |
                      SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &c.db, flags, nullptr);
    if (rc != SQLITE_OK) {
        if (!QFileInfo::exists(path))
            fail(engine_error::FileNotFound, source, QStringLiteral("找不到文件“%1”。").arg(path));
        failSql(c.db, rc, source, QStringLiteral("文件“%1”不能打开").arg(path));
    }
    sqlite3_extended_result_codes(c.db, 1);
    if (!readOnly && sqlite3_db_readonly(c.db, "main") == 1)
        fail(engine_error::IoError, source, QStringLiteral("文件“%1”不能写入，请检查该文件的权限！").arg(path));
    const QString what = QStringLiteral("文件“%1”不能打开").arg(path);
    if (exclusive)
        exec(c.db, "PRAGMA locking_mode=EXCLUSIVE", source, what);
    // Reading the schema tells a database from any other file; in exclusive mode the lock
    // taken here is kept until the connection closes.
    exec(c.db, readOnly || !exclusive ? "BEGIN; SELECT count(*) FROM sqlite_schema; COMMIT"
                                      : "BEGIN EXCLUSIVE; SELECT count(*) FROM sqlite_schema; COMMIT",
         source, what);
}

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// A one-off statement with text values bound; an unknown table is some other program's file.
Statement prepareOnce(sqlite3* db, const char* sql, const QStringList& values, const char* source) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement st(raw, sqlite3_finalize);
    if (rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_ERROR)
            fail(engine_error::NotADatabase, source, QStringLiteral("文件不是本程序的数据库。"));
        failSql(db, rc, source, QStringLiteral("文件不能读取"));
    }
    for (int i = 0; i < values.size(); ++i) {
        const QByteArray v = values[i].toUtf8();
        sqlite3_bind_text(st.get(), i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    return st;
}

// The text of the first row's first column; nullopt when there is no row.
std::optional<QString> firstText(sqlite3* db, const char* sql, const QStringList& values, const char* source) {
    Statement st = prepareOnce(db, sql, values, source);
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        failSql(db, rc, source, QStringLiteral("文件不能读取"));
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0)),
                             sqlite3_column_bytes(st.get(), 0));
}

QString readMeta(sqlite3* db, const char* key, const char* source) {
    const auto value = firstText(db, "SELECT value FROM qv_meta WHERE key = ?", {QString::fromLatin1(key)}, source);
    if (!value)
        fail(engine_error::NotADatabase, source, QStringLiteral("文件不是本程序的数据库。"));
    return *value;
}

void checkFormat(sqlite3* db, const QString& format, const char* source) {
    if (readMeta(db, "format", source) != format)
        fail(engine_error::NotADatabase, source, QStringLiteral("文件不是本程序的数据库。"));
}

// Creates the file with owner-only permissions; refuses one that exists.
void createNewFile(const QString& path, const char* source) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;  // before the folder check, which may change it
        if (error == EEXIST)
            fail(engine_error::FileInUse, source, QStringLiteral("文件“%1”已经存在。").arg(path));
        const QString folder = QFileInfo(path).absolutePath();
        if (!canWriteFolder(folder))
            fail(engine_error::IoError, source, folderNotWritableText(folder));
        fail(engine_error::IoError, source,
             QStringLiteral("文件“%1”不能创建：%2").arg(path, systemErrorText(error)));
    }
    ::close(fd);
}

void execBound(sqlite3* db, const char* sql, const QStringList& values, const char* source) {
    Statement st = prepareOnce(db, sql, values, source);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_DONE)
        failSql(db, rc, source, QStringLiteral("文件不能写入"));
}

QString passwordOf(const QString& connect) {
    const int at = int(connect.indexOf(QLatin1String("PWD="), 0, Qt::CaseInsensitive));
    return at < 0 ? QString() : connect.mid(at + 4);
}

void requireFile(const QString& path, const char* source) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        fail(engine_error::FileNotFound, source, QStringLiteral("找不到文件“%1”。").arg(path));
    if (!info.isFile())
        fail(engine_error::NotADatabase, source, QStringLiteral("“%1”不是数据库文件。").arg(path));
}

// A page cache that holds the working set of a large account set (the default is 2 MB), so that
// an operation's transaction neither reads pages again nor spills them to the file half-way.
void tune(sqlite3* db, const char* source) {
    exec(db, "PRAGMA cache_size=-65536", source, QStringLiteral("文件不能打开"));
}

std::shared_ptr<DatabaseImpl> adopt(Connection& c, const QString& path) {
    auto d = std::make_shared<DatabaseImpl>();
    d->path = path;
    d->db = c.release();
    return d;
}

}  // namespace

}  // namespace impl

Database Workspace::openDatabase(const QString& path, bool exclusive, bool readOnly, const QString& connect) {
    static const char* const src = "Workspace::openDatabase";
    if (!valid_)
        fail(engine_error::ObjectClosed, src, QStringLiteral("对象无效或不再可用：没有工作区。"));
    requireFile(path, src);
    // Found here rather than at the first change, where SQLite could only say the database is
    // read-only while the file itself can be written.
    if (!readOnly) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!canWriteFolder(folder))
            fail(engine_error::IoError, src, folderNotWritableText(folder));
    }
    Connection c;
    openConnection(c, path, exclusive, readOnly, src);
    checkFormat(c.db, kLedgerFormat, src);
    const QString stored = readMeta(c.db, "password", src);
    if (const QString fault = secretHashFault(stored); !fault.isEmpty())
        fail(engine_error::BadPassword, src, QStringLiteral("数据库密码不能核对：%1。").arg(fault));
    if (!verifySecret(passwordOf(connect), stored))
        fail(engine_error::BadPassword, src, QStringLiteral("密码无效。"));
    if (!readOnly)
        exec(c.db, "PRAGMA journal_mode=DELETE", src, QStringLiteral("文件不能打开"));
    tune(c.db, src);
    registerFunctions(c.db, src);
    return Database(adopt(c, path));
}

void DBEngine::setSystemDB(const QString& path) { gSystemDB = path; }
QString DBEngine::systemDB() { return gSystemDB; }

Workspace DBEngine::createWorkspace(const QString& name, const QString& user, const QString& password) {
    Q_UNUSED(name);
    static const char* const src = "DBEngine::createWorkspace";
    requireFile(gSystemDB, src);
    Connection c;
    openConnection(c, gSystemDB, false, true, src);
    checkFormat(c.db, kWorkgroupFormat, src);
    const auto stored = firstText(c.db, "SELECT hash FROM qv_accounts WHERE name = ?", {user}, src);
    if (const QString fault = secretHashFault(stored.value_or(QString())); !fault.isEmpty())
        fail(engine_error::BadAccount, src, QStringLiteral("工作组帐户的密码不能核对：%1。").arg(fault));
    if (!stored || !verifySecret(password, *stored))
        fail(engine_error::BadAccount, src, QStringLiteral("帐户名或密码无效。"));
    Workspace w;
    w.valid_ = true;
    w.user_ = user;
    return w;
}

Workspace DBEngine::defaultWorkspace() {
    Workspace w;
    w.valid_ = true;
    w.user_ = QStringLiteral("admin");
    return w;
}

void precheckConnection(const QString& workgroupFile, const QString& user, const QString& workgroupPassword,
                        const QString& ledgerFile, const QString& databasePassword) {
    static const char* const src = "engine::precheckConnection";
    // Read-only and not exclusive, and closed before return, so that the connection's own
    // exclusive open never finds the file taken; a file locked by another process is busy here
    // at once, never waited for.
    const auto storedIn = [](const QString& path, const QString& format, const auto& read) -> QString {
        try {
            requireFile(path, src);
            Connection c;
            openConnection(c, path, false, true, src);
            checkFormat(c.db, format, src);
            return read(c.db);
        } catch (const NumberedError&) {
            return QString();
        }
    };
    const QString account = storedIn(workgroupFile, kWorkgroupFormat, [&](sqlite3* db) {
        return firstText(db, "SELECT hash FROM qv_accounts WHERE name = ?", {user}, src).value_or(QString());
    });
    const QString ledger = storedIn(ledgerFile, kLedgerFormat, [](sqlite3* db) { return readMeta(db, "password", src); });
    // Both read first, so that the two checks start together.
    precheckSecret(workgroupPassword, account);
    precheckSecret(databasePassword, ledger);
}

Database createDatabase(const QString& path, const QString& password) {
    static const char* const src = "engine::createDatabase";
    const QString hash = hashSecret(password);
    createNewFile(path, src);
    try {
        Connection c;
        openConnection(c, path, true, false, src);
        const QString what = QStringLiteral("数据库不能创建");
        exec(c.db, kMetaTable, src, what);
        execBound(c.db, "INSERT INTO qv_meta (key, value) VALUES (?, ?), (?, ?)",
                  {QStringLiteral("format"), kLedgerFormat, QStringLiteral("password"), hash}, src);
        tune(c.db, src);
        registerFunctions(c.db, src);
        return Database(adopt(c, path));
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

void createWorkgroup(const QString& path, const QString& user, const QString& password) {
    static const char* const src = "engine::createWorkgroup";
    const QString hash = hashSecret(password);
    createNewFile(path, src);
    try {
        Connection c;
        openConnection(c, path, true, false, src);
        const QString what = QStringLiteral("工作组信息文件不能创建");
        exec(c.db, "BEGIN", src, what);
        exec(c.db, kMetaTable, src, what);
        exec(c.db, "CREATE TABLE qv_accounts (name TEXT PRIMARY KEY COLLATE NOCASE, hash TEXT NOT NULL)", src, what);
        execBound(c.db, "INSERT INTO qv_meta (key, value) VALUES (?, ?)", {QStringLiteral("format"), kWorkgroupFormat}, src);
        execBound(c.db, "INSERT INTO qv_accounts (name, hash) VALUES (?, ?)", {user, hash}, src);
        exec(c.db, "COMMIT", src, what);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

}  // namespace engine
