#pragma once
// One running program per set of books, whoever runs it: a lock on a file beside the books in the
// program folder, held for as long as the program runs. Another user, or the same user with
// another runtime folder, is refused as well; two installations (or two tests with their own
// program folders) never refuse each other.
//
// The lock is the kernel's (flock on the lock file), so it ends with the process however the
// process ends; the file itself stays and counts for nothing. It is made rw for the owner and
// the group (0660) so that the next user of the same group can take it; others cannot open it,
// so they cannot hold it against the group either.
#include <QString>

namespace forms {

class SingleInstance {
public:
    // Why tryAcquire gave no lock.
    enum class Refusal {
        None,
        Running,            // another program holds the books
        FolderNotWritable,  // no lock file could be made in the program folder
        LockFileUnusable,   // the lock file is there but cannot be opened or locked
    };

    explicit SingleInstance(const QString& programFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is now the only instance for the folder; otherwise refusal() says why.
    bool tryAcquire();
    bool isHeld() const { return fd_ >= 0; }
    Refusal refusal() const { return refusal_; }
    // The system's words for a LockFileUnusable refusal.
    QString systemError() const { return systemError_; }
    // Gives the lock up (also done by the destructor).
    void release();

    // The lock file of `programFolder`.
    static QString lockPathFor(const QString& programFolder);

private:
    QString path_;
    int fd_ = -1;
    Refusal refusal_ = Refusal::None;
    QString systemError_;
};

}  // namespace forms
