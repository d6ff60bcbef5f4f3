// Writing a database into the books where they are, whole or not at all.
#include "platform/engine/Files.h"

#include "platform/engine/EngineInternal.h"
#include "platform/engine/SystemErrors.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <utility>

namespace engine {

namespace {

constexpr int kPagesPerStep = 256;

// Finishing a copy before it is done rolls back what it wrote into the books.
struct OwnBackup {
    sqlite3_backup* backup = nullptr;
    OwnBackup() = default;
    OwnBackup(const OwnBackup&) = delete;
    ~OwnBackup() { finish(); }
    int finish() { return backup ? sqlite3_backup_finish(std::exchange(backup, nullptr)) : SQLITE_OK; }
};

// A failure may leave the books' rollback to their next opening (SQLite does so after a full disk
// or an I/O error): the books are opened again here, so that they are as they were when the
// failure is told.
class RollBackUnlessDone {
public:
    RollBackUnlessDone(OwnConnection& books, const QString& path) : books_(books), path_(QFile::encodeName(path)) {}
    RollBackUnlessDone(const RollBackUnlessDone&) = delete;
    ~RollBackUnlessDone() {
        if (done_)
            return;
        books_.reset();
        OwnConnection again;
        if (sqlite3_open_v2(path_.constData(), &again.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX,
                            nullptr) == SQLITE_OK)
            sqlite3_exec(again.db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    void done() { done_ = true; }

private:
    OwnConnection& books_;
    QByteArray path_;
    bool done_ = false;
};

qint64 pragmaValue(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    qint64 value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

bool isNoDatabase(int rc) { return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT; }

// Opens the books for the copy: locked once read and until closed, so that no other program reads
// them half-written, with a rollback journal synced before the books are written, so that a
// failure or crash part-way is undone. Returns the result of the first reading of the books.
int openBooks(OwnConnection& c, const QString& books, const char* source, const QString& what) {
    c.reset();
    // Never created: a file made under the books' name would be other books than those every
    // other path leads to.
    const int rc = sqlite3_open_v2(QFile::encodeName(books).constData(), &c.db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (!QFileInfo::exists(books))
            fail(engine_error::FileNotFound, source, QStringLiteral("找不到文件“%1”。").arg(books));
        failSql(c.db, rc, source, what);
    }
    sqlite3_extended_result_codes(c.db, 1);
    if (sqlite3_db_readonly(c.db, "main") == 1)
        fail(engine_error::IoError, source, QStringLiteral("帐套文件“%1”不能写入，请检查该文件的权限！").arg(books));
    exec(c.db, "PRAGMA locking_mode=EXCLUSIVE", source, what);
    // The first statement that reads the books.
    const int read = sqlite3_exec(c.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    if (read == SQLITE_OK)
        exec(c.db, "PRAGMA synchronous=FULL", source, what);
    return read;
}

}  // namespace

bool copyDatabaseInto(const QString& source, const QString& books, const CopyProgressFunction& progress) {
    static const char* const src = "engine::copyDatabaseInto";
    const QString what = QStringLiteral("帐套文件“%1”不能写入").arg(books);

    OwnConnection from;
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFile::encodeName(QFileInfo(source).absoluteFilePath()), "/") +
                           "?mode=ro";
    int rc = sqlite3_open_v2(uri.constData(), &from.db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        failSql(from.db, rc, src, QStringLiteral("文件“%1”不能读取").arg(source));
    sqlite3_extended_result_codes(from.db, 1);
    const qint64 pageSize = pragmaValue(from.db, "PRAGMA page_size");
    const qint64 total = pragmaValue(from.db, "PRAGMA page_count") * pageSize;

    OwnConnection to;
    rc = openBooks(to, books, src, what);
    if (isNoDatabase(rc)) {
        // Books that SQLite cannot open at all hold nothing to keep (what a failing disk leaves):
        // emptied where they are, they take the copy like new books.
        to.reset();
        QFile file(books);
        if (!file.resize(0)) {
            const int error = errno;
            fail(engine_error::IoError, src, what + QStringLiteral("：") + fileErrorText(file, error));
        }
        rc = openBooks(to, books, src, what);
    }
    if (rc != SQLITE_OK)
        failSql(to.db, rc, src, what);

    if (progress && !progress(0, total))
        return false;
    RollBackUnlessDone rollBack(to, books);
    OwnBackup copy;
    copy.backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!copy.backup)
        failSql(to.db, sqlite3_errcode(to.db), src, what);
    for (;;) {
        beforeWrite(src);
        errno = 0;
        rc = sqlite3_backup_step(copy.backup, kPagesPerStep);
        const int cause = errno;
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_OK) {
            copy.finish();
            if ((rc & 0xff) == SQLITE_IOERR && cause != 0)
                fail(engine_error::IoError, src, what + QStringLiteral("：") + systemErrorText(cause));
            failSql(to.db, rc, src, what);
        }
        const qint64 done = qint64(sqlite3_backup_pagecount(copy.backup) - sqlite3_backup_remaining(copy.backup)) * pageSize;
        if (progress && !progress(done, total))
            return false;
    }
    rc = copy.finish();
    if (rc != SQLITE_OK)
        failSql(to.db, rc, src, what);
    rollBack.done();
    // Once done, the books are the copy: too late to cancel.
    if (progress)
        progress(total, total);
    return true;
}

}  // namespace engine
