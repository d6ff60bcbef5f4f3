#pragma once
// Files of books as disks and crashes leave them, for the backup and restore tests.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>
#include <linux/capability.h>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The first column of the first row of `sql` in the database at `path`, read as text.
inline QString firstValue(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QString value = QStringLiteral("<unreadable>");
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// Runs `sql` on the file at `path` straight through SQLite, as another program might leave it.
inline bool changeFile(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    const bool done = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                      sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// Overwrites page `page` (counted from 1) of the file at `path` with noise, as a failing disk would.
inline void damagePage(const QString& path, qint64 page, qint64 pageSize) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * pageSize))
        throw std::runtime_error("cannot damage the file");
    QByteArray noise(pageSize, Qt::Uninitialized);
    for (qint64 i = 0; i < pageSize; ++i)
        noise[i] = static_cast<char>(i * 131 % 253);
    f.write(noise);
}

// Overwrites the whole page at the root of `table` with noise; the file's first page (its header
// and the list of tables) stays intact.
inline void damageRootPageOf(const QString& path, const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    qint64 pageSize = 0, root = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT (SELECT page_size FROM pragma_page_size), rootpage FROM sqlite_schema "
                               "WHERE name = ?", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) {
            pageSize = sqlite3_column_int64(st, 0);
            root = sqlite3_column_int64(st, 1);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (root < 2)
        throw std::runtime_error(std::string("no pages of ") + table);
    damagePage(path, root, pageSize);
}

// Overwrites the 16 bytes that open the file (the mark of a database) with noise, as a failing disk
// would: SQLite no longer opens it, though every page of the books is still there.
inline void damageHeaderOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot damage the file");
    QByteArray noise(16, Qt::Uninitialized);
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>(i * 131 % 253 + 1);
    f.write(noise);
}

// Overwrites the middle one of the pages that hold the rows of `table` with noise, so that its
// first rows can be read and the rest cannot. The table needs rows on at least two pages.
inline void damageMiddlePageOf(const QString& path, const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::vector<qint64> pages;
    qint64 pageSize = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT pageno, pgsize FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY path",
                           -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            pages.push_back(sqlite3_column_int64(st, 0));
            pageSize = sqlite3_column_int64(st, 1);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (pages.size() < 2)
        throw std::runtime_error(std::string("the rows of ") + table + " stand on fewer than two pages");
    damagePage(path, pages[pages.size() / 2], pageSize);
}

// While it lives, the calling thread obeys file permissions even when run as root: the
// capabilities that override them are set aside (kept, and taken back at the end).
class FilePermissionsObeyed {
public:
    FilePermissionsObeyed() {
        if (geteuid() != 0)
            return;
        if (syscall(SYS_capget, header(), saved_) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, saved_, sizeof reduced);
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        dropped_ = syscall(SYS_capset, header(), reduced) == 0;
    }
    ~FilePermissionsObeyed() {
        if (dropped_)
            syscall(SYS_capset, header(), saved_);
    }
    FilePermissionsObeyed(const FilePermissionsObeyed&) = delete;
    FilePermissionsObeyed& operator=(const FilePermissionsObeyed&) = delete;
    // False when running as root could not be made to obey them.
    bool obeyed() const { return geteuid() != 0 || dropped_; }

private:
    __user_cap_header_struct* header() {
        header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
        return &header_;
    }
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

}  // namespace testing_support
