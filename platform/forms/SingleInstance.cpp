#include "platform/forms/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace forms {

QString SingleInstance::lockPathFor(const QString& programFolder) {
    const QFileInfo info(programFolder);
    QString folder = info.canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);

    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty() || !QDir().mkpath(base))
        base = QDir::tempPath();
    return QDir(base).filePath(QStringLiteral("quorvex-%1.lock").arg(QString::fromLatin1(hash)));
}

SingleInstance::SingleInstance(const QString& programFolder)
    : lock_(std::make_unique<QLockFile>(lockPathFor(programFolder))) {
    // Never by age: only a lock whose process is gone counts as stale.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() { release(); }

bool SingleInstance::tryAcquire() {
    if (!held_)
        held_ = lock_->tryLock(0);
    return held_;
}

void SingleInstance::release() {
    if (held_) {
        lock_->unlock();
        held_ = false;
    }
}

}  // namespace forms
