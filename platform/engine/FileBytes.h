#pragma once
// Bytes of whole files through the system's descriptors, for the copies that must say why they
// failed (errno) and reach the disk (fsync).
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

}  // namespace engine
