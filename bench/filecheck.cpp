// The whole-file check that restore and backup make, on books kept by bench_year:
//   bench_year BOOKS_DIR --keep /tmp/year.mdb && bench_filecheck /tmp/year.mdb
// Prints the time of each of five checks, SQLite's own integrity check of the same file beside
// them, the ratio of the best of each, and the verdict.
#include "app/LedgerFile.h"
#include "platform/engine/Files.h"
#include "vouchers/FigureCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

// SQLite's own reading of every page and index, as a yardstick.
qint64 integrityCheckMs(const QString& path) {
    sqlite3* db = nullptr;
    QElapsedTimer timer;
    timer.start();
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return timer.elapsed();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_filecheck BOOKS_FILE [DATABASE_PASSWORD]  (books kept by bench_year --keep)\n");
        return 2;
    }
    vouchers::RegisterFiguresRule();
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString password = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("bench");
    engine::FileCheck check;
    qint64 bestCheck = -1, bestIntegrity = -1;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        check = engine::checkLedgerFile(path, password, LedgerFile::Shape());
        const qint64 ms = timer.elapsed();
        const qint64 integrity = integrityCheckMs(path);
        std::printf("whole-file check: %lld ms (SQLite's integrity check: %lld ms)\n", static_cast<long long>(ms),
                    static_cast<long long>(integrity));
        bestCheck = bestCheck < 0 ? ms : std::min(bestCheck, ms);
        bestIntegrity = bestIntegrity < 0 ? integrity : std::min(bestIntegrity, integrity);
    }
    std::printf("best: %lld ms against %lld ms, %.2f times SQLite's integrity check\n", static_cast<long long>(bestCheck),
                static_cast<long long>(bestIntegrity), bestIntegrity > 0 ? double(bestCheck) / double(bestIntegrity) : 0.0);
    std::printf("verdict: %s\n", check.ok() ? "usable" : qPrintable(check.detail));
    return check.ok() ? 0 : 1;
}
