#pragma once
// Bytes of whole files through the system's descriptors, for the copies that must say why they
// failed (errno) and reach the disk (fsync).
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace engine {

// Writes all `size` bytes of `data`, however many calls the system takes; false with errno set
// when it cannot (a short write is followed by the call that says why).
bool writeAll(int fd, const char* data, qint64 size);

// Copies all of `in` from its start into `out` from its start; 0, or the errno of the failure.
int copyBytes(int in, int out);

// Makes the names in `folder` (a file made or renamed there) outlive a crash; 0, or the errno of
// the failure.
int syncFolder(const QString& folder);

// Where a new file for `name` in `folder` is first written, for QTemporaryFile: ".<name>.XXXXXX".
// Its writer holds an exclusive flock() on it until it has renamed or removed it.
QString temporaryTemplate(const QString& folder, const QString& name);

// Removes the temporaries for `name` in `folder` whose writers were killed before they could
// remove them: files named as temporaryTemplate makes them, that nobody holds locked and that were
// last written before `began` (a writer that has just made its file may not hold the lock yet).
// Other files are never touched.
void removeStaleTemporaries(const QString& folder, const QString& name, const QDateTime& began);

}  // namespace engine
