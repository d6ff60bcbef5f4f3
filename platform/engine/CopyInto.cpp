// Writing a database into the books where they are, whole or not at all.
#include "platform/engine/Files.h"

#include "platform/engine/EngineInternal.h"
#include "platform/engine/FileBytes.h"
#include "platform/engine/SystemErrors.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace engine {

namespace {

constexpr int kPagesPerStep = 256;
constexpr int kPiece = 1 << 20;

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

// Whether the open books are damaged as the whole-file check tells it: SQLite's integrity check,
// which reads every page and also compares every index with its table.
bool damaged(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    bool sound = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr) == SQLITE_OK &&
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

// The books' file as the connection `db` holds it open. The books are read through it only: a
// descriptor of their own, once closed, would drop every POSIX lock this process holds on them,
// SQLite's among them, and let another program write into them meanwhile.
struct HeldFile {
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;

    explicit HeldFile(sqlite3* db) {
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
            !file->pMethods || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
            file = nullptr;
    }
    bool ok() const { return file != nullptr; }
    // Hands every piece of the file, in order, to `take` (which answers 0 or an errno); 0, or the
    // errno of the failure.
    template <typename Take>
    int read(Take take) const {
        QByteArray piece(kPiece, Qt::Uninitialized);
        for (sqlite3_int64 at = 0; at < size;) {
            const int n = int(std::min<sqlite3_int64>(piece.size(), size - at));
            errno = 0;
            if (file->pMethods->xRead(file, piece.data(), n, at) != SQLITE_OK)
                return errno != 0 ? errno : EIO;
            if (const int error = take(piece.constData(), n); error != 0)
                return error;
            at += n;
        }
        return 0;
    }
};

QString keptPrefix(const QString& books) { return QFileInfo(books).fileName() + QStringLiteral(".damaged-"); }

// The copies of damaged books kept beside `books`, newest first.
QFileInfoList keptCopies(const QString& books) {
    const QFileInfo info(books);
    QFileInfoList kept;
    for (const QFileInfo& file : QDir(info.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                                                       QDir::Time))
        if (file.fileName().startsWith(keptPrefix(books)))
            kept.append(file);
    return kept;
}

// A copy kept beside the books that holds exactly their bytes, compared piece by piece; empty
// when there is none.
QString keptAlready(const QString& books, const HeldFile& held) {
    for (const QFileInfo& file : keptCopies(books)) {
        if (file.size() != held.size)
            continue;
        Descriptor kept(::open(QFile::encodeName(file.absoluteFilePath()).constData(), O_RDONLY | O_CLOEXEC));
        if (kept.get() < 0)
            continue;
        QByteArray theirs(kPiece, Qt::Uninitialized);
        const int differs = held.read([&](const char* ours, int n) {
            qint64 got = 0;
            while (got < n) {
                const ssize_t r = ::read(kept.get(), theirs.data() + got, size_t(n - got));
                if (r < 0 && errno == EINTR)
                    continue;
                if (r <= 0)
                    return EIO;
                got += r;
            }
            return std::memcmp(ours, theirs.constData(), size_t(n)) == 0 ? 0 : EIO;
        });
        if (differs == 0)
            return file.absoluteFilePath();
    }
    return QString();
}

// Gives the whole file `from` the new name `to`, never over a file already there; 0 or an errno.
int renameNew(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems that cannot refuse to replace in a rename.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// Keeps the bytes of the damaged books `books`, which the connection `db` holds, in a file beside
// them; its path. A copy kept earlier that holds the same bytes is kept no second time. The new
// copy is written under a temporary name, and takes a name of kept books only when it is whole and
// synced. Raises, leaving no part of it, when they cannot be kept whole.
QString keepDamaged(const QString& books, sqlite3* db, const char* source) {
    const QFileInfo info(books);
    const QString folder = info.absolutePath();
    const QString stem = info.absoluteFilePath() + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString kept = stem;
    const auto refuse = [&](int error) {
        fail(engine_error::IoError, source,
             QStringLiteral("帐套文件“%1”已损坏。恢复前须先把它原样另存为“%2”，但不能保存：%3。"
                            "为了不丢失其中的数据，帐套没有恢复，帐套文件也没有改动。")
                 .arg(books, kept, systemErrorText(error)));
    };
    const HeldFile held(db);
    struct stat st {};
    if (!held.ok())
        refuse(EIO);
    if (::stat(QFile::encodeName(books).constData(), &st) != 0)
        refuse(errno);
    // A restore that failed or was cancelled has kept them already.
    if (const QString same = keptAlready(books, held); !same.isEmpty())
        return same;

    const QString temporaryName = info.fileName() + QStringLiteral(".damaged");
    removeStaleTemporaries(folder, temporaryName, QDateTime::currentDateTime());
    QByteArray temporary = QFile::encodeName(temporaryTemplate(folder, temporaryName));
    Descriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
    if (out.get() < 0)
        refuse(errno);
    // The mark of a copy still being written.
    ::flock(out.get(), LOCK_EX | LOCK_NB);
    int error = held.read([&](const char* data, int n) { return writeAll(out.get(), data, n) ? 0 : errno; });
    if (error == 0 && ::fchmod(out.get(), st.st_mode & 0666) != 0)
        error = errno;
    if (error == 0 && ::fsync(out.get()) != 0)
        error = errno;
    // Never over a file already there: an earlier restore may have kept other damaged books.
    for (int n = 2; error == 0; ++n) {
        error = renameNew(temporary, QFile::encodeName(kept));
        if (error == 0) {
            temporary = QFile::encodeName(kept);
            break;
        }
        if (error == EEXIST) {
            error = 0;
            kept = stem + QLatin1Char('-') + QString::number(n);
        }
    }
    if (error == 0)
        error = out.close();
    // The new name must outlive a crash as well as the bytes.
    if (error == 0)
        error = syncFolder(folder);
    if (error != 0) {
        ::unlink(temporary.constData());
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
        const QString path = keepDamaged(books, to.db, src);
        if (kept)
            *kept = path;
        return path;
    };
    rc = openBooks(to, books, src, what);
    if (isNoDatabase(rc)) {
        // SQLite cannot write into what it cannot open: emptied where they are, the books take the
        // copy like new books.
        const QString keptPath = QFileInfo(books).size() > 0 ? keep() : QString();
        to.reset();
        if (!keptPath.isEmpty())
            putBack.emplace(to, books, keptPath);
        QFile file(books);
        if (!file.resize(0)) {
            const int error = errno;
            fail(engine_error::IoError, src, what + QStringLiteral("：") + fileErrorText(file, error));
        }
        rc = openBooks(to, books, src, what);
    } else if (rc == SQLITE_OK && damaged(to.db)) {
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

QString keptDamagedCopy(const QString& books) {
    const QFileInfoList kept = keptCopies(books);
    return kept.isEmpty() ? QString() : kept.first().absoluteFilePath();
}

}  // namespace engine
