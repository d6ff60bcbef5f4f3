#pragma once
// The system's causes of a failed file operation, in the words the users read: Chinese, since
// the system's own texts (strerror, QFile::errorString) are English here.
#include <QString>
#include <cerrno>

class QFileDevice;

namespace engine {

// The cause `error` (an errno value) names; a number the system gave no name to is told as such.
QString systemErrorText(int error);
// Why `file` failed: the cause `error` names (errno taken right after the failed call), else the
// kind of failure `file` reports.
QString fileErrorText(const QFileDevice& file, int error = errno);

}  // namespace engine
