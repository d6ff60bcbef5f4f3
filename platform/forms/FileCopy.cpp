#include "platform/forms/FileCopy.h"

#include "platform/engine/FileBytes.h"
#include "platform/engine/SystemErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace forms {

namespace {

constexpr qint64 kPiece = 1 << 20;

CopyResult failed(const QString& text) { return {CopyStatus::Failed, text}; }

using Filling = std::function<CopyResult(QTemporaryFile& out)>;
using Placing = std::function<CopyResult(QTemporaryFile& out)>;

// Makes the new content in a temporary file beside the target and checks it; `place` then puts it
// in the target's place. The temporary file is removed afterwards unless `place` renamed it.
CopyResult throughTemporary(const QString& target, const Filling& fill, const CopyCheck& check, const Placing& place) {
    const QFileInfo to(target);
    const QString folder = to.absolutePath();
    if (target.isEmpty() || !QFileInfo(folder).isDir())
        return failed(QStringLiteral("找不到文件夹“%1”。").arg(folder));
    if (to.exists() && to.isDir())
        return failed(QStringLiteral("“%1”是一个文件夹。").arg(target));

    const QDateTime began = QDateTime::currentDateTime();
    engine::removeStaleTemporaries(folder, to.fileName(), began);
    // Beside the target, so that the rename stays within one file system.
    QTemporaryFile out(engine::temporaryTemplate(folder, to.fileName()));
    if (!out.open())
        return failed(QStringLiteral("文件夹“%1”不能写入：%2")
                          .arg(folder, engine::fileErrorText(out)));
    // Held until the file is renamed or removed: the mark of a copy still at work.
    ::flock(out.handle(), LOCK_EX | LOCK_NB);
    CopyResult filled = fill(out);
    if (!filled.ok())
        return filled;
    // Some file systems tell of a full disk only here.
    if (::fsync(out.handle()) != 0) {
        const int error = errno;
        return failed(QStringLiteral("文件“%1”不能写入：%2").arg(target, engine::systemErrorText(error)));
    }
    if (check) {
        if (const QString why = check(out.fileName()); !why.isEmpty())
            return failed(QStringLiteral("复制出的“%1”没有通过检查：%2").arg(target, why));
    }
    return place(out);
}

// Renames the copy over the target. A new target takes `newFilePermissions` unless `replacing`
// says otherwise.
Placing renamedOver(const QString& target, QFileDevice::Permissions newFilePermissions, const Replacing& replacing) {
    return [=](QTemporaryFile& out) -> CopyResult {
        const QFileInfo to(target);
        out.setPermissions(replacing.permissions ? *replacing.permissions
                           : to.exists()         ? modeOf(target)
                                                 : newFilePermissions);
        if (::rename(QFile::encodeName(out.fileName()).constData(),
                     QFile::encodeName(to.absoluteFilePath()).constData()) != 0) {
            const int error = errno;
            return failed(QStringLiteral("文件“%1”不能替换：%2").arg(target, engine::systemErrorText(error)));
        }
        out.setAutoRemove(false);
        engine::syncFolder(to.absolutePath());  // the rename itself made durable
        return {CopyStatus::Copied, QString()};
    };
}

// Copies `source` into the temporary file `out`, telling `progress`.
CopyResult copyInto(QFile& in, QTemporaryFile& out, const QString& source, const QString& target,
                    const CopyProgress& progress) {
    const qint64 total = in.size();
    qint64 done = 0;
    if (progress && !progress(done, total))
        return {CopyStatus::Cancelled, QString()};
    for (;;) {
        const QByteArray piece = in.read(kPiece);
        if (piece.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                return failed(QStringLiteral("文件“%1”不能读取：%2").arg(source, engine::fileErrorText(in)));
            return {CopyStatus::Copied, QString()};
        }
        if (!engine::writeAll(out.handle(), piece.constData(), piece.size())) {
            const int error = errno;
            return failed(QStringLiteral("文件“%1”不能写入：%2").arg(target, engine::systemErrorText(error)));
        }
        done += piece.size();
        if (progress && !progress(done, total))
            return {CopyStatus::Cancelled, QString()};
    }
}

// Copies the regular file `source` through a temporary file beside `target`, which `place` then
// takes on.
CopyResult copyThrough(const QString& source, const QString& target, const CopyProgress& progress,
                       const CopyCheck& check, const Placing& place) {
    const QFileInfo from(source);
    if (source.isEmpty() || !from.exists() || !from.isFile())
        return failed(QStringLiteral("找不到文件“%1”。").arg(source));
    const QFileInfo to(target);
    if (!target.isEmpty() && to.exists() && !to.isDir() && sameFile(source, target))
        return failed(QStringLiteral("源文件和目标文件是同一个文件。"));

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("文件“%1”不能读取：%2").arg(source, engine::fileErrorText(in)));
    return throughTemporary(
        target, [&](QTemporaryFile& out) { return copyInto(in, out, source, target, progress); }, check, place);
}

}  // namespace

bool sameFile(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QFileDevice::Permissions modeOf(const QString& path) {
    constexpr QFileDevice::Permissions user = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    return QFile::permissions(path) & ~user;
}

CopyResult copyFileAtomically(const QString& source, const QString& target,
                              const CopyProgress& progress, const CopyCheck& check,
                              const Replacing& replacing) {
    // A new copy of the books is as private as the books.
    return copyThrough(source, target, progress, check, renamedOver(target, modeOf(source), replacing));
}

CopyResult copyFileThrough(const QString& source, const QString& target, const CopyProgress& progress,
                           const CopyCheck& check, const CopyPlacing& place) {
    return copyThrough(source, target, progress, check,
                       [&](QTemporaryFile& out) { return place(out.fileName()); });
}

CopyResult writeFileAtomically(const QString& target, const FileFiller& fill,
                               QFileDevice::Permissions permissions, const CopyCheck& check) {
    return throughTemporary(target, [&](QTemporaryFile& out) { return fill(out.fileName()); }, check,
                            renamedOver(target, permissions, {}));
}

}  // namespace forms
