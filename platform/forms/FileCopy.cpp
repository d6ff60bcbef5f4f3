#include "platform/forms/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forms {

namespace {

constexpr qint64 kPiece = 1 << 20;

CopyResult failed(const QString& text) { return {CopyStatus::Failed, text}; }

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Makes the rename itself durable.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

CopyResult copyFileAtomically(const QString& source, const QString& target,
                              const CopyProgress& progress) {
    const QFileInfo from(source);
    if (source.isEmpty() || !from.exists() || !from.isFile())
        return failed(QStringLiteral("Cannot find the file \"%1\".").arg(source));
    const QFileInfo to(target);
    const QString folder = to.absolutePath();
    if (target.isEmpty() || !QFileInfo(folder).isDir())
        return failed(QStringLiteral("Cannot find the folder \"%1\".").arg(folder));
    if (to.exists() && to.isDir())
        return failed(QStringLiteral("\"%1\" is a folder.").arg(target));
    if (to.exists() && sameFile(source, target))
        return failed(QStringLiteral("The source and the target are the same file."));

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("Cannot read \"%1\": %2").arg(source, in.errorString()));

    // Beside the target, so that the rename stays within one file system.
    QTemporaryFile out(QDir(folder).filePath(QStringLiteral(".%1.XXXXXX").arg(to.fileName())));
    if (!out.open())
        return failed(QStringLiteral("Cannot write into the folder \"%1\": %2")
                          .arg(folder, out.errorString()));

    const qint64 total = in.size();
    qint64 done = 0;
    if (progress && !progress(done, total))
        return {CopyStatus::Cancelled, QString()};
    QByteArray piece;
    for (;;) {
        piece = in.read(kPiece);
        if (piece.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return failed(QStringLiteral("Cannot read \"%1\": %2").arg(source, in.errorString()));
            break;
        }
        if (out.write(piece) != piece.size())
            return failed(QStringLiteral("Cannot write \"%1\": %2").arg(target, out.errorString()));
        done += piece.size();
        if (progress && !progress(done, total))
            return {CopyStatus::Cancelled, QString()};
    }

    if (!out.flush() || ::fsync(out.handle()) != 0)
        return failed(QStringLiteral("Cannot write \"%1\": %2").arg(target, systemError()));
    // A replaced file keeps its permissions; a new one takes the source's (the books are private).
    out.setPermissions(to.exists() ? QFile::permissions(target) : QFile::permissions(source));
    if (::rename(QFile::encodeName(out.fileName()).constData(),
                 QFile::encodeName(to.absoluteFilePath()).constData()) != 0)
        return failed(QStringLiteral("Cannot replace \"%1\": %2").arg(target, systemError()));
    out.setAutoRemove(false);
    syncFolder(folder);
    return {CopyStatus::Copied, QString()};
}

}  // namespace forms
