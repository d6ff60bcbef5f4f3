#include "platform/forms/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forms {

namespace {

constexpr mode_t kLockFileMode = 0660;

bool refusedByFolder(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

QString SingleInstance::lockPathFor(const QString& programFolder) {
    return QDir(programFolder).absoluteFilePath(QStringLiteral(".quorvex.lock"));
}

SingleInstance::SingleInstance(const QString& programFolder) : path_(lockPathFor(programFolder)) {}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::tryAcquire() {
    if (isHeld())
        return true;
    refusal_ = Refusal::None;
    systemError_.clear();
    const QByteArray path = QFile::encodeName(path_);
    // Never removed and made again: a file replaced under a waiting process would let two
    // processes each lock a file of their own.
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
        if (fd >= 0) {
            // The umask would take the group's write away.
            ::fchmod(fd, kLockFileMode);
            break;
        }
        if (errno != EEXIST) {
            refusal_ = refusedByFolder(errno) ? Refusal::FolderNotWritable : Refusal::LockFileUnusable;
            systemError_ = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        // The lock needs no write access: a file made read-only by its owner still serves.
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT) {
            refusal_ = Refusal::LockFileUnusable;
            systemError_ = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    if (fd < 0) {
        refusal_ = Refusal::LockFileUnusable;
        systemError_ = QString::fromLocal8Bit(std::strerror(ENOENT));
        return false;
    }
    // An open file description of its own: a second lock of the same file, even in this
    // process, is refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        refusal_ = error == EWOULDBLOCK ? Refusal::Running : Refusal::LockFileUnusable;
        systemError_ = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    fd_ = fd;
    return true;
}

void SingleInstance::release() {
    if (fd_ >= 0) {
        ::close(fd_);  // drops the lock; the file stays for the next start
        fd_ = -1;
    }
}

}  // namespace forms
