#include "platform/forms/SingleInstance.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace forms {

SingleInstance::SingleInstance(const QString& booksFile) : path_(booksFile) {}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::tryAcquire() {
    if (isHeld())
        return true;
    refusal_ = Refusal::None;
    error_ = 0;
    // Following every link to the file itself. Only who may write the books can hold their lock,
    // so that nobody who may merely read them keeps their owner out.
    const int fd = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error_ = errno;
        refusal_ = Refusal::Unusable;
        return false;
    }
    // A lock of its own open file: a second lock of the same file, even in this process, is
    // refused too.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            refusal_ = Refusal::Running;
        } else {
            refusal_ = Refusal::Unusable;
            error_ = error;
        }
        return false;
    }
    lock_ = FileLock(fd);
    return true;
}

void SingleInstance::release() { lock_.reset(); }

QString unusableBooksText(const QString& booksFile, int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读写帐套文件 %1 的权限，请检查该文件及其所在文件夹的权限！").arg(booksFile);
    case EROFS:
        return QStringLiteral("帐套文件 %1 在只读的文件系统上，不能写入！").arg(booksFile);
    case EISDIR:
        return QStringLiteral("帐套文件 %1 是一个文件夹，不是帐套数据文件！").arg(booksFile);
    case ELOOP:
        return QStringLiteral("帐套文件 %1 的符号链接层数过多或互相循环，找不到真正的帐套文件！").arg(booksFile);
    case ENOENT:
        return QStringLiteral("帐套文件 %1 不存在（如果它是符号链接，则是它所指向的文件不存在）！").arg(booksFile);
    case ENOLCK:
        return QStringLiteral("帐套文件 %1 所在的文件系统不支持文件锁，无法确认没有其他程序在使用该帐套！")
            .arg(booksFile);
    default:
        break;
    }
    return QStringLiteral("帐套文件 %1 不能打开或加锁（系统错误代码 %2）！").arg(booksFile, QString::number(error));
}

}  // namespace forms
