/*
 * Writes, copies and syncs through raw descriptors, and clears away temporary files left by dead
 * writers. Failures travel through errno: writeAll leaves it set, and copyBytes and syncFolder
 * hand it back as their result. The template and the cleanup share one naming pattern, so a change
 * to either must be made in both.
 */
#include "platform/engine/FileBytes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            // A signal came before any byte was written, so the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // A return of zero sets no errno. Without this, copyBytes could return a stale 0,
            // which means success.
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

int copyBytes(int in, int out) {
    QByteArray piece(1 << 20, Qt::Uninitialized);
    // The output is rewound but not cut, so older content longer than the input would keep its
    // tail.
    if (::lseek(in, 0, SEEK_SET) < 0 || ::lseek(out, 0, SEEK_SET) < 0)
        return errno;
    for (;;) {
        const ssize_t n = ::read(in, piece.data(), size_t(piece.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (!writeAll(out, piece.constData(), n))
            return errno;
    }
}

int syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Kept before close, which may change errno.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

QString temporaryTemplate(const QString& folder, const QString& name) {
    return QDir(folder).filePath(QStringLiteral(".%1.XXXXXX").arg(name));
}

void removeStaleTemporaries(const QString& folder, const QString& name, const QDateTime& began) {
    // QTemporaryFile puts letters and digits in place of the Xs.
    const QRegularExpression own(QStringLiteral("^%1[A-Za-z0-9]{6}$")
                                     .arg(QRegularExpression::escape(QStringLiteral(".%1.").arg(name))));
    const QFileInfoList found = QDir(folder).entryInfoList(
        {QStringLiteral(".%1.*").arg(name)}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& file : found) {
        // The wildcard is wider than the template: for the name "a" it also lists ".a.b.Xy12Zq",
        // which the pattern refuses because exactly six letters or digits must follow ".a.".
        if (!own.match(file.fileName()).hasMatch() || file.lastModified() >= began)
            continue;
        const QByteArray path = QFile::encodeName(file.absoluteFilePath());
        // The name may have changed since the listing: O_NOFOLLOW refuses a symbolic link, and
        // O_NONBLOCK keeps a FIFO from stalling the open.
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat held {}, named {};
        // Locked by its writer, which is still at work; unlinked only while this lock is held, and
        // only when the name still leads to the file locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

}  // namespace engine
