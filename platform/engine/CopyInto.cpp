// Writing a database into the books where they are, whole or not at all.
#include "platform/engine/Files.h"

#include "platform/engine/EngineInternal.h"
#include "platform/engine/FileBytes.h"
#include "platform/engine/SystemErrors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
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

bool isNoDatabase(int rc) { return (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT; }

// Whether SQLite finds the open books damaged; every page is read once.
bool pagesDamaged(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    bool sound = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK &&
                 sqlite3_step(st) == SQLITE_ROW &&
                 qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
    sound = sound && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return !sound;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // 0, or the errno of a failed close (where some file systems tell of a full disk).
    int close() { return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno; }

private:
    int fd_;
};

// Keeps the bytes of the damaged books `books` in a new file beside them, synced with its name;
// its path. Raises, leaving no part of it, when they cannot be kept whole.
QString keepDamaged(const QString& books, const char* source) {
    const QFileInfo info(books);
    const QString stem = info.absoluteFilePath() + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = stem;
    const auto refuse = [&](int error) {
        fail(engine_error::IoError, source,
             QStringLiteral("帐套文件“%1”已损坏。恢复前须先把它原样另存为“%2”，但不能保存：%3。"
                            "为了不丢失其中的数据，帐套没有恢复，帐套文件也没有改动。")
                 .arg(books, kept, systemErrorText(error)));
    };
    Descriptor in(::open(QFile::encodeName(books).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
        refuse(errno);
    // Never over a file already there: an earlier restore may have kept other damaged books.
    int made = -1;
    for (int n = 2; made < 0; ++n) {
        made = ::open(QFile::encodeName(kept).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (made < 0 && errno != EEXIST)
            refuse(errno);
        if (made < 0)
            kept = stem + QLatin1Char('-') + QString::number(n);
    }
    Descriptor out(made);
    int error = copyBytes(in.get(), out.get());
    if (error == 0 && ::fchmod(out.get(), st.st_mode & 0666) != 0)
        error = errno;
    if (error == 0 && ::fsync(out.get()) != 0)
        error = errno;
    if (error == 0)
        error = out.close();
    if (error != 0) {
        ::unlink(QFile::encodeName(kept).constData());
        refuse(error);
    }
    // The new name must outlive a crash as well as the bytes.
    if ((error = syncFolder(info.absolutePath())) != 0) {
        ::unlink(QFile::encodeName(kept).constData());
        refuse(error);
    }
    return kept;
}

// Books emptied to take a copy that did not finish get their own bytes back from the copy kept of
// them, once the rollback has left them empty; a rollback still due would empty them again, so
// its journal goes too. Should that fail, the kept copy still holds them.
class PutBackUnlessDone {
public:
    PutBackUnlessDone(OwnConnection& books, const QString& path, const QString& kept)
        : books_(books), path_(QFile::encodeName(path)), kept_(QFile::encodeName(kept)) {}
    PutBackUnlessDone(const PutBackUnlessDone&) = delete;
    ~PutBackUnlessDone() {
        if (done_)
            return;
        books_.reset();
        Descriptor from(::open(kept_.constData(), O_RDONLY | O_CLOEXEC));
        Descriptor to(::open(path_.constData(), O_WRONLY | O_CLOEXEC));
        if (from.get() < 0 || to.get() < 0 || ::ftruncate(to.get(), 0) != 0 || copyBytes(from.get(), to.get()) != 0 ||
            ::fsync(to.get()) != 0)
            return;
        ::unlink((path_ + "-journal").constData());
    }
    void done() { done_ = true; }

private:
    OwnConnection& books_;
    QByteArray path_;
    QByteArray kept_;
    bool done_ = false;
};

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

bool copyDatabaseInto(const QString& source, const QString& books, const CopyProgressFunction& progress, QString* kept) {
    static const char* const src = "engine::copyDatabaseInto";
    const QString what = QStringLiteral("帐套文件“%1”不能写入").arg(books);

    OwnConnection from;
    int rc = sqlite3_open_v2(readOnlyUri(source).constData(), &from.db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_PRIVATECACHE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        failSql(from.db, rc, src, QStringLiteral("文件“%1”不能读取").arg(source));
    sqlite3_extended_result_codes(from.db, 1);
    const qint64 pageSize = pragmaValue(from.db, "PRAGMA page_size");
    const qint64 total = pragmaValue(from.db, "PRAGMA page_count") * pageSize;

    OwnConnection to;
    std::optional<PutBackUnlessDone> putBack;
    const auto keep = [&] {
        const QString path = keepDamaged(books, src);
        if (kept)
            *kept = path;
        return path;
    };
    rc = openBooks(to, books, src, what);
    if (isNoDatabase(rc)) {
        // SQLite cannot write into what it cannot open: emptied where they are, the books take the
        // copy like new books.
        to.reset();
        if (QFileInfo(books).size() > 0)
            putBack.emplace(to, books, keep());
        QFile file(books);
        if (!file.resize(0)) {
            const int error = errno;
            fail(engine_error::IoError, src, what + QStringLiteral("：") + fileErrorText(file, error));
        }
        rc = openBooks(to, books, src, what);
    } else if (rc == SQLITE_OK && pagesDamaged(to.db)) {
        keep();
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
    if (putBack)
        putBack->done();
    // Once done, the books are the copy: too late to cancel.
    if (progress)
        progress(total, total);
    return true;
}

}  // namespace engine
