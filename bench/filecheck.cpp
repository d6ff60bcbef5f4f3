// The whole-file check that restore and backup make, on books kept by bench_year:
//   bench_year BOOKS_DIR --keep /tmp/year.mdb && bench_filecheck /tmp/year.mdb
// Prints the time of each of five checks and the verdict.
#include "app/LedgerFile.h"
#include "platform/engine/Files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_filecheck BOOKS_FILE [DATABASE_PASSWORD]  (books kept by bench_year --keep)\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString password = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("bench");
    engine::FileCheck check;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        check = engine::checkLedgerFile(path, password, LedgerFile::Shape());
        std::printf("whole-file check: %lld ms\n", static_cast<long long>(timer.elapsed()));
    }
    std::printf("verdict: %s\n", check.ok() ? "usable" : qPrintable(check.detail));
    return check.ok() ? 0 : 1;
}
