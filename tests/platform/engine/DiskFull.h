#pragma once
// A disk that fills up on request, for the tests of what a failed write leaves in the file.
// While it lives it is SQLite's default file system, so every connection opened meanwhile goes
// through it; they must all be closed before it goes.
#include <sqlite3.h>

#include <stdexcept>

namespace engine_test {

class DiskFull {
public:
    DiskFull() {
        if (real_)
            throw std::logic_error("one DiskFull at a time");
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "qv_test_diskfull";
        vfs_.szOsFile = int(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = open;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~DiskFull() {
        sqlite3_vfs_unregister(&vfs_);
        real_ = nullptr;
        full_ = false;
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

    // From now on a database file cannot grow: such writes fail with SQLITE_FULL. Writes within
    // the file, as rolling back makes, still succeed, as on a real full disk.
    void fill() { full_ = true; }

private:
    struct File {
        sqlite3_file base;
        bool database;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* real(sqlite3_file* f) { return of(f)->real(); }

    static int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
        if (full_ && of(f)->database) {
            sqlite3_int64 size = 0;
            real(f)->pMethods->xFileSize(real(f), &size);
            if (at + n > size)
                return SQLITE_FULL;
        }
        return real(f)->pMethods->xWrite(real(f), p, n, at);
    }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        static const sqlite3_io_methods methods = {
            1,
            [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); },
            [](sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return real(f)->pMethods->xRead(real(f), p, n, at); },
            write,
            [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); },
            [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
            [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); },
            [](sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); },
            [](sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); },
            [](sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); },
            [](sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); },
            [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
            [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // no shared memory, no mapping
        };
        File* file = of(f);
        file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
        file->real()->pMethods = nullptr;
        const int rc = real_->xOpen(real_, name, file->real(), flags, outFlags);
        file->base.pMethods = file->real()->pMethods ? &methods : nullptr;
        return rc;
    }

    static inline sqlite3_vfs* real_ = nullptr;
    static inline bool full_ = false;
    sqlite3_vfs vfs_{};
};

}  // namespace engine_test
