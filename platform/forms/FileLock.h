#pragma once
// An open file that holds the file's exclusive flock() lock. The lock belongs to the open file,
// not to its name: it stays with the file through renames and links, and ends when the last
// descriptor of that open file is closed, which the kernel does however the process ends.
//
// Closing any descriptor of a file also gives up every POSIX (fcntl) lock this process holds on
// that file, SQLite's among them: a FileLock of a file that a connection of this process has open
// is kept until that connection is closed.

namespace forms {

class FileLock {
public:
    FileLock() = default;
    // Takes over `fd`, which already holds the lock (or -1 for none).
    explicit FileLock(int fd) : fd_(fd) {}
    ~FileLock() { reset(); }
    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Closes the descriptor: the lock ends unless another descriptor of the same open file remains.
    void reset();

private:
    int fd_ = -1;
};

}  // namespace forms
