#pragma once
// One running program per set of books, whoever runs it and whichever path leads it there: the
// lock is on the books file itself (the file its path finally leads to), so every program folder
// whose books are a symbolic or hard link to one file meets the same lock, and there is no other
// file whose removal would let a second program in. Another user, or the same user with another
// runtime folder, is refused as well; two installations with books of their own (or two tests
// with their own program folders) never refuse each other.
//
// The lock is the kernel's (flock on an open descriptor of the books), so it ends with the process
// however the process ends and leaves nothing behind. It is independent of SQLite's own POSIX
// locks on the same file, but closing its descriptor would drop those (FileLock.h): it is held
// for the life of the program and given up only at the end. A restore writes into the books file
// itself, so the lock stays on the books.
#include "platform/forms/FileLock.h"

#include <QString>

namespace forms {

class SingleInstance {
public:
    // Why tryAcquire gave no lock.
    enum class Refusal {
        None,
        Running,   // another program holds the books
        Unusable,  // the books file cannot be opened for reading and writing, or not locked: error()
    };

    explicit SingleInstance(const QString& booksFile);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is now the only program of the books; otherwise refusal() says why. Call it
    // before this process opens the books in SQLite: a refusal closes the descriptor it opened.
    bool tryAcquire();
    bool isHeld() const { return lock_.isHeld(); }
    Refusal refusal() const { return refusal_; }
    // The system's error number of an Unusable refusal.
    int error() const { return error_; }
    QString booksFile() const { return path_; }
    // Gives the lock up (also done by the destructor).
    void release();

private:
    QString path_;
    FileLock lock_;
    Refusal refusal_ = Refusal::None;
    int error_ = 0;
};

// What the user is told when the books file `booksFile` cannot be locked for the system's
// `error` (an Unusable refusal): what is wrong, in Chinese; it asks to check permissions only when
// they are the cause.
QString unusableBooksText(const QString& booksFile, int error);

}  // namespace forms
