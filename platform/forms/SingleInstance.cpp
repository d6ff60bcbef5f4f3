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
    const auto refuse = [this](Refusal refusal, int error) {
        refusal_ = refusal;
        systemError_ = QString::fromLocal8Bit(std::strerror(error));
        return false;
    };
    const QByteArray path = QFile::encodeName(path_);
    int fd = -1;
    // Made or opened; once more when another process removed the file in between.
    for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kLockFileMode);
        if (fd >= 0) {
            ::fchmod(fd, kLockFileMode);  // the umask would take the group's write away
            break;
        }
        if (errno != EEXIST)
            return refuse(refusedByFolder(errno) ? Refusal::FolderNotWritable : Refusal::LockFileUnusable, errno);
        fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        // The lock needs no write access: a file made read-only by its owner still serves.
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT)
            return refuse(Refusal::LockFileUnusable, errno);
    }
    if (fd < 0)
        return refuse(Refusal::LockFileUnusable, ENOENT);
    // A lock of its own open file: a second lock of the same file, even in this process, is
    // refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(error == EWOULDBLOCK ? Refusal::Running : Refusal::LockFileUnusable, error);
    }
    fd_ = fd;
    return true;
}

void SingleInstance::release() {
    if (fd_ >= 0) {
        // The file stays: removing it would let a process that opened it just before lock a file
        // nobody else can find, beside a new one that another process locks.
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace forms
