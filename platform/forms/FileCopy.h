#pragma once
// Copies one file atomically: the data goes into a temporary file beside the target, is
// flushed to disk and then renamed over the target. A failed or cancelled copy leaves the
// target exactly as it was and no temporary file behind. No dialog is shown here.
#include <QString>
#include <functional>

namespace forms {

enum class CopyStatus { Copied, Cancelled, Failed };

struct CopyResult {
    CopyStatus status = CopyStatus::Failed;
    QString error;  // English description of a failure
    bool ok() const { return status == CopyStatus::Copied; }
};

// Called after each piece with the bytes copied so far and the total; returning false cancels.
using CopyProgress = std::function<bool(qint64 done, qint64 total)>;

// Copies the regular file `source` to the path `target` (a file path, not a folder), replacing
// a file already there. Refuses a source that is the target itself.
CopyResult copyFileAtomically(const QString& source, const QString& target,
                              const CopyProgress& progress = {});

}  // namespace forms
