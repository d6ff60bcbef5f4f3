#pragma once
// Copies one file atomically: the data goes into a temporary file beside the target, is
// checked, flushed to disk and then renamed over the target (or handed to the caller, who puts it
// in the target's place otherwise). A failed, refused or cancelled copy leaves the target exactly
// as it was and no temporary file behind. No dialog is shown here.
//
// The temporary file is named ".<target name>.XXXXXX" (six letters or digits) and held under an
// exclusive flock() lock while the copy works on it. A copy that was killed leaves it behind,
// unlocked; the next copy to the same target name in that folder removes every such file that
// no copy holds locked and that was last written before that copy began (a copy that has just
// made its file may not hold the lock yet). Other files are never touched.
#include <QFileDevice>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace forms {

enum class CopyStatus { Copied, Cancelled, Failed };

struct CopyResult {
    CopyResult() = default;
    CopyResult(CopyStatus status, QString error) : status(status), error(std::move(error)) {}

    CopyStatus status = CopyStatus::Failed;
    QString error;  // what failed, in Chinese, with the system's cause
    bool ok() const { return status == CopyStatus::Copied; }
};

// True when both paths lead to one existing file: the same device and inode, so symbolic and
// hard links and other spellings of a path all count.
bool sameFile(const QString& a, const QString& b);

// The permissions of the file `path` as its mode gives them: owner, group and others, without the
// current user's own access that QFile::permissions adds (for root, writing whatever the mode).
QFileDevice::Permissions modeOf(const QString& path);

// How the new file takes the target's place.
struct Replacing {
    // The permissions it takes. Without them a replaced file keeps its own, and a new one takes
    // those of the source.
    std::optional<QFileDevice::Permissions> permissions;
};

// Called after each piece with the bytes copied so far and the total; returning false cancels.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;

// Looks at the finished temporary file before it takes the target's place: empty text accepts
// it, anything else is the reason it may not.
using CopyCheck = std::function<QString(const QString& path)>;

// Copies the regular file `source` to the path `target` (a file path, not a folder), replacing
// a file already there. Refuses a source that is the target itself.
CopyResult copyFileAtomically(const QString& source, const QString& target,
                              const CopyProgress& progress = {}, const CopyCheck& check = {},
                              const Replacing& replacing = {});

// Puts the checked copy at `path` (the temporary file) in the target's place some other way than
// by renaming it, e.g. by writing its content into the target; the temporary file is removed
// afterwards whatever it answers.
using CopyPlacing = std::function<CopyResult(const QString& path)>;

// As copyFileAtomically, up to the check; then `place` takes the copy on, and its answer is the
// copy's. Progress covers the copy into the temporary file only.
CopyResult copyFileThrough(const QString& source, const QString& target, const CopyProgress& progress,
                           const CopyCheck& check, const CopyPlacing& place);

// Makes the content of the new file: writes it into the empty file at `path`.
using FileFiller = std::function<CopyResult(const QString& path)>;

// As copyFileAtomically, with the content made by `fill`; a new target takes `permissions`.
CopyResult writeFileAtomically(const QString& target, const FileFiller& fill,
                               QFileDevice::Permissions permissions, const CopyCheck& check = {});

}  // namespace forms
