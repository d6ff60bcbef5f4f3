#pragma once
// One running program per installation: a lock per program folder, kept in the user's runtime
// folder. Two installations (or two tests with their own program folders) never refuse each
// other, and the lock left behind by a process that died is taken over.
#include <QString>
#include <memory>

class QLockFile;

namespace forms {

class SingleInstance {
public:
    explicit SingleInstance(const QString& programFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this is now the only instance for the folder; false while another holds it.
    bool tryAcquire();
    bool isHeld() const { return held_; }
    // Gives the lock up (also done by the destructor).
    void release();

    // Where the lock of `programFolder` lives.
    static QString lockPathFor(const QString& programFolder);

private:
    std::unique_ptr<QLockFile> lock_;
    bool held_ = false;
};

}  // namespace forms
