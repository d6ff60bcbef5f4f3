#pragma once
// Copies one file atomically: the data goes into a temporary file beside the target, is
// checked, flushed to disk and then renamed over the target. A failed, refused or cancelled copy
// leaves the target exactly as it was and no temporary file behind. No dialog is shown here.
//
// The temporary file is named ".<target name>.XXXXXX" (six letters or digits) and held under an
// exclusive flock() lock while the copy works on it. A copy that was killed leaves it behind,
// unlocked; the next copy to the same target name in that folder removes every such file that
// no copy holds locked and that was last written before that copy began (a copy that has just
// made its file may not hold the lock yet). Other files are never touched.
#include <QFileDevice>
#include <QString>
#include <functional>

namespace forms {

enum class CopyStatus { Copied, Cancelled, Failed };

struct CopyResult {
    CopyStatus status = CopyStatus::Failed;
    QString error;  // what failed, in Chinese, with the system's cause
    bool ok() const { return status == CopyStatus::Copied; }
};

// Called after each piece with the bytes copied so far and the total; returning false cancels.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;

// Looks at the finished temporary file before it takes the target's place: empty text accepts
// it, anything else is the reason it may not.
using CopyCheck = std::function<QString(const QString& path)>;

// Copies the regular file `source` to the path `target` (a file path, not a folder), replacing
// a file already there. Refuses a source that is the target itself.
CopyResult copyFileAtomically(const QString& source, const QString& target,
                              const CopyProgress& progress = {}, const CopyCheck& check = {});

// Makes the content of the new file: writes it into the empty file at `path`.
using FileFiller = std::function<CopyResult(const QString& path)>;

// As copyFileAtomically, with the content made by `fill`; a new target takes `permissions`.
CopyResult writeFileAtomically(const QString& target, const FileFiller& fill,
                               QFileDevice::Permissions permissions, const CopyCheck& check = {});

}  // namespace forms
